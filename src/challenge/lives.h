#pragma once
// The lives rule: five lives at most through time, one back per thirty
// minutes of wall clock after "time_last". Plain data in, plain data out.
#include <cstdint>

namespace lives {

inline constexpr int64_t kPeriodMs = 30 * 60 * 1000;  // one life comes back per period
inline constexpr int kFull = 5;                      // time brings lives back up to this
inline constexpr int64_t kMinuteMs = 60 * 1000;

// What the challenge select does with the stored lives when it is built.
struct Regeneration {
    int lives = 0;          // to store in "life_now"
    double timeLast = 0;    // to store in "time_last"
    bool timer = false;     // a lives timer runs (the count is below five)
    int minutes = 0;        // the time to the next life, when it does
    int seconds = 0;
};

// Elapsed milliseconds from "time_last" to now, in 64 bits (a missing or
// months-old "time_last" is far beyond 32 bits), truncated and kept within
// a range no real clock difference reaches.
int64_t elapsedMs(int64_t nowMs, double timeLast);

// Credits the whole periods elapsed since `timeLast` to `stored` lives.
// Five or more lives: nothing changes and no timer runs. A clock earlier
// than "time_last" never takes lives away: less than one period back
// changes nothing (the next life is then more than thirty minutes away);
// a period or more back starts the period afresh at `nowMs`.
Regeneration regenerate(int stored, int64_t nowMs, double timeLast);

}  // namespace lives
