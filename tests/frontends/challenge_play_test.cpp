// Challenge runs through the driver: the level's goal, texts and timer, the
// board kept full, winning with its dialog and unlocking, the time-out into
// the failure screen, pause and continue, and the ways back to the select.
// Boards are dealt at random (a fixed seed): the tests read the dumped board
// and tap the groups they need.
#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "engine/node.h"
#include "play/Game.h"
#include "board_groups.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::cellX;
using fixture::cellY;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;
using nlohmann::json;

using fixture::Group;
using fixture::groupsOf;
using fixture::tapOn;

std::string timeShown(const json* timer) {
    if (!timer) return "";
    return (*findNode(*timer, "min"))["text"].get<std::string>() + ":" + (*findNode(*timer, "sec"))["text"].get<std::string>();
}
std::string levelTimer(const json& d) {
    const json* game = findNode(d["scene"], "gamelayer");
    return game ? timeShown(findNode(*game, "timer")) : "";
}

// Every cell holds exactly one block, each at rest on its own cell.
void expectFullSettledBoard(const json& game, const std::string& when) {
    ASSERT_EQ(game["board"].size(), 100u) << when;
    std::set<int> tags;
    for (const auto& b : game["board"]) {
        tags.insert(b["tag"].get<int>());
        EXPECT_EQ(b["tag"], 1000 + (b["col"].get<int>() - 1) * 10 + b["row"].get<int>()) << when;
    }
    EXPECT_EQ(tags.size(), 100u) << when;
}

class ChallengeRun : public GameSession {
protected:
    // A store with level n unlocked, then the select, its window and the start.
    void startLevel(int n, json s = fixture::playedStore()) {
        s["level_now"] = std::max<int>(n, s.value("level_now", 1));
        writeStore(s);
        launch();
        run("press btn_challenge\nwait 1.5\npress btn_level" + std::to_string(n) +
            "\nwait 0.6\npress btn_start_challenge\n");
        ASSERT_NE(session_->game(), nullptr);
    }
    // Taps the largest group (or the smallest, which leaves large ones to
    // grow) until `done` holds or `taps` run out; the board settles between.
    template <class Done>
    json playUntil(Done done, int taps, bool largest = true) {
        json d = dump();
        for (int i = 0; i < taps && !done(d); ++i) {
            auto groups = groupsOf(d["game"]);
            groups.erase(std::remove_if(groups.begin(), groups.end(), [](const Group& g) { return g.size < 2; }),
                         groups.end());
            if (groups.empty()) break;
            run(tapOn(largest ? groups.front() : groups.back()) + "wait 1.2\n");
            d = dump();
        }
        return d;
    }
    static bool won(const json& d) { return findNode(d["scene"], "winLayer") != nullptr; }
};

struct LevelLook {
    int level;
    const char* banner;
    const char* target;
    const char* timer;
};

