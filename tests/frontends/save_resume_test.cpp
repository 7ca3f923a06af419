// Leaving a level saves it; continue rebuilds it.
#include <filesystem>
#include <map>
#include <tuple>

#include "engine/log.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::cellKey;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;

// tag -> (colour, variant) of a dumped board.
std::map<int, std::pair<int, int>> cellsOf(const nlohmann::json& game) {
    std::map<int, std::pair<int, int>> out;
    for (const auto& b : game["board"]) out[b["tag"]] = {b["colour"], b["variant"]};
    return out;
}

nlohmann::json savedLevelStore() {
    auto s = fixture::playedStore();
    s["score"] = 1234;
    s["level"] = 3;
    s["target"] = 4500;
    s["last_target"] = 2500;
    s["revive_time"] = 1;
    s["shop_item1_item"] = 2;
    s["shop_item2_item"] = 0;
    s["shop_item3_item"] = 1;
    for (int i = 0; i < 5; ++i) s["rune_" + std::to_string(i)] = (i == 0 || i == 2) ? 1 : 0;
    s[cellKey(1, 1)] = 0;    // pink, look 0
    s[cellKey(1, 2)] = 11;   // blue, look 1
    s[cellKey(4, 1)] = 41;   // white, look 1
    s[cellKey(10, 10)] = 30; // green, look 0
    s[cellKey(5, 5)] = 57;   // no block has this value: the cell stays empty
    s.erase(cellKey(7, 3));  // absent: reads 0, a pink block of look 0
    return s;
}

TEST_F(GameSession, ContinueRestoresTheSavedLevel) {
    writeStore(savedLevelStore());
    launch();
    auto d = run("press btn_goon\ndump\n").back();
    const auto& g = d["game"];
    ASSERT_FALSE(g.is_null());
    EXPECT_EQ(g["score"], 1234);
    EXPECT_EQ(g["level"], 3);
    EXPECT_EQ(g["target"], 4500);
    EXPECT_EQ(g["previousTarget"], 2500);
    EXPECT_EQ(g["revivesUsed"], 1);
    EXPECT_EQ(g["itemUses"], nlohmann::json::array({2, 0, 1}));
    EXPECT_EQ(g["patterns"], nlohmann::json::array({1, 0, 1, 0, 0}));
    EXPECT_EQ(g["resume"], false) << "cleared by the level start";

    std::map<int, std::pair<int, int>> want = {
        {1001, {0, 0}}, {1002, {1, 1}}, {1031, {4, 1}}, {1100, {3, 0}}, {1063, {0, 0}}};
    EXPECT_EQ(cellsOf(g), want);
    // Column-major creation order, each block exactly on its cell.
    std::vector<int> order;
    for (const auto& b : g["board"]) {
        order.push_back(b["tag"]);
        const int col = b["col"], row = b["row"];
        EXPECT_EQ(b["x"], static_cast<int>(1536 - 153.6 * col + 76.8)) << b;
        EXPECT_EQ(b["y"], static_cast<int>(135 * row - 67.5)) << b;
    }
    EXPECT_EQ(order, (std::vector<int>{1001, 1002, 1031, 1063, 1100}));

    // Lit patterns for flags 0 and 2 only.
    const auto* layer = findNode(d["scene"], "gamelayer");
    ASSERT_NE(layer, nullptr);
    for (int c = 0; c < 5; ++c) {
        const auto* lit = findTag(*layer, 401 + c);
        if (c == 0 || c == 2) {
            ASSERT_NE(lit, nullptr) << c;
            EXPECT_EQ((*lit)["scale"], 2);
            EXPECT_EQ((*lit)["frame"], "cube/cube" + std::to_string(c + 1) + "_on.png");
        } else {
            EXPECT_EQ(lit, nullptr) << c;
        }
    }
    EXPECT_EQ(d["store"]["issave"], false);
    EXPECT_TRUE(callsNamed(d["analytics"], "startLevel").empty()) << "a restored board reports no level start";
}

