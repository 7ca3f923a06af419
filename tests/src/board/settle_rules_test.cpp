/*
 * Checks the rule that predicts where blocks end up once empty columns close against the close-up
 * that really moves them. Each parameter case fills two equal boards from text, asks the rule on
 * one, runs the close-up on the other and compares the two maps of tag to colour. Two further
 * tests take blocks out by hand and query the column table directly.
 */
#include "board/settle_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "test_block.h"

namespace {

// tag -> colour of the cells the board settles in, by the rule alone.
std::map<int, int> settledCells(const TestBoard& b) {
    std::map<int, int> out;
    board::forEachSettledCell(b, [&](const TestBlock& blk, int col, int row) { out[board::tagOf(col, row)] = blk.getNum(); });
    return out;
}

// The same after the real close-up has run.
std::map<int, int> closedCells(TestBoard& b) {
    board::closeEmptyColumns(b, [](TestBlock&) {});
    std::map<int, int> out;
    for (const auto& blk : b) out[board::tagOf(blk->getCol(), blk->getRow())] = blk->getNum();
    return out;
}

struct SettleCase {
    const char* name;
    std::vector<std::string> rows;
};
// GoogleTest calls this to print a parameter, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class Settle : public ::testing::TestWithParam<SettleCase> {};

TEST_P(Settle, GivesTheCellsTheCloseUpWillGive) {
    // Two boards are needed because the close-up moves its blocks, while the rule has to be asked
    // about the state before that.
    TestBoard a, b;
    fillBoard(a, GetParam().rows);
    fillBoard(b, GetParam().rows);
    const auto before = tagsOf(a);
    EXPECT_EQ(settledCells(a), closedCells(b));
    EXPECT_EQ(tagsOf(a), before) << "the rule changes nothing on the board";
}

// The leftmost character is column 10 and columns close towards it. In the third case column 7 has
// two empty columns to its left and lands in 9, column 5 has three and lands in 8; the empty
// column 1 moves nothing. '0' is a colour there, not a gap.
INSTANTIATE_TEST_SUITE_P(Cases, Settle,
                         ::testing::Values(
                             SettleCase{"settled", {"..........", "..........", "..........", "..........",
                                                    "..........", "..........", "..........", "..........",
                                                    "12........", "123......."}},
                             SettleCase{"oneGap", {"..........", "..........", "..........", "..........",
                                                   "..........", "..........", "..........", "..........",
                                                   "1.2.......", "1.23......"}},
                             SettleCase{"twoGapsAndARightEdgeGap",
                                        {"..........", "..........", "..........", "..........", "..........",
                                         "..........", "..........", "4.........", "4..3.0.1..", "4..3.0.12."}},
                             SettleCase{"empty", {"..........", "..........", "..........", "..........", "..........",
                                                  "..........", "..........", "..........", "..........",
                                                  ".........."}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Settle, AColumnEmptiedByAClearBeforeItsCloseUp) {
    // A pink column 9 between two others: its blocks have left the board
    // list, but the close-up has not run yet.
    TestBoard b;
    fillBoard(b, {"..........", "..........", "..........", "..........", "..........", "..........",
                  "..........", "..........", "10........", "10.2......"});
    auto* top = board::findByTag(b, board::tagOf(9, 2));
    auto* bottom = board::findByTag(b, board::tagOf(9, 1));
    b.remove(top);
    b.remove(bottom);
    // Column 10 keeps its tags 1091 and 1092. The block of column 7 passes the empty columns 8 and
    // 9 and settles in column 9, row 1, which is tag 1081.
    EXPECT_EQ(settledCells(b), (std::map<int, int>{{1091, 1}, {1092, 1}, {1081, 2}}));
}

TEST(Settle, ColumnOfASettledBlockTable) {
    std::array<int, board::kColumns> counts{};
    counts.fill(1);
    counts[9 - 1] = 0;
    counts[7 - 1] = 0;
    struct Case { int col, settled; };
    // A column moves up by the number of empty columns above it: 8 passes only 9, while 6 and 1
    // pass both 7 and 9.
    for (auto c : {Case{10, 10}, Case{8, 9}, Case{6, 8}, Case{1, 3}})
        EXPECT_EQ(board::settledColumn(counts, c.col), c.settled) << c.col;
}

}  // namespace