TEST_F(ChallengeRun, EachLevelStartsWithItsBannerGoalAndTimer) {
    const LevelLook looks[] = {
        {1, "1分钟达到3000分", "3000", "01:00"},    {4, "2分钟集齐5种图案", "", "02:00"},
        {5, "1分钟集齐5种图案", "", "01:00"},      {7, "3分钟达到25000分", "25000", "03:00"},
        {10, "40达到5000分", "5000", "00:40"},      {12, "90s搜集80个粉色方块", "80", "01:30"},
        {16, "90s搜集80个紫色方块", "80", "01:30"},
    };
    for (const LevelLook& l : looks) {
        startLevel(l.level);
        auto d = run("wait 0.7\ndump\n").back();
        const json* game = findNode(d["scene"], "gamelayer");
        ASSERT_NE(game, nullptr) << l.level;
        bool bannerShown = false;
        for (const auto& c : (*game)["children"]) bannerShown |= c.value("text", "") == l.banner;
        EXPECT_TRUE(bannerShown) << l.level;
        EXPECT_EQ((*findNode(*game, "num_target"))["text"], l.target) << l.level;
        EXPECT_EQ((*findNode(*game, "num_level"))["text"], std::to_string(l.level)) << l.level;
        EXPECT_EQ(levelTimer(d), l.timer) << l.level;
        EXPECT_EQ(d["game"]["level"], l.level);
        EXPECT_EQ(d["game"]["challengeLevel"], l.level);
        EXPECT_EQ((*findNode(*game, "btn_pause"))["opacity"], 255) << l.level;
        EXPECT_TRUE((*findNode(*game, "btn_pause"))["touch"]) << l.level;
        EXPECT_EQ(callsNamed(d["analytics"], "startLevel").back()["level"], "cha_" + std::to_string(l.level));
        // The counted colour's block, from its full-size image file.
        const json* picture = nullptr;
        for (const auto& c : (*game)["children"])
            if (c.value("file", "").rfind("cube/cube_", 0) == 0) picture = &c;
        if (l.level >= 12) {
            ASSERT_NE(picture, nullptr) << l.level;
            EXPECT_EQ((*picture)["file"], l.level == 12 ? "cube/cube_pink_1.png" : "cube/cube_white_1.png");
            EXPECT_EQ((*picture)["x"], 558);
            EXPECT_EQ((*picture)["scale"], 0.5);
        } else {
            EXPECT_EQ(picture, nullptr) << l.level;
        }
        // Levels 1 to 3 are dealt in four colours.
        bool white = false;
        for (const auto& b : d["game"]["board"]) white |= b["colour"] == 4;
        if (l.level <= 3) {
            EXPECT_FALSE(white) << l.level;
        }
    }
}

TEST_F(ChallengeRun, ReachingTheScoreInTimeWinsStopsTheTimerAndUnlocksTheNextLevel) {
    for (const char* button : {"btn_nextlevel", "btn_exitwin"}) {
        startLevel(1);
        run("wait 2.5\n");
        json d = dump();
        for (int i = 0; i < 40 && !won(d); ++i) {
            expectFullSettledBoard(d["game"], "before tap " + std::to_string(i));
            EXPECT_EQ(d["store"]["level_now"], 1) << "not yet won";
            run(tapOn(groupsOf(d["game"]).front()) + "wait 1.2\n");
            d = dump();
        }
        ASSERT_TRUE(won(d)) << "3000 not reached; score " << d["game"]["score"];
        EXPECT_GE(d["game"]["score"], 3000);
        EXPECT_TRUE(d["game"]["targetReached"]);
        EXPECT_EQ(d["storeFlushed"]["level_now"], 2);
        EXPECT_NE(findNode(d["scene"], "win_light"), nullptr);
        EXPECT_EQ(callsNamed(d["analytics"], "finishLevel").back()["level"], "cha_1");
        const std::string shown = levelTimer(d);
        EXPECT_NE(shown, "00:00") << "won in time";
        auto later = run("wait 3\ndump\n").back();
        EXPECT_EQ(levelTimer(later), shown) << "the timer stopped and keeps its time";
        EXPECT_EQ(findTag(later["scene"], 203), nullptr) << "no failure after a win";

        // Either button leads back to the select, not into the next level.
        auto back = run(std::string("press ") + button + "\nwait 0.2\ndump\n").back();
        EXPECT_TRUE(back["game"].is_null()) << button;
        EXPECT_NE(findNode(back["scene"], "headLayer"), nullptr) << button;
        EXPECT_NE(findNode(back["scene"], "btn_level2"), nullptr) << button;
        EXPECT_EQ((*findTag(back["scene"], 418))["animation"]["0"], "fengkuang_ruchang") << button;
        EXPECT_EQ(back["store"]["life_now"], 4) << "the spent life stays spent";
    }
}

// Levels 1 to 3 are dealt in four colours, and the blocks that refill the
// board keep to them; from level 4 on all five come.
TEST_F(ChallengeRun, RefillsComeInTheColoursTheBoardWasDealtIn) {
    for (int n : {2, 3}) {
        startLevel(n);
        run("wait 2.5\n");
        json d = dump();
        for (int i = 0; i < 12; ++i) {
            for (const auto& b : d["game"]["board"]) ASSERT_NE(b["colour"], 4) << "level " << n << ", clear " << i;
            run(tapOn(groupsOf(d["game"]).front()) + "wait 1.2\n");
            d = dump();
            if (won(d)) break;
        }
    }
}

