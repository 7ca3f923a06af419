#pragma once
// One-line error and warning reports. Each report goes to stderr once and is
// kept so that tests and front ends can read what went wrong.
#include <string>
#include <vector>

namespace eng::log {

void error(const std::string& line);
void warning(const std::string& line);
const std::vector<std::string>& reported();
void clearReported();
// Silences stderr output (tests that provoke errors on purpose).
void setQuiet(bool quiet);

}  // namespace eng::log
