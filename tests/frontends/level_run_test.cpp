// A normal run from the menu: passing level 1 into level 2, and failing a
// level back to the menu. Exact boards come from a saved level.
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::cellKey;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;
using fixture::tapCell;

TEST_F(GameSession, ClearingTheLastPairPassesLevelOneIntoLevelTwo) {
    auto s = fixture::playedStore();
    s[cellKey(1, 1)] = 0;
    s[cellKey(1, 2)] = 1;  // pink too: look 1
    writeStore(s);
    launch();
    auto dumps = run("press btn_goon\n" + tapCell(1, 1) +
                     "wait 1\n"
                     "dump\n"
                     "wait 5\n"
                     "dump\n"
                     "press btn_exit_levelBonus\n"
                     "wait 1\n"
                     "dump\n");
    // The level-end panel pays 2000 for an empty board.
    const auto& ending = dumps[0];
    const auto* panel = findTag(ending["scene"], 204);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*findNode(*panel, "num_bonus"))["text"], "2000");
    EXPECT_EQ((*findNode(*panel, "num_cube"))["text"], "0");

    // An empty board offers the card bonus; closing it without a pick
    // starts level 2 and wins nothing.
    EXPECT_NE(findNode(dumps[1]["scene"], "levelBonusLayer"), nullptr);
    EXPECT_TRUE(dumps[1]["game"]["board"].empty());
    const auto& g = dumps[2]["game"];
    ASSERT_FALSE(g.is_null());
    EXPECT_EQ(findNode(dumps[2]["scene"], "levelBonusLayer"), nullptr);
    EXPECT_EQ(dumps[2]["store"]["gold_num"], 10);
    EXPECT_EQ(g["level"], 2);
    EXPECT_EQ(g["target"], 2500);
    EXPECT_EQ(g["previousTarget"], 900);
    EXPECT_EQ(g["score"], 5 * 2 * 2 + 2000);
    EXPECT_EQ(g["board"].size(), 100u) << "level 2 deals a new board";
    const auto& a = dumps[2]["analytics"];
    auto finished = callsNamed(a, "finishLevel");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0]["level"], "nor_1");
    auto started = callsNamed(a, "startLevel");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0]["level"], "nor_2");
}

TEST_F(GameSession, AFailedLevelShowsTheFailureScreenAndItsExitReturnsToTheMenu) {
    auto s = fixture::playedStore();
    s["high_score"] = 3;
    s[cellKey(1, 1)] = 0;
    s[cellKey(1, 2)] = 0;
    // Ten blocks with no neighbour of their own colour.
    for (int c = 2; c <= 9; ++c) s[cellKey(c, 1)] = (c % 2 ? 10 : 20);
    s[cellKey(2, 2)] = 30;
    s[cellKey(3, 2)] = 40;
    writeStore(s);
    launch();
    auto dumps = run("press btn_goon\n" + tapCell(1, 1) +
                     "wait 3\n"
                     "dump\n"
                     "press btn_exitlevel\n"
                     "wait 5\n"
                     "dump\n"
                     "press btn_exitgame\n"
                     "wait 0.5\n"
                     "dump\n");
    const auto& prompt = dumps[0];
    EXPECT_NE(findTag(prompt["scene"], 202), nullptr) << "no moves left before the target";
    EXPECT_EQ(prompt["game"]["score"], 20);

    const auto& failed = dumps[1];
    EXPECT_NE(findTag(failed["scene"], 203), nullptr) << "failure screen";
    EXPECT_EQ(failed["game"]["score"], 20) << "ten blocks left pay nothing";
    EXPECT_EQ(failed["storeFlushed"]["high_score"], 20);

    const auto& menu = dumps[2];
    EXPECT_TRUE(menu["game"].is_null());
    EXPECT_NE(findTag(menu["scene"], 300), nullptr);
    EXPECT_EQ(menu["storeFlushed"]["high_score"], 20);
    EXPECT_EQ(menu["store"]["issave"], false) << "a lost level is not saved";
    auto events = callsNamed(menu["analytics"], "event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["id"], "max_level");
    EXPECT_EQ(events[0]["text"], "1");
    auto fails = callsNamed(menu["analytics"], "failLevel");
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0]["level"], "nor_1");
    // The menu music starts again from its beginning.
    EXPECT_EQ(callsNamed(menu["audio"], "playBackgroundMusic").back()["args"]["file"], "sound/bg_main_music.mp3");
}

}  // namespace
