/*
 * A handler may do very little, so it only stores the signal number in a flag that ordinary code
 * reads and clears.
 */
#include "stop_signals.h"

namespace desktop {

namespace {
volatile std::sig_atomic_t gSignal = 0;
extern "C" void onStopSignal(int s) { gSignal = s; }
}  // namespace

void installStopSignalHandlers() {
    struct sigaction sa = {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int s : kStopSignals) sigaction(s, &sa, nullptr);
}

int caughtStopSignal() { return gSignal; }

void clearCaughtStopSignal() { gSignal = 0; }

}  // namespace desktop
