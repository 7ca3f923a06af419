#include "engine/clock.h"

#include <chrono>
#include <cmath>

namespace eng {

int64_t SystemClock::nowMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

float sine(float radians) { return std::sin(radians); }

float power(float base, float exponent) { return std::pow(base, exponent); }

}  // namespace eng
