#pragma once
// One-line error and warning reports. Each report goes to stderr once and the
// latest ones are kept so that tests and front ends can read what went wrong;
// older ones drop off, so a long session's record does not grow.
#include <cstddef>
#include <string>
#include <vector>

namespace eng::log {

// How many of the latest reports `reported()` keeps.
inline constexpr std::size_t kKeptReports = 256;

void error(const std::string& line);
void warning(const std::string& line);
const std::vector<std::string>& reported();
void clearReported();
// Silences stderr output (tests that provoke errors on purpose).
void setQuiet(bool quiet);

}  // namespace eng::log
