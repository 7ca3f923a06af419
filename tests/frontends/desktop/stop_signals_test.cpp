// Every terminating signal the desktop can catch ends the loop through its
// normal exit (which flushes the store) instead of killing the process.
#include <gtest/gtest.h>

#include <csignal>

#include "stop_signals.h"

namespace {

TEST(StopSignals, EachCatchableTerminatingSignalIsCaughtAndRecorded) {
    desktop::installStopSignalHandlers();
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(s);
        desktop::clearCaughtStopSignal();
        // Without a handler this ends the test process.
        ASSERT_EQ(std::raise(s), 0);
        EXPECT_EQ(desktop::caughtStopSignal(), s);
    }
    desktop::clearCaughtStopSignal();
    for (int s : desktop::kStopSignals) std::signal(s, SIG_DFL);
}

}  // namespace
