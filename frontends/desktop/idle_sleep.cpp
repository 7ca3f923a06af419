/*
 * Bounds an idle sleep, then splits the time slept into whole frames or wall-clock milliseconds,
 * plus a remainder so none is lost.
 */
#include "idle_sleep.h"

#include <algorithm>
#include <cmath>

namespace desktop {

int idleSleepMs(double secondsUntilWork, double interval, double longest, std::optional<double> untilQuit) {
    // Negated so that a NaN also returns 0.
    if (!(secondsUntilWork >= 2 * interval)) return 0;
    double limit = std::isinf(secondsUntilWork) ? longest : std::min(secondsUntilWork - interval, longest);
    if (untilQuit) limit = std::min(limit, *untilQuit);
    return limit > 0 ? int(limit * 1000) : 0;
}

CatchUp catchUp(double slept, double secondsUntilWork, double interval) {
    CatchUp c;
    slept = std::max(0.0, slept);
    if (std::isinf(secondsUntilWork)) {
        c.wallMs = int64_t(slept * 1000);
        c.leftover = slept - double(c.wallMs) / 1000;
        return c;
    }
    // With interval 0.25 and work 1.0 away, room is 3: sleeping 2.0 runs 3 frames, not 8, and
    // leaves 1.25 over.
    const auto room = std::max<int64_t>(0, int64_t(std::floor(secondsUntilWork / interval)) - 1);
    c.frames = std::clamp<int64_t>(int64_t(std::floor(slept / interval)), 0, room);
    c.leftover = slept - double(c.frames) * interval;
    return c;
}

}  // namespace desktop
