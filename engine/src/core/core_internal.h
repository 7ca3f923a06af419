#pragma once
// Shared by the core's own sources; not part of the public API.
#include <cmath>
#include <string>

namespace eng::detail {

// Virtual time is exact to the microsecond: anything within this much of
// its end counts as finished, so float durations and 1/60 s frames meet.
inline constexpr double kTimeEps = 1e-6;

// The scheduler key of a node's update(), which the scheduler asks isIdle() about.
extern const std::string kUpdateKey;

// False once the process-wide director is gone (nodes outliving it at exit).
bool directorAlive();

// Relative actions move in steps of 1/1024 point so that increments add up
// exactly in float; the final step lands on the full amount.
inline double quantize(double v) { return std::round(v * 1024.0) / 1024.0; }

}  // namespace eng::detail
