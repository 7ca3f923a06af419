// The real clock turned into whole frames: backlog carried over, stalls
// capped, sleeps computed from what is left.
#include <gtest/gtest.h>

#include "frame_pacer.h"

namespace {

constexpr double kF = 1.0 / 60.0;

TEST(FramePacer, FirstCallRunsOneFrameAtOnce) {
    desktop::FramePacer p(kF, 4);
    EXPECT_EQ(p.take(100.0).frames, 1);
    EXPECT_EQ(p.take(100.0).frames, 0);
    EXPECT_NEAR(p.untilNext(100.0), kF, 1e-9);
}

TEST(FramePacer, CarriesTheRemainderToTheNextLoop) {
    desktop::FramePacer p(kF, 4);
    p.take(0);
    auto d = p.take(2.5 * kF);
    EXPECT_EQ(d.frames, 2);
    EXPECT_EQ(d.skipped, 0);
    EXPECT_NEAR(p.untilNext(2.5 * kF), 0.5 * kF, 1e-9);
    // The half frame left over completes with the next half.
    EXPECT_EQ(p.take(3.0 * kF).frames, 1);
}

TEST(FramePacer, ASleepThatWakesAHairEarlyStillRunsItsFrame) {
    desktop::FramePacer p(kF, 4);
    p.take(0);
    EXPECT_EQ(p.take(kF * 0.9995).frames, 1);
    EXPECT_EQ(p.take(kF * 1.5).frames, 0);
}

TEST(FramePacer, AStallRunsAFewFramesAndReportsTheRestAsSkipped) {
    desktop::FramePacer p(kF, 4);
    p.take(0);
    auto d = p.take(10 * kF + 0.25 * kF);
    EXPECT_EQ(d.frames, 4);
    EXPECT_NEAR(d.skipped, 6 * kF, 1e-9);
    // Nothing of the stall is left over for later loops.
    EXPECT_EQ(p.take(10.5 * kF).frames, 0);
}

TEST(FramePacer, RestartForgetsTimeSpentHidden) {
    desktop::FramePacer p(kF, 4);
    p.take(0);
    p.restart(50.0);
    EXPECT_EQ(p.take(50.0).frames, 0);
    EXPECT_EQ(p.take(50.0 + kF).frames, 1);
}

TEST(FramePacer, AClockThatStepsBackAddsNothing) {
    desktop::FramePacer p(kF, 4);
    p.take(10.0);
    EXPECT_EQ(p.take(9.0).frames, 0);
    EXPECT_EQ(p.take(9.0 + kF).frames, 1);
}

}  // namespace
