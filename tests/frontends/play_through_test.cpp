// Faults found by playing the whole game as a player would, each pinned
// down by the script that showed it.
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

using fixture::cellKey;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;
using fixture::tapCell;
using fixture::putBoard;

std::string hudScore(const nlohmann::json& dump) {
    const auto* hud = findTag(dump["scene"], 201);
    if (!hud) return "";
    const auto* label = findNode(*hud, "num_score");
    return label ? (*label)["text"].get<std::string>() : "";
}

// The score dots of one clear land in an order of their own (each flies
// 1.00 to 1.20 s); the HUD must end on the score all the same, not on the
// value carried by whichever dot happened to land last.
TEST_F(GameSession, TheHudScoreEndsOnTheScoreWhateverOrderTheDotsLand) {
    const std::vector<std::string> rows = {"..........", "..........", "..........", "..........",
                                           "..........", "..........", "3333......", "2222......",
                                           "1111......", "0000......"};
    for (int seed : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto s = fixture::playedStore();
        putBoard(s, rows);
        writeStore(s);
        auto o = options();
        o.seed = seed;
        launch(o);
        // Bottom row first: each clear leaves the rows above on the board.
        std::string script = "press btn_goon\nwait 3\n";
        for (int i = 0; i < 3; ++i) script += tapCell(7, 1) + "wait 3\ndump\n";
        auto dumps = run(script);
        ASSERT_EQ(dumps.size(), 3u);
        for (const auto& d : dumps) {
            EXPECT_EQ(hudScore(d), std::to_string(d["game"]["score"].get<int>()));
        }
        quit();
    }
}

// A card turned over by its half orbit is drawn face up and unmirrored by
// the renderer, so what the reveal puts on it (coins, "X" amount, stamp) must
// not be mirrored a second time: the amounts read backwards on screen.
TEST_F(GameSession, RevealedCardsCarryTheirCoinsAmountAndStampUnmirrored) {
    auto s = fixture::playedStore();
    s[cellKey(1, 1)] = 0;
    s[cellKey(1, 2)] = 0;
    writeStore(s);
    launch();
    auto dumps = run("press btn_goon\n" + tapCell(1, 1) + "wait 5\npress btn_card5\nwait 4\ndump\n");
    ASSERT_EQ(dumps.size(), 1u);
    int marks = 0;
    for (int n = 1; n <= 9; ++n) {
        const auto* card = findTag(dumps[0]["scene"], 2000 + n);
        ASSERT_NE(card, nullptr) << "card " << n;
        for (const auto& mark : (*card)["children"]) {
            EXPECT_GT(mark["scale"].get<double>(), 0) << "card " << n << ": " << mark.dump();
            ++marks;
        }
    }
    EXPECT_EQ(marks, 9 * 2 + 1) << "a pile and an amount on every card, the stamp on the won one";
}

// An item taken from stock that leaves the board without moves brings the
// no-moves prompt back; its item counts must be what is left in stock, not
// what was there before the item was paid for.
TEST_F(GameSession, TheNoMovesPromptAfterAnItemShowsTheStockLeft) {
    // A pink pair in column 1 and lone blocks: after the pair no move is left.
    const std::vector<std::string> rows = {"..........", "..........", "..........", "..........",
                                           "..........", "..........", "..........", "..........",
                                           "3........0", "1212121210"};
    struct Case {
        const char* name;
        std::string use;  // arms the item from the prompt and applies it
        int item;
    };
    const Case cases[] = {
        {"hammer", "press root/Panel_1/btn_item_1\n" + tapCell(2, 1), 1},
        {"brush", "press root/Panel_1/btn_item_2\n" + tapCell(2, 1) + "press cube1\n", 2},
        {"bomb", "press root/Panel_1/btn_item_3\n" + tapCell(10, 2), 3},  // the one green block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = fixture::playedStore();
        putBoard(s, rows);
        s["gold_num"] = 0;
        s["item" + std::to_string(c.item) + "_num"] = 1;
        writeStore(s);
        launch();
        auto dumps = run("press btn_goon\nwait 3\n" + tapCell(1, 1) + "wait 3\n" + c.use + "wait 3\ndump\n");
        ASSERT_EQ(dumps.size(), 1u);
        const auto& d = dumps[0];
        const std::string key = "item" + std::to_string(c.item) + "_num";
        EXPECT_EQ(d["store"][key], 0);
        const auto* prompt = findTag(d["scene"], 202);
        ASSERT_NE(prompt, nullptr) << "the board is still without moves";
        for (int i = 1; i <= 3; ++i) {
            const auto* label = findNode(*prompt, "num_item_" + std::to_string(i));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ((*label)["text"], "0") << "num_item_" << i;
        }
        quit();
    }
}

}  // namespace
