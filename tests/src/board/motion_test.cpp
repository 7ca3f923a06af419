/*
 * Pins the formulas behind block movement to worked numbers: the delay between vanishing blocks,
 * the fall tables, the drop of a new board and the sideways shift of a column. Everything is a
 * plain function call, with no board or clock involved.
 */
#include "board/motion.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(Motion, ClearDelays) {
    EXPECT_EQ(board::clearDelay(3, 4), 0.0);  // groups up to four vanish together
    const double expected[] = {0, 0.1, 0.162, 0.216};
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(board::clearDelay(k, 5), expected[k - 1], 5e-4) << k;
}

TEST(Motion, FallUsesTablesAndClampsBeyondThem) {
    EXPECT_EQ(board::fallOf(0, 0).rows, 0);
    const auto one = board::fallOf(1, 0);
    EXPECT_DOUBLE_EQ(one.fallTime, 0.15 * 1.1);
    EXPECT_DOUBLE_EQ(one.stepTime, 0.15 * 0.35 * 1.1);
    // The bounce shrinks as the second argument grows: factor 3 at 0, 1 at 3 and nothing at 7.
    EXPECT_DOUBLE_EQ(one.bounce, 4 * 3);
    EXPECT_DOUBLE_EQ(board::fallOf(4, 3).bounce, 40 * 1);
    EXPECT_DOUBLE_EQ(board::fallOf(4, 7).bounce, 0);
    const auto far = board::fallOf(14, 0);  // a refilled block falling from above a cleared column
    EXPECT_DOUBLE_EQ(far.fallTime, 0.36 * 1.1);
    EXPECT_DOUBLE_EQ(far.bounce, 70 * 3);
}

TEST(Motion, EntranceRowsOneAndTwoDoNotBounce) {
    EXPECT_EQ(board::entranceBounce(1, 500), 0);
    EXPECT_EQ(board::entranceBounce(2, 500), 0);
    EXPECT_EQ(board::entranceBounce(10, 500), 200);
    // The sine is -1 here, so the expected height is -300 + 5 * 1.5^10, about -11.7.
    EXPECT_NEAR(board::entranceHeight(0, 1, 10), 300 * std::sin(3 * board::kPi / 2) + 5 * std::pow(1.5, 10), 1e-9);
}

TEST(Motion, AnchorShift) {
    const float shift[] = {-227, -87, 0, 0, 0, 0, 0, 0, 87, 227};
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(board::anchorShift(c), shift[c - 1]) << c;
}

}  // namespace