TEST_F(ChallengeRun, WinningAnOlderLevelUnlocksNothing) {
    auto s = fixture::playedStore();
    s["level_now"] = 3;
    startLevel(1, s);
    run("wait 2.5\n");
    auto d = playUntil(won, 40);
    ASSERT_TRUE(won(d));
    EXPECT_EQ(d["store"]["level_now"], 3);
}

TEST_F(ChallengeRun, RunningOutOfTimeShowsTheFailureScreenWithTheTenSecondOffer) {
    startLevel(9);  // 40 seconds
    auto dumps = run("wait 40.4\ndump\nwait 1\ndump\n");
    EXPECT_EQ(findTag(dumps[0]["scene"], 203), nullptr);
    EXPECT_EQ(levelTimer(dumps[0]), "00:01");
    const auto& d = dumps[1];
    const json* screen = findTag(d["scene"], 203);
    ASSERT_NE(screen, nullptr) << "timed out 41 s after the start";
    EXPECT_EQ((*findNode(*screen, "text_revive_bonus"))["text"], "继续游戏获得额外10s限时");
    EXPECT_EQ((*findNode(*screen, "num_cost_gold"))["text"], "X5");
    EXPECT_EQ(levelTimer(d), "00:00");
    EXPECT_FALSE(d["game"]["targetReached"]);
    auto later = run("wait 3\ndump\n").back();
    EXPECT_EQ(levelTimer(later), "00:00") << "it stays at 00:00";

    // Its exit reports the failure and goes back to the select, saving nothing.
    auto back = run("press btn_exitgame\nwait 0.2\ndump\n").back();
    EXPECT_TRUE(back["game"].is_null());
    EXPECT_NE(findNode(back["scene"], "headLayer"), nullptr);
    EXPECT_EQ(callsNamed(back["analytics"], "failLevel").back()["level"], "cha_9");
    EXPECT_TRUE(callsNamed(back["analytics"], "event").empty()) << "no max_level event for a challenge";
    EXPECT_FALSE(back["store"].contains("score")) << "a challenge is never saved";
    EXPECT_EQ(back["store"]["issave"], true) << "the saved normal level stays continuable";
}

// A clear tapped in the last second scores after the time ran out: the
// time-out has decided, and the goal it meets wins nothing.
TEST_F(ChallengeRun, AGoalMetAfterTheTimeRanOutDoesNotWin) {
    startLevel(1);  // 60 seconds: it runs out 61 s after the start
    run("wait 59\n");
    json d = dump();
    for (int frames = 0; levelTimer(d) != "00:01" && frames < 180; ++frames) d = run("wait 0.0167\ndump\n").back();
    ASSERT_EQ(levelTimer(d), "00:01") << "the last second begins";
    d = run("wait 0.85\ndump\n").back();
    ASSERT_EQ(findTag(d["scene"], 203), nullptr);
    auto big = groupsOf(d["game"]).front();
    ASSERT_GE(big.size, 5) << "its blocks vanish one by one, so it scores late";
    session_->game()->score = 2990;
    d = run(tapOn(big) + "wait 1.5\ndump\n").back();
    EXPECT_GE(d["game"]["score"], 3000);
    EXPECT_NE(findTag(d["scene"], 203), nullptr);
    EXPECT_FALSE(won(d));
    EXPECT_EQ(d["store"]["level_now"], 1);
}

