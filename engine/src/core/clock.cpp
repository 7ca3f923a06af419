/*
 * Supplies wall time in microseconds since the epoch, a bounded conversion from seconds to
 * microseconds, and float sine and power.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>

namespace eng {

int64_t SystemClock::nowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t toMicros(double seconds) {
    // Written as a negation so that NaN, which fails the comparison, also gives 0.
    if (!(seconds > 0)) return 0;
    // Caps the result at 10^9 seconds, which keeps infinity and huge values out of llround.
    if (seconds > 1e9) return static_cast<int64_t>(1e15);
    return std::llround(seconds * 1e6);
}

float sine(float radians) { return std::sin(radians); }

float power(float base, float exponent) { return std::pow(base, exponent); }

}  // namespace eng
