// Leaving while a clear (or an item's clear) is still under way saves what
// it will have made: all its points and the board as it settles.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "session_fixture.h"

namespace {

using fixture::cellKey;
using fixture::GameSession;
using fixture::tapCell;

// Column 8 is ten pink blocks; columns 10, 9 and 7 hold pairs of other colours.
nlohmann::json pinkColumnStore() {
    auto s = fixture::playedStore();
    s["item1_num"] = 1;
    s["item3_num"] = 1;
    for (int row = 1; row <= 10; ++row) s[cellKey(8, row)] = 0;
    for (int row = 1; row <= 2; ++row) {
        s[cellKey(10, row)] = 10;
        s[cellKey(7, row)] = 30;
    }
    for (int row = 1; row <= 3; ++row) s[cellKey(9, row)] = 20;
    return s;
}

std::map<int, int> cellsOf(const nlohmann::json& game) {
    std::map<int, int> out;
    for (const auto& b : game["board"]) out[b["tag"]] = b["colour"].get<int>() * 10 + b["variant"].get<int>();
    return out;
}

struct MidClearCase {
    const char* name;
    std::string action;  // script lines that start the clear
    int score;           // what the clear makes
};
void PrintTo(const MidClearCase& c, std::ostream* os) { *os << c.name; }

class LeaveMidClear : public GameSession, public ::testing::WithParamInterface<MidClearCase> {
protected:
    // Plays the action, waits `wait` seconds, leaves and continues.
    nlohmann::json playAndContinue(const std::string& wait) {
        writeStore(pinkColumnStore());
        launch();
        auto d = run("press btn_goon\n" + GetParam().action + wait + "press Panel_1/btn_settings\ndump\npress btn_goon\ndump\n");
        saved_ = d[0]["storeFlushed"];
        return d[1]["game"];
    }
    nlohmann::json saved_;
};

TEST_P(LeaveMidClear, SavesWhatTheClearWillHaveMade) {
    const auto atOnce = playAndContinue("");
    const auto savedAtOnce = saved_;
    const auto settled = playAndContinue("wait 3\n");
    ASSERT_FALSE(atOnce.is_null());
    ASSERT_FALSE(settled.is_null());
    EXPECT_EQ(atOnce["score"], GetParam().score);
    EXPECT_EQ(settled["score"], GetParam().score);
    EXPECT_EQ(savedAtOnce["high_score"], GetParam().score) << "the best score counts the whole clear too";
    EXPECT_EQ(cellsOf(atOnce), cellsOf(settled));
    // Nothing stands in column 8's place: column 7 has closed up into it.
    EXPECT_EQ(savedAtOnce[cellKey(7, 1)], 1000);
    EXPECT_EQ(savedAtOnce[cellKey(8, 1)], 30);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeaveMidClear,
                         ::testing::Values(MidClearCase{"groupOfTen", tapCell(8, 1), 500},
                                           MidClearCase{"bomb", "press Panel_1/btn_item_3\n" + tapCell(8, 5), 500}),
                         [](const auto& info) { return std::string(info.param.name); });

// The group of ten lights pink; with the other four lit, the full set goes
// at once into a triple-score period, which a saved level does not keep.
TEST_F(GameSession, LeavingMidClearKeepsThePatternTheClearLights) {
    for (bool othersLit : {false, true}) {
        SCOPED_TRACE(othersLit ? "the fifth pattern" : "the first pattern");
        std::vector<nlohmann::json> saves;
        for (const char* wait : {"", "wait 3\n"}) {
            auto s = pinkColumnStore();
            for (int c = 1; c < 5; ++c) s["rune_" + std::to_string(c)] = othersLit ? 1 : 0;
            writeStore(s);
            launch();
            saves.push_back(run("press btn_goon\n" + tapCell(8, 1) + wait + "press Panel_1/btn_settings\ndump\n")
                                .back()["storeFlushed"]);
        }
        for (const auto& saved : saves) {
            EXPECT_EQ(saved["rune_0"], othersLit ? 0 : 1);
            for (int c = 1; c < 5; ++c) EXPECT_EQ(saved["rune_" + std::to_string(c)], 0) << c;
        }
    }
}

TEST_F(GameSession, LeavingRightAfterAHammerKeepsItsPointAndClosedColumn) {
    auto s = pinkColumnStore();
    // Column 8 is a single block this time.
    for (int row = 2; row <= 10; ++row) s[cellKey(8, row)] = 1000;
    writeStore(s);
    launch();
    auto d = run("press btn_goon\npress Panel_1/btn_item_1\n" + tapCell(8, 1) +
                 "press Panel_1/btn_settings\ndump\n")
                 .back();
    EXPECT_EQ(d["storeFlushed"]["score"], 5);
    EXPECT_EQ(d["storeFlushed"][cellKey(7, 1)], 1000);
    EXPECT_EQ(d["storeFlushed"][cellKey(8, 1)], 30);
}

}  // namespace
