#pragma once
// The terminating signals the desktop catches so that it leaves through its
// normal exit, which flushes the store: Ctrl-C, kill, a closed terminal and
// Ctrl-\. (SIGKILL cannot be caught; the store's atomic flush covers it.)
#include <array>
#include <csignal>

namespace desktop {

inline constexpr std::array<int, 4> kStopSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Installs the handlers; a caught signal only records itself.
void installStopSignalHandlers();
// The last stop signal caught, 0 if none.
int caughtStopSignal();
void clearCaughtStopSignal();

}  // namespace desktop
