#pragma once
// Sleeping through frames that would change nothing: how long the loop may
// sleep before the game's next work (or input, which wakes it anyway), and
// how the game then catches up with the time slept.
#include <cstdint>
#include <optional>

namespace desktop {

// Milliseconds to sleep when the next work is `secondsUntilWork` away
// (infinity: none scheduled) with frames every `interval`: 0 when a frame
// is due within two intervals. The sleep ends a frame before the work, and
// after at most `longest` seconds or at `untilQuit`.
int idleSleepMs(double secondsUntilWork, double interval, double longest, std::optional<double> untilQuit);

struct CatchUp {
    int64_t frames = 0;   // frames to run at once: they change nothing visible
    int64_t wallMs = 0;   // wall clock to move without frames
    double leftover = 0;  // seconds that go to the next paced frame
};
// After sleeping `slept` seconds. With nothing scheduled no frame could do
// anything, so only the wall clock moves; otherwise the frames slept
// through run, but never the one holding the work.
CatchUp catchUp(double slept, double secondsUntilWork, double interval);

}  // namespace desktop