// The failure screen's revive buys ten seconds on the same board: the timer
// runs again from 00:10 and the run ends eleven seconds later, offering the
// next revive at the next price.
TEST_F(ChallengeRun, ARevivedTimeOutRunsTenMoreSecondsOnTheSameBoard) {
    startLevel(9);  // 40 seconds; 10 gold
    auto timedOut = run("wait 41.5\ndump\n").back();
    ASSERT_NE(findTag(timedOut["scene"], 203), nullptr);

    auto d = run("press btn_revive\nwait 0.2\ndump\n").back();
    EXPECT_EQ(findTag(d["scene"], 203), nullptr) << "the failure screen goes";
    EXPECT_EQ(findNode(d["scene"], "lose_light"), nullptr);
    EXPECT_EQ(levelTimer(d), "00:10");
    EXPECT_EQ(d["game"]["board"], timedOut["game"]["board"]) << "the board is not dealt again";
    EXPECT_EQ(d["game"]["score"], timedOut["game"]["score"]) << "no gift in a challenge";
    EXPECT_EQ(d["game"]["revivesUsed"], 1);
    EXPECT_TRUE(d["game"]["inputAllowed"]);
    EXPECT_EQ(d["storeFlushed"]["gold_num"], 5);
    auto bought = callsNamed(d["analytics"], "purchase");
    ASSERT_FALSE(bought.empty());
    EXPECT_EQ(bought.back()["item"], "revive");
    EXPECT_EQ(bought.back()["price"], 5);

    // The board plays on meanwhile.
    const int score = d["game"]["score"];
    d = run(tapOn(groupsOf(d["game"]).front()) + "wait 1.2\ndump\n").back();
    EXPECT_GT(d["game"]["score"], score);
    expectFullSettledBoard(d["game"], "after the revive");

    auto dumps = run("wait 8.7\ndump\nwait 1\ndump\n");
    EXPECT_EQ(findTag(dumps[0]["scene"], 203), nullptr);
    EXPECT_EQ(levelTimer(dumps[0]), "00:01");
    const json* again = findTag(dumps[1]["scene"], 203);
    ASSERT_NE(again, nullptr) << "timed out again eleven seconds after the revive";
    EXPECT_EQ((*findNode(*again, "text_revive_bonus"))["text"], "继续游戏获得额外10s限时");
    EXPECT_EQ((*findNode(*again, "num_cost_gold"))["text"], "X8");
}

// An item's clear counts like a tap's: the board refills and the goal test
// runs, so the hammer can land the last block a colour level needs.
TEST_F(ChallengeRun, AnItemsClearRefillsTheBoardAndCanMeetTheGoal) {
    auto s = fixture::playedStore();
    s["item1_num"] = 1;
    startLevel(12, s);  // 80 pink blocks
    auto d = run("wait 2.5\ndump\n").back();
    const auto groups = groupsOf(d["game"]);
    auto pink = std::find_if(groups.begin(), groups.end(), [](const Group& g) { return g.colour == 0; });
    ASSERT_NE(pink, groups.end());
    session_->game()->score = 79;
    d = run("press btn_item_1\nwait 0.5\n" + tapOn(*pink) + "wait 1.2\ndump\n").back();
    EXPECT_EQ(d["game"]["score"], 80);
    EXPECT_TRUE(won(d)) << "the hammer's block met the goal";
    EXPECT_EQ(d["storeFlushed"]["level_now"], 13);
    expectFullSettledBoard(d["game"], "after the hammer");
    EXPECT_EQ(d["storeFlushed"]["item1_num"], 0);
}

TEST_F(ChallengeRun, AColourLevelCountsOnlyItsColourAndTheBoardFillsUpAfterEveryClear) {
    startLevel(12);  // pink
    run("wait 2.5\n");
    for (int round = 0; round < 3; ++round) {
        json d = dump();
        expectFullSettledBoard(d["game"], "round " + std::to_string(round));
        const int before = d["game"]["score"];
        const auto groups = groupsOf(d["game"]);
        // Up to eleven blocks lie within the ten steps a tap's search reaches.
        auto fits = [](const Group& g) { return g.size >= 2 && g.size <= 11; };
        auto other = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return fits(g) && g.colour != 0; });
        ASSERT_NE(other, groups.end());
        d = run(tapOn(*other) + "wait 1.2\ndump\n").back();
        EXPECT_EQ(d["game"]["score"], before) << "colour " << other->colour << " counts nothing";
        expectFullSettledBoard(d["game"], "after another colour");

        const auto now = groupsOf(d["game"]);
        auto pink = std::find_if(now.begin(), now.end(), [&](const Group& g) { return fits(g) && g.colour == 0; });
        if (pink == now.end()) continue;
        d = run(tapOn(*pink) + "wait 1.6\ndump\n").back();
        EXPECT_EQ(d["game"]["score"], before + pink->size) << "one per pink block";
        const json* game = findNode(d["scene"], "gamelayer");
        EXPECT_EQ((*findNode(*game, "num_score"))["text"], std::to_string(before + pink->size));
        expectFullSettledBoard(d["game"], "after pink");
    }
}

