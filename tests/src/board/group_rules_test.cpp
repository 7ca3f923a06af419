/*
 * Checks the board rules on small boards drawn as text, from finding a group through lowering rows
 * and closing empty columns to measuring the largest group left. Each drawing lists row 10 first
 * and row 1 last, with column 10 at the left, so the last character of the last string is tag
 * 1001. A block carries its cell twice, as row and column fields and as a tag, and the collapse
 * tests follow when the two differ and when they agree again.
 */
#include "board/group_rules.h"

#include <gtest/gtest.h>

#include <map>

#include "test_block.h"

namespace {

using board::tagOf;

TEST(Cells, TagsRowsColumnsAndPositions) {
    struct Case { int tag, row, col; };
    // A tag is 1000 plus ten for each column before its own, plus the row: column 6, row 7 gives
    // 1000 + 50 + 7 = 1057. Row 10 is the edge case, since 1010 ends in 0 yet belongs to column 1,
    // not to column 2.
    for (auto c : {Case{1001, 1, 1}, Case{1010, 10, 1}, Case{1091, 1, 10}, Case{1100, 10, 10}, Case{1057, 7, 6}}) {
        EXPECT_EQ(board::rowOfTag(c.tag), c.row) << c.tag;
        EXPECT_EQ(board::colOfTag(c.tag), c.col) << c.tag;
        EXPECT_EQ(tagOf(c.col, c.row), c.tag);
    }
    // Columns count from the right, so x falls by 153.6 per column, while y rises by 135 per row.
    EXPECT_DOUBLE_EQ(board::cellX(1), 1459.2);
    EXPECT_DOUBLE_EQ(board::cellX(10), 76.8);
    EXPECT_DOUBLE_EQ(board::cellY(1), 67.5);
    EXPECT_DOUBLE_EQ(board::cellY(10), 1282.5);
}

TEST(GroupSearch, NeighboursAreAppendedInFixedOrderWithoutDuplicates) {
    TestBoard b;
    fillBoard(b, {"..........", "..........", "..........", "..........", "..........",
                  ".....0....", "....000...", ".....0....", "..........", ".........."});
    // Centre block: column 5, row 4 (screen column index 5 from the left = column 5).
    TestBlock* centre = board::findByTag(b, tagOf(5, 4));
    ASSERT_NE(centre, nullptr);
    TestBoard group;
    group.append(centre);
    board::appendSameColourNeighbours(b, group, centre->tag(), 0);
    // The order is the block itself, then left, right, above and below; left is column 6 because
    // columns count from the right. Repeating the call must add nothing.
    EXPECT_EQ(tagsOf(group), (std::vector<int>{tagOf(5, 4), tagOf(6, 4), tagOf(4, 4), tagOf(5, 5), tagOf(5, 3)}));
    board::appendSameColourNeighbours(b, group, centre->tag(), 0);
    EXPECT_EQ(group.count(), 5u);
}

TEST(GroupSearch, EdgesAndOtherColoursAreSkipped) {
    TestBoard b;
    // Column 1 (right edge), row 1: a 0 with a 0 above and a 1 to its left.
    fillBoard(b, {"..........", "..........", "..........", "..........", "..........",
                  "..........", "..........", "..........", ".........0", "........10"});
    TestBoard group;
    // The corner block has two of its four neighbours off the board, and neither may be looked up
    // as a real cell.
    group.append(board::findByTag(b, 1001));
    board::growGroup(b, group, 0);
    EXPECT_EQ(tagsOf(group), (std::vector<int>{1001, 1002}));
}

// A snake of fifteen blocks along row 1 and up column 10: the far end is
// fourteen steps from the block at the right edge.
std::vector<std::string> snakeRows() {
    return {"1212121212", "2121212121", "1212121212", "2121212121", "0212121212",
            "0121212121", "0212121212", "0121212121", "0212121212", "0000000000"};
}

TEST(GroupSearch, TenPassesReachTenStepsAndAConfirmingSearchGoesOn) {
    TestBoard b;
    fillBoard(b, snakeRows());
    TestBoard group;
    group.append(board::findByTag(b, 1001));
    board::growGroup(b, group, 0);
    // Each pass reaches one step further. Ten passes take the ten blocks of row 1 (distances 0 to
    // 9) and the first one up column 10 (distance 10), leaving four of the fifteen for the next
    // search.
    ASSERT_EQ(group.count(), 11u);  // distances 0..10
    EXPECT_EQ(group.at(10)->tag(), tagOf(10, 2));
    // Order of collection follows the distance from the tapped block.
    for (int k = 0; k < 10; ++k) EXPECT_EQ(group.at(k)->tag(), tagOf(k + 1, 1));
    board::growGroup(b, group, 0);  // a second search starts from the whole group
    EXPECT_EQ(group.count(), 15u);
}

TEST(Collapse, ClearingTwoBottomBlocksLowersTheColumnByTwo) {
    TestBoard b;
    fillBoard(b, {"..........", "..........", "..........", "..........", "..........",
                  "..........", ".........3", ".........2", ".........1", ".........1"});
    TestBoard group;
    group.append(board::findByTag(b, 1001));
    board::growGroup(b, group, 1);
    ASSERT_EQ(group.count(), 2u);
    // Rows are lowered while the group is still on the board; the group's own list then serves to
    // remove its blocks.
    board::lowerRowsAbove(b, group);
    for (auto& g : group) b.remove(g.get());
    ASSERT_EQ(b.count(), 2u);
    // Row fields moved, tags still name the old cells.
    EXPECT_EQ(b.at(0)->tag(), 1003);
    EXPECT_EQ(b.at(0)->getRow(), 1);
    EXPECT_EQ(b.at(1)->tag(), 1004);
    EXPECT_EQ(b.at(1)->getRow(), 2);
    // Tags are rebuilt from the row fields, so the block tagged 1003 that now has row 1 becomes
    // 1001.
    board::renumberTags(b);
    EXPECT_EQ(tagsOf(b), (std::vector<int>{1001, 1002}));
}

TEST(Collapse, BlocksBetweenTwoGroupBlocksDropByOneAndAboveByTwo) {
    TestBoard b;
    fillBoard(b, {"..........", "..........", "..........", "..........", "..........",
                  "..........", ".........4", ".........1", ".........2", ".........1"});
    TestBoard group;
    group.append(board::findByTag(b, 1001));
    // The two blocks of colour 1 don't touch, so a search from one would miss the other and the
    // group is put together by hand.
    group.append(board::findByTag(b, 1003));
    board::lowerRowsAbove(b, group);
    // Lookups still go by the old tags here. Block 1002 has one cleared block below it and drops
    // from row 2 to 1; block 1004 has two and drops from 4 to 2.
    EXPECT_EQ(board::findByTag(b, 1002)->getRow(), 1);
    EXPECT_EQ(board::findByTag(b, 1004)->getRow(), 2);
}

struct ColumnCase {
    const char* name;
    std::string bottomRow;          // row 1, column 10 at the left
    std::vector<int> expectedCols;  // new column field of each block, board order
    // How many times the callback is expected for each block, in board order, which starts at
    // column 1.
    std::vector<int> shiftsPerBlock;
};

class CloseColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(CloseColumns, EmptyColumnsEndUpAtTheRightEdge) {
    const auto& c = GetParam();
    TestBoard b;
    std::vector<std::string> rows(9, "..........");
    rows.push_back(c.bottomRow);
    fillBoard(b, rows);
    std::map<TestBlock*, int> shifts;
    // The callback comes once per column moved, not once per block: in the first case the block
    // from column 1 ends in column 3 and is reported twice.
    board::closeEmptyColumns(b, [&](TestBlock& blk) { ++shifts[&blk]; });
    std::vector<int> cols, counts;
    for (const auto& blk : b) {
        cols.push_back(blk->getCol());
        // A block that was never reported gets a count of 0 from the map lookup.
        counts.push_back(shifts[blk.get()]);
        // Unlike lowering rows, closing columns leaves the tags matching the fields without a
        // separate renumbering.
        EXPECT_EQ(blk->tag(), tagOf(blk->getCol(), blk->getRow()));
    }
    EXPECT_EQ(cols, c.expectedCols);
    EXPECT_EQ(counts, c.shiftsPerBlock);
}

// The case names become part of the test names, where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CloseColumns,
    ::testing::Values(
        // Columns 3 and 5 empty; old 1, 2 -> 3, 4 and old 4 -> 5.
        ColumnCase{"threeAndFive", "00000.1.12", {3, 4, 5, 6, 7, 8, 9, 10}, {2, 2, 1, 0, 0, 0, 0, 0}},
        ColumnCase{"none", "1212121212", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::vector<int>(10, 0)},
        ColumnCase{"rightEdgeEmpty", "12121212..", {3, 4, 5, 6, 7, 8, 9, 10}, std::vector<int>(8, 0)},
        ColumnCase{"twoAdjacent", "1212121..2", {3, 4, 5, 6, 7, 8, 9, 10}, {2, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DeadBoard, LargestLocalGroup) {
    struct Case { std::vector<std::string> rows; int m; };
    const std::vector<std::string> empty(10, "..........");
    std::vector<std::string> pair = empty, lone = empty, checker;
    pair[9] = "........33";
    lone[9] = "........13";
    // Alternating the rows keeps equal colours apart both sideways and upwards, so even a full
    // board has no group above 1.
    for (int r = 0; r < 10; ++r) checker.push_back(r % 2 ? "0101010101" : "1010101010");
    for (const auto& c : {Case{empty, 0}, Case{pair, 2}, Case{lone, 1}, Case{checker, 1}}) {
        TestBoard b, group;
        fillBoard(b, c.rows);
        EXPECT_EQ(board::largestLocalGroup(b, group), c.m);
        // The second list is only working space and must be handed back empty.
        EXPECT_EQ(group.count(), 0u);
    }
}

}  // namespace
