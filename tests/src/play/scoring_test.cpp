#include "play/scoring.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

using play::ScoreRules;

TEST(Scoring, BlockPointsAddUpToTheGroupTotal) {
    const ScoreRules normal{};
    for (int n : {1, 2, 5, 8, 10, 37, 100}) {
        int sum = 0;
        for (int k = 1; k <= n; ++k) sum += play::blockPoints(k, 2, normal);
        EXPECT_EQ(sum, 5 * n * n) << n;
        EXPECT_EQ(play::groupPoints(n, 2, normal, 900, 0), 5 * n * n) << n;
    }
    EXPECT_EQ(play::blockPoints(1, 0, normal), 5);
    EXPECT_EQ(play::blockPoints(2, 0, normal), 15);
}

TEST(Scoring, TripleChallengeAndReviveGift) {
    const ScoreRules triple{0, true};
    EXPECT_EQ(play::blockPoints(1, 0, triple), 15);
    EXPECT_EQ(play::blockPoints(3, 0, triple), 75);
    EXPECT_EQ(play::groupPoints(3, 0, triple, 900, 0), 135);

    const ScoreRules blueGoal{13, false};  // colour-collection level: goal colour 1
    EXPECT_EQ(play::blockPoints(4, 1, blueGoal), 1);
    EXPECT_EQ(play::blockPoints(4, 0, blueGoal), 0);
    EXPECT_EQ(play::groupPoints(6, 1, blueGoal, 80, 0), 6);
    EXPECT_EQ(play::groupPoints(6, 0, blueGoal, 80, 0), 0);
    EXPECT_EQ(play::blockPoints(3, 0, ScoreRules{11, false}), 25);  // score levels use the normal rule

    EXPECT_EQ(play::groupPoints(0, 10, ScoreRules{}, 4500, 2500), 600);
    EXPECT_EQ(play::groupPoints(0, 10, triple, 4500, 2500), 1800);
    EXPECT_EQ(play::reviveGift(2500, 900), 480);
    EXPECT_EQ(play::reviveGift(901, 900), 0);  // 0.3 truncated
    // Differences beyond the int range stay defined: clamped, not wrapped.
    EXPECT_EQ(play::reviveGift(INT_MAX, INT_MIN), static_cast<int>(0.3 * (double(INT_MAX) - INT_MIN)));
    EXPECT_EQ(play::reviveGift(INT_MIN, INT_MAX), static_cast<int>(0.3 * (double(INT_MIN) - INT_MAX)));
}

TEST(Scoring, LevelTargets) {
    const int expected[] = {900, 2500, 4500, 6520, 8560, 10620, 12700, 14800, 16920, 19060};
    for (int l = 1; l <= 10; ++l) EXPECT_EQ(play::levelTarget(l), expected[l - 1]) << l;
    EXPECT_EQ(play::levelTarget(100000), INT_MAX);  // would overflow a 32-bit product
}

TEST(Scoring, LevelEndBonusAndRevivePrice) {
    const int bonus[] = {2000, 1980, 1920, 1820, 1680, 1500, 1280, 1020, 720, 380, 0, 0};
    for (int m = 0; m < 12; ++m) EXPECT_EQ(play::levelEndBonus(m), bonus[m]) << m;
    EXPECT_EQ(play::levelEndBonus(100), 0);
    const int price[] = {5, 8, 10, 15, 20, 20, 20};
    for (int used = 0; used < 7; ++used) EXPECT_EQ(play::revivePrice(used), price[used]) << used;
}

TEST(Scoring, BoomTiers) {
    EXPECT_FLOAT_EQ(play::boomTier(5).amplitude, 100);
    EXPECT_FLOAT_EQ(play::boomTier(7).burstScale, 0.45f);
    EXPECT_FLOAT_EQ(play::boomTier(8).amplitude, 200);
    EXPECT_FALSE(play::boomTier(9).fixedWord);
    EXPECT_FLOAT_EQ(play::boomTier(10).amplitude, 300);
    EXPECT_TRUE(play::boomTier(10).fixedWord);
}

TEST(ShockWave, DirectionsAndReach) {
    // Centre in row 10: nothing is pushed upwards.
    for (int c = 1; c <= 10; ++c)
        for (int r = 1; r <= 10; ++r) EXPECT_EQ(play::shockPush(r, c, 10, 5, 300, 7).push.y, 0.f);
    // Six columns away above the centre: cos 90 degrees, only the jitter.
    EXPECT_NEAR(play::shockPush(3, 7, 1, 1, 300, 4).push.y, 4.f, 1e-3);
    // Seven columns away: cos is negative, no vertical push at all.
    EXPECT_EQ(play::shockPush(3, 8, 1, 1, 300, 4).push.y, 0.f);
    // Nine columns sideways: F = 0, the jitter only, towards negative x.
    EXPECT_FLOAT_EQ(play::shockPush(1, 10, 1, 1, 300, 6).push.x, -6.f);
    // The centre's own column is pushed towards positive x with F[0] = 1.2.
    auto centre = play::shockPush(1, 4, 1, 4, 100, 3);
    EXPECT_FLOAT_EQ(centre.push.x, 123.f);
    EXPECT_FLOAT_EQ(centre.swell, 1.0f);
    auto diag = play::shockPush(3, 6, 1, 4, 100, 0);  // two rows up, two columns left
    EXPECT_DOUBLE_EQ(diag.delay, 0.06);
    EXPECT_FLOAT_EQ(diag.swell, 0.2f);
}

}  // namespace