TEST_F(ChallengeRun, APatternLevelIsWonOnTheFifthPatternNotOnItsScore) {
    startLevel(4);
    run("wait 2.5\n");
    auto bigEnough = [](const json& d) { return groupsOf(d["game"]).front().size >= 8; };
    json d = playUntil(bigEnough, 60, false);
    ASSERT_TRUE(bigEnough(d)) << "no group of eight came up";
    EXPECT_FALSE(won(d)) << "score " << d["game"]["score"] << " is past the goal value 5, but patterns count";
    // Four patterns lit already; the group lights the fifth.
    const Group g = groupsOf(d["game"]).front();
    Game* game = session_->game();
    for (int c = 0; c < 5; ++c) game->patterns[c] = c == g.colour ? 0 : 1;
    game->score = 0;
    d = run(tapOn(g) + "wait 1.2\ndump\n").back();
    EXPECT_TRUE(won(d));
    EXPECT_EQ(d["game"]["patterns"], json::array({1, 1, 1, 1, 1})) << "the full set stays lit";
    EXPECT_FALSE(d["game"]["tripleScore"]) << "no triple score in a pattern level";
}

TEST_F(ChallengeRun, PauseStopsTheTimerAndContinueResumesIt) {
    startLevel(1);
    auto dumps = run("wait 2.5\npress btn_pause\nwait 0.2\ndump\nwait 5\ndump\n");
    const std::string paused = levelTimer(dumps[0]);
    EXPECT_NE(findNode(dumps[0]["scene"], "pauseLayer"), nullptr);
    EXPECT_EQ(levelTimer(dumps[1]), paused) << "nothing counts while paused";

    // The window covers the board and the pause button: taps reach neither.
    const int score = dumps[1]["game"]["score"];
    const Group g = groupsOf(dumps[1]["game"]).front();
    auto d = run(tapOn(g) + "press btn_pause\nwait 1\ndump\n").back();
    EXPECT_EQ(d["game"]["score"], score);
    EXPECT_EQ(d["game"]["board"], dumps[1]["game"]["board"]);
    int windows = 0;
    for (const auto& c : (*findNode(d["scene"], "gamelayer"))["children"]) windows += c["name"] == "pauseLayer";
    EXPECT_EQ(windows, 1);

    dumps = run("press btn_continue\nwait 0.9\ndump\nwait 0.2\ndump\n");
    EXPECT_EQ(findNode(dumps[0]["scene"], "pauseLayer"), nullptr);
    EXPECT_EQ(levelTimer(dumps[0]), paused) << "the next tick is a second after continuing";
    EXPECT_NE(levelTimer(dumps[1]), paused) << "and then it counts again";
}

TEST_F(ChallengeRun, TheLeaveButtonGoesBackToTheSelectWithoutSaving) {
    auto s = fixture::playedStore();
    s["high_score"] = 0;
    startLevel(2, s);
    run("wait 2.5\n");
    auto played = playUntil([](const json& d) { return d["game"]["score"] > 0; }, 3);
    const int score = played["game"]["score"];
    ASSERT_GT(score, 0);
    auto d = run("press btn_settings\nwait 0.2\ndump\n").back();
    EXPECT_TRUE(d["game"].is_null());
    EXPECT_NE(findNode(d["scene"], "headLayer"), nullptr);
    EXPECT_NE(findNode(d["scene"], "btn_level1"), nullptr);
    EXPECT_EQ(findTag(d["scene"], 300), nullptr) << "not the menu";
    EXPECT_FALSE(d["store"].contains("score")) << "nothing saved";
    EXPECT_EQ(d["store"][fixture::cellKey(1, 1)], 1000);
    EXPECT_EQ(d["storeFlushed"]["high_score"], score);
    EXPECT_EQ((*findTag(d["scene"], 418))["animation"]["0"], "fengkuang_ruchang");
}

