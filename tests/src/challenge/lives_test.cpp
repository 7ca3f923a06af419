#include "challenge/lives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr int64_t kNow = 1'700'000'000'000;  // ms since 1970
constexpr int64_t kMin = 60'000;

struct Case {
    const char* what;
    int stored;
    double timeLast;
    int lives;
    double timeLastAfter;
    bool timer;
    int minutes, seconds;
};

TEST(LivesRegeneration, CreditsWholePeriodsUpToFiveAndTimesTheNextLife) {
    const double t = static_cast<double>(kNow);
    const Case cases[] = {
        {"29 minutes into a period", 4, t - 29 * kMin, 4, t - 29 * kMin, true, 1, 0},
        {"a whole period", 4, t - 30 * kMin, 5, t - 30 * kMin, false, 0, 0},
        {"45 minutes with 3 lives", 3, t - 45 * kMin, 4, t - 15 * kMin, true, 15, 0},
        {"reopened at once after that", 4, t - 15 * kMin, 4, t - 15 * kMin, true, 15, 0},
        {"65 minutes with 3 lives: never above five", 3, t - 65 * kMin, 5, t - 65 * kMin, false, 0, 0},
        {"a second short of a life", 2, t - 59 * kMin - 59'000, 3, t - 29 * kMin - 59'000, true, 0, 1},
        {"five lives", 5, t - 10 * kMin, 5, t - 10 * kMin, false, 0, 0},
        {"bought beyond five", 6, t - 300 * kMin, 6, t - 300 * kMin, false, 0, 0},
        {"clock less than a period earlier", 4, t + 10 * kMin, 4, t + 10 * kMin, true, 40, 0},
        {"clock earlier, full", 5, t + 10 * kMin, 5, t + 10 * kMin, false, 0, 0},
    };
    for (const Case& c : cases) {
        const lives::Regeneration r = lives::regenerate(c.stored, kNow, c.timeLast);
        EXPECT_EQ(r.lives, c.lives) << c.what;
        EXPECT_EQ(r.timeLast, c.timeLastAfter) << c.what;
        EXPECT_EQ(r.timer, c.timer) << c.what;
        if (c.timer) {
            EXPECT_EQ(r.minutes, c.minutes) << c.what;
            EXPECT_EQ(r.seconds, c.seconds) << c.what;
        }
    }
}

// An absent "time_last" (read as 0) puts decades between it and now: far
// beyond 32 bits, where a narrowed difference wraps to a wrong count.
TEST(LivesRegeneration, AHugeElapsedTimeFillsTheLivesUp) {
    for (int stored : {0, 1, 4}) {
        EXPECT_EQ(lives::regenerate(stored, kNow, 0.0).lives, 5) << stored;
        EXPECT_FALSE(lives::regenerate(stored, kNow, 0.0).timer) << stored;
        EXPECT_EQ(lives::regenerate(stored, kNow, -1e300).lives, 5) << "a damaged, far-past time";
    }
    EXPECT_EQ(lives::elapsedMs(kNow, 0.0), kNow);
    EXPECT_EQ(lives::regenerate(2, kNow, std::numeric_limits<double>::quiet_NaN()).lives, 5)
        << "an unreadable time counts as absent";
}

// A clock set back by a period or more must not take lives away (the bare
// rule would add the negative periods to the count) nor leave a wait of
// however long the clock went back: the period starts again now.
TEST(LivesRegeneration, AClockAPeriodOrMoreEarlierRestartsThePeriodWithoutTakingLives) {
    const double t = static_cast<double>(kNow);
    for (double ahead : {30.0 * kMin, 65.0 * kMin, 1e15}) {
        const lives::Regeneration r = lives::regenerate(3, kNow, t + ahead);
        EXPECT_EQ(r.lives, 3) << ahead;
        EXPECT_EQ(r.timeLast, t) << ahead;
        ASSERT_TRUE(r.timer) << ahead;
        EXPECT_EQ(r.minutes, 30) << ahead;
        EXPECT_EQ(r.seconds, 0) << ahead;
    }
    EXPECT_EQ(lives::regenerate(5, kNow, t + 65 * kMin).lives, 5);
    EXPECT_FALSE(lives::regenerate(5, kNow, t + 65 * kMin).timer);
}

}  // namespace
