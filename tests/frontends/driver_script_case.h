#pragma once
// One input of the driver's script reader, as the fuzz target and the
// regression test run it: every line is carried out or refused with a
// one-line reason, and the session can still dump its state. Any violation
// aborts. Lines that write files ("shot") or only cost time (a wait over a
// second) are left out.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "driver/interpreter.h"
#include "driver/session.h"

namespace fuzzcase {

inline bool worthRunning(std::string_view line) {
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::istringstream words{std::string(line)};
    std::string cmd, arg;
    words >> cmd >> arg;
    if (cmd == "shot") return false;
    if (cmd == "wait") {
        char* end = nullptr;
        const double s = std::strtod(arg.c_str(), &end);
        if (end != arg.c_str() && s > 1.0) return false;
    }
    return true;
}

inline void driverScript(driver::Session& session, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    driver::Interpreter interpreter(session);
    std::istringstream lines(text);
    std::ostringstream out;
    for (std::string line; std::getline(lines, line);) {
        if (!worthRunning(line)) continue;
        std::string error;
        if (!interpreter.runLine(line, out, error) && (error.empty() || error.find('\n') != std::string::npos))
            std::abort();
        out.str({});
    }
    // Throws (and so fails) on anything that is not valid JSON text.
    (void)session.dump().dump();
}

}  // namespace fuzzcase
