#include "challenge/lives.h"

#include <algorithm>
#include <cmath>

namespace lives {

int64_t elapsedMs(int64_t nowMs, double timeLast) {
    // Beyond any clock difference (the driver's latest clock is 10^15 ms), and
    // well inside int64 so the period arithmetic below cannot overflow.
    constexpr double kLimit = 4.0e15;
    if (std::isnan(timeLast)) timeLast = 0;  // unreadable: as if absent
    const double e = std::trunc(static_cast<double>(nowMs) - timeLast);
    return static_cast<int64_t>(std::clamp(e, -kLimit, kLimit));
}

Regeneration regenerate(int stored, int64_t nowMs, double timeLast) {
    Regeneration r;
    r.lives = stored;
    r.timeLast = timeLast;
    if (stored >= kFull) return r;  // full (or bought beyond): nothing runs

    const int64_t e = elapsedMs(nowMs, timeLast);
    const int64_t g = e / kPeriodMs;  // truncated toward zero
    if (g >= kFull - int64_t{stored}) {
        r.lives = kFull;
        return r;
    }
    int64_t untilNext;
    if (g < 0) {
        // "time_last" lies a period or more ahead of the clock: it cannot be
        // the start of a running period. Start one now; no life is taken.
        r.timeLast = static_cast<double>(nowMs);
        untilNext = kPeriodMs;
    } else {
        r.lives = static_cast<int>(stored + g);
        r.timeLast = timeLast + static_cast<double>(g * kPeriodMs);
        untilNext = (g + 1) * kPeriodMs - e;
    }
    r.timer = true;
    r.minutes = static_cast<int>(untilNext / kMinuteMs);
    r.seconds = static_cast<int>(untilNext % kMinuteMs / 1000);
    return r;
}

}  // namespace lives
