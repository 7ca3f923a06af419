// Sleeping through still frames: never through the frame that holds work,
// and the game's clocks keep up with the time slept.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "idle_sleep.h"

namespace {

constexpr double kF = 1.0 / 60.0;
constexpr double kNever = std::numeric_limits<double>::infinity();

TEST(IdleSleep, SleepsUntilAFrameBeforeTheWorkWithinItsLimits) {
    struct Case {
        double untilWork;
        std::optional<double> untilQuit;
        int ms;
    };
    const Case cases[] = {
        {0, {}, 0},                 // work now: the paced loop runs
        {1.9 * kF, {}, 0},          // work in the next frame or the one after
        {0.25, {}, 233},            // a frame early: 0.25 - 1/60 s
        {3.0, {}, 500},             // no longer than the limit, for signals
        {kNever, {}, 500},
        {kNever, 0.12, 120},        // a timed run still quits on time
        {kNever, -1.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop::idleSleepMs(c.untilWork, kF, 0.5, c.untilQuit), c.ms) << c.untilWork;
}

TEST(IdleSleep, CatchingUpRunsTheFramesSleptThroughButNotTheOneWithTheWork) {
    // A 1 s tick half a second away, slept 0.3 s: 18 frames, nothing left over.
    desktop::CatchUp c = desktop::catchUp(0.3, 0.5, kF);
    EXPECT_EQ(c.frames, 18);
    EXPECT_EQ(c.wallMs, 0);
    EXPECT_NEAR(c.leftover, 0, 1e-9);
    // Woken late: the frame holding the work runs paced, the rest waits for it.
    c = desktop::catchUp(0.7, 0.5, kF);
    EXPECT_EQ(c.frames, 29);
    EXPECT_NEAR(c.leftover, 0.7 - 29 * kF, 1e-9);
    // A partial frame carries over.
    c = desktop::catchUp(2.5 * kF, 1.0, kF);
    EXPECT_EQ(c.frames, 2);
    EXPECT_NEAR(c.leftover, 0.5 * kF, 1e-9);
}

TEST(IdleSleep, WithNothingScheduledOnlyTheWallClockMoves) {
    desktop::CatchUp c = desktop::catchUp(0.4567, kNever, kF);
    EXPECT_EQ(c.frames, 0);
    EXPECT_EQ(c.wallMs, 456);
    EXPECT_NEAR(c.leftover, 0.0007, 1e-9);
    EXPECT_EQ(desktop::catchUp(-1, kNever, kF).wallMs, 0);  // a clock that stepped back
}

}  // namespace