// Continue is live only while "issave" holds: before any save, and once the
// saved level has been continued (every level start clears the flag), the
// button is dimmed and a tap on it leaves the menu as it is.
TEST_F(GameSession, ContinueIsDimmedAndDeadWithoutALevelToContinue) {
    struct Case {
        const char* what;
        bool fresh;        // no store at all: a first run
        std::string play;  // what happens before the menu is looked at
    };
    const Case cases[] = {
        {"first run", true, ""},
        {"saved level already continued and then lost", false,
         "press btn_goon\ntap " + std::to_string(fixture::cellX(1)) + " " + std::to_string(fixture::cellY(1)) +
             "\nwait 3\npress btn_exitlevel\nwait 5\npress btn_exitgame\nwait 0.5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.fresh) {
            auto s = fixture::playedStore();
            // A pink pair, then ten blocks without a neighbour of their colour: lost.
            s[cellKey(1, 1)] = 0;
            s[cellKey(1, 2)] = 0;
            for (int col = 2; col <= 9; ++col) s[cellKey(col, 1)] = (col % 2 ? 10 : 20);
            s[cellKey(2, 2)] = 30;
            s[cellKey(3, 2)] = 40;
            writeStore(s);
        } else {
            std::filesystem::remove(storePath_);
        }
        launch();
        auto dumps = run(c.play + "dump\npress btn_goon\nwait 0.5\ndump\n");
        const auto& menu = dumps[dumps.size() - 2];
        ASSERT_TRUE(menu["game"].is_null());
        EXPECT_EQ(menu["store"]["issave"], false);
        const auto* goon = findNode(menu["scene"], "btn_goon");
        ASSERT_NE(goon, nullptr);
        EXPECT_EQ((*goon)["enabled"], false);
        const auto& after = dumps.back();
        EXPECT_TRUE(after["game"].is_null()) << "no run starts";
        EXPECT_NE(findTag(after["scene"], 300), nullptr) << "the menu stays";
    }
}

TEST_F(GameSession, LeavingALevelMakesContinueLiveAgain) {
    launch();  // first run: nothing to continue yet
    auto dumps = run("press btn_start\nwait 3\npress Panel_1/btn_settings\nwait 0.1\ndump\n");
    const auto* goon = findNode(dumps.back()["scene"], "btn_goon");
    ASSERT_NE(goon, nullptr);
    EXPECT_EQ((*goon)["enabled"], true);
    EXPECT_FALSE(run("press btn_goon\ndump\n").back()["game"].is_null());
}

TEST_F(GameSession, LeavingSavesTheBoardAndContinuingRestoresItTwice) {
    auto s = fixture::playedStore();
    s["high_score"] = 5;
    writeStore(s);
    launch();
    auto dumps = run(
        "press btn_start\n"
        "wait 3\n"
        "dump\n"
        "press Panel_1/btn_settings\n"
        "wait 0.1\n"
        "dump\n"
        "press btn_goon\n"
        "wait 0.5\n"
        "dump\n"
        "press Panel_1/btn_settings\n"
        "press btn_goon\n"
        "dump\n");
    const auto& played = dumps[0]["game"];
    ASSERT_FALSE(played.is_null());
    ASSERT_EQ(played["board"].size(), 100u);

    const auto& left = dumps[1];
    EXPECT_TRUE(left["game"].is_null());
    EXPECT_NE(findTag(left["scene"], 300), nullptr) << "the menu is back";
    EXPECT_EQ(left["store"]["issave"], true);
    EXPECT_EQ(left["storeFlushed"]["issave"], true) << "one flush after the save";
    for (const auto& b : played["board"]) {
        const std::string key = std::to_string(b["tag"].get<int>());
        EXPECT_EQ(left["storeFlushed"][key], b["colour"].get<int>() * 10 + b["variant"].get<int>()) << key;
    }
    EXPECT_EQ(left["storeFlushed"]["level"], 1);
    EXPECT_EQ(left["storeFlushed"]["target"], 900);
    EXPECT_EQ(left["storeFlushed"]["score"], 0);
    EXPECT_EQ(left["store"]["high_score"], 5) << "a lower score leaves the best alone";

    for (size_t i : {2u, 3u}) {
        const auto& g = dumps[i]["game"];
        ASSERT_FALSE(g.is_null()) << i;
        EXPECT_EQ(cellsOf(g), cellsOf(played)) << i;
        EXPECT_EQ(g["level"], 1);
        EXPECT_EQ(g["target"], 900);
    }
}

TEST_F(GameSession, LeavingWithABetterScoreRaisesTheHighScoreFirst) {
    auto s = savedLevelStore();
    s["high_score"] = 100;
    writeStore(s);
    launch();
    auto d = run("press btn_goon\npress Panel_1/btn_settings\ndump\n").back();
    EXPECT_EQ(d["storeFlushed"]["high_score"], 1234);
    EXPECT_EQ(d["storeFlushed"]["score"], 1234);
    EXPECT_EQ(d["storeFlushed"]["rune_2"], 1);
    EXPECT_EQ(d["storeFlushed"]["revive_time"], 1);
    EXPECT_EQ(d["storeFlushed"]["shop_item1_item"], 2);
    // The damaged cell was never rebuilt, so the save writes it empty.
    EXPECT_EQ(d["storeFlushed"][cellKey(5, 5)], 1000);
    // The head bar shows the new best.
    const auto* hs = findNode(d["scene"], "num_high_score");
    ASSERT_NE(hs, nullptr);
    EXPECT_EQ((*hs)["text"], "1234");
}

}  // namespace

