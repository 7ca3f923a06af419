/*
 * Prefixes each report, turns its line breaks into spaces, prints it to stderr and stores it in a
 * bounded list. Errors and warnings share one function that holds the mutex for the whole report,
 * so concurrent reports do not mix. Quiet mode stops only the printing; storing goes on.
 */
#include "engine/log.h"

#include <cstdio>
#include <mutex>

namespace eng::log {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool quiet = false;
};

LogState& state() {
    static LogState s;
    return s;
}

void report(const char* prefix, const std::string& line) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string full = prefix + line;
    // Reports are one line; a stray newline would split them in logs.
    for (char& c : full) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    if (!s.quiet) {
        std::fprintf(stderr, "%s\n", full.c_str());
        std::fflush(stderr);
    }
    // At the limit the oldest report makes room for the new one.
    if (s.lines.size() >= kKeptReports) s.lines.erase(s.lines.begin());
    s.lines.push_back(std::move(full));
}

}  // namespace

void error(const std::string& line) { report("error: ", line); }

void warning(const std::string& line) { report("warning: ", line); }

const std::vector<std::string>& reported() { return state().lines; }

void clearReported() {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
}

void setQuiet(bool quiet) {
    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.quiet = quiet;
}

}  // namespace eng::log