// A challenge played between leaving a normal level and continuing it does
// not take the saved level away: the menu still offers it.
TEST_F(ChallengeRun, AChallengeKeepsTheSavedNormalLevelContinuable) {
    startLevel(1);  // the store holds a saved level ("issave" true)
    auto d = run("wait 2.5\npress btn_settings\nwait 0.5\npress btn_back\nwait 0.5\ndump\n").back();
    ASSERT_NE(findTag(d["scene"], 300), nullptr) << "back at the menu";
    EXPECT_EQ(d["store"]["issave"], true);
    EXPECT_EQ(d["storeFlushed"]["issave"], true);
    const json* goon = findNode(d["scene"], "btn_goon");
    ASSERT_NE(goon, nullptr);
    EXPECT_EQ((*goon)["enabled"], true);
    d = run("press btn_goon\nwait 0.5\ndump\n").back();
    ASSERT_FALSE(d["game"].is_null());
    EXPECT_FALSE(d["game"]["challengeRun"]);
}
// The clear that wins can also light a pattern, whose flight lands two
// seconds later under the win dialog: the run is over, so the landing shows
// no guide over the dialog and starts no triple-score period.
TEST_F(ChallengeRun, APatternLandingAfterTheWinShowsNoGuideAndStartsNoPeriod) {
    struct Case {
        const char* what;
        bool patternsGuided;
        int litBefore;  // patterns already lit, other than the winning group's colour
    };
    for (const Case& c : {Case{"first pattern ever", false, 0}, Case{"fifth pattern", true, 4}}) {
        auto s = fixture::playedStore();
        s["is_patterns_guided"] = c.patternsGuided;
        startLevel(1, s);
        run("wait 2.5\n");
        auto bigEnough = [](const json& d) { return groupsOf(d["game"]).front().size >= 8; };
        json d = playUntil(bigEnough, 60, false);
        ASSERT_TRUE(bigEnough(d)) << c.what << ": no group of eight came up";
        ASSERT_FALSE(won(d)) << c.what;
        const Group g = groupsOf(d["game"]).front();
        Game* game = session_->game();
        for (int p = 0, lit = 0; p < 5; ++p)
            if (p != g.colour && lit < c.litBefore) game->patterns[p] = 1, ++lit;
        game->score = 2990;
        d = run(tapOn(g) + "wait 1.2\ndump\n").back();
        ASSERT_TRUE(won(d)) << c.what;
        d = run("wait 2.5\ndump\n").back();
        EXPECT_EQ(d["game"]["patterns"][g.colour], 1) << c.what << ": the pattern still lights";
        EXPECT_EQ(findNode(d["scene"], "guideLayer"), nullptr) << c.what;
        EXPECT_FALSE(d["game"]["tripleScore"]) << c.what;
        EXPECT_EQ(findNode(d["scene"], "count_bonus"), nullptr) << c.what;
        EXPECT_EQ(d["store"]["is_patterns_guided"], c.patternsGuided) << c.what;
    }
}

// A goal met during a triple-score period ends the period with the win: its
// countdown leaves the backdrop and nothing stays tripled.
TEST_F(ChallengeRun, AWinEndsARunningTripleScorePeriod) {
    startLevel(1);
    run("wait 2.5\n");
    session_->game()->tribble();
    auto d = run("wait 0.2\ndump\n").back();
    ASSERT_NE(findNode(d["scene"], "count_bonus"), nullptr);
    session_->game()->score = 2990;
    d = run(tapOn(groupsOf(d["game"]).front()) + "wait 1.2\ndump\n").back();
    ASSERT_TRUE(won(d));
    EXPECT_FALSE(d["game"]["tripleScore"]);
    EXPECT_EQ(findNode(d["scene"], "count_bonus"), nullptr);
    auto back = run("press btn_exitwin\nwait 0.2\ndump\n").back();
    EXPECT_NE(findNode(back["scene"], "headLayer"), nullptr);
    EXPECT_EQ(findNode(back["scene"], "count_bonus"), nullptr);
}

}  // namespace