namespace {

using fixture::GameSession;

TEST_F(GameSession, LeavingInTheMiddleOfAClearDoesNotSaveTheFadingGroup) {
    auto s = fixture::playedStore();
    s[fixture::cellKey(1, 1)] = 0;
    s[fixture::cellKey(1, 2)] = 0;
    s[fixture::cellKey(2, 1)] = 10;
    s[fixture::cellKey(3, 1)] = 10;
    writeStore(s);
    launch();
    auto d = run("press btn_goon\nwait 2.5\ntap " + std::to_string(fixture::cellX(1)) + " " +
                 std::to_string(fixture::cellY(1)) +
                 "\npress Panel_1/btn_settings\npress btn_goon\ndump\n")
                 .back();
    // The pink pair is gone; the blue blocks are saved at the cells they
    // settle in (the empty columns to their left have closed up).
    std::map<int, std::pair<int, int>> want = {{1081, {1, 0}}, {1091, {1, 0}}};
    EXPECT_EQ(cellsOf(d["game"]), want);
}

}  // namespace

namespace {

TEST_F(GameSession, NegativeSavedNumbersAreRefusedLikeDamagedOnes) {
    auto s = savedLevelStore();
    const struct {
        const char* key;
        int stored;
        const char* field;
        int restored;
    } cases[] = {
        {"score", -5, "score", 0},          {"level", 0, "level", 1},
        {"target", -100, "target", 900},    {"last_target", -1, "previousTarget", 0},
        {"revive_time", -2, "revivesUsed", 0},
    };
    for (const auto& c : cases) s[c.key] = c.stored;
    s["shop_item2_item"] = -7;
    s[cellKey(2, 1)] = 0;  // pink beside the pink (1, 1): a pair to clear
    writeStore(s);
    launch();
    eng::log::clearReported();
    auto dumps = run("press btn_goon\ndump\n"
                     + fixture::tapCell(1, 1) +
                     "wait 2\ndump\n");
    ASSERT_EQ(dumps.size(), 2u);
    const auto& g = dumps[0]["game"];
    for (const auto& c : cases) EXPECT_EQ(g[c.field], c.restored) << c.key;
    EXPECT_EQ(g["itemUses"], nlohmann::json::array({2, 0, 1}));
    const auto& after = dumps[1]["game"];
    EXPECT_EQ(after["score"], 20) << "the pair scored from 0";
    EXPECT_EQ(after["targetReached"], false) << "a damaged target must not pass the level at once";
    for (const char* key : {"score", "level", "target", "last_target", "revive_time", "shop_item2_item"}) {
        int lines = 0;
        for (const auto& l : eng::log::reported())
            lines += l.find(std::string("saved ") + key + " ") != std::string::npos;
        EXPECT_EQ(lines, 1) << key;
    }
}

TEST_F(GameSession, HugeSavedNumbersAreCappedSoPlayCannotOverflowThem) {
    auto s = savedLevelStore();
    s["score"] = 2147483000;
    s["level"] = 2147483000;
    writeStore(s);
    launch();
    auto g = run("press btn_goon\ndump\n").back()["game"];
    EXPECT_EQ(g["score"], 1'000'000'000);
    EXPECT_EQ(g["level"], 1'000'000);
}

}  // namespace

namespace {

using fixture::findTag;
using fixture::GameSession;

// A level saved with no move left (Back or the background at the no-moves
// prompt) gets its dead-board test once the banner has gone, so continuing it
// brings the prompt back; a board with a move is left to play.
TEST_F(GameSession, AContinuedBoardWithoutAMoveGetsTheNoMovesPromptBack) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool prompt;
    };
    const std::vector<Case> cases = {
        {"no two touching blocks of a colour",
         {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
          "..........", "..........", "0123401234"},
         true},
        {"one pair left",
         {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
          "..........", "..........", "0012340123"},
         false},
    };
    for (const auto& c : cases) {
        auto s = fixture::playedStore();
        s["score"] = 100;
        s["level"] = 1;
        s["target"] = 900;
        fixture::putBoard(s, c.rows);
        writeStore(s);
        launch();
        const auto d = run("press btn_goon\nwait 1.9\ndump\nwait 0.2\ndump\n");
        ASSERT_EQ(d.size(), 2u) << c.name;
        EXPECT_EQ(findTag(d[0]["scene"], 202), nullptr) << c.name << ": not while the banner is up";
        EXPECT_EQ(findTag(d[1]["scene"], 202) != nullptr, c.prompt) << c.name;
        EXPECT_EQ(d[1]["game"]["board"].size(), 10u) << c.name << ": the board is as saved";
    }
}

}  // namespace
