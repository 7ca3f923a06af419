/*
 * Reads script lines, checks each command's words and numbers, and passes valid ones to the
 * session. run feeds lines to runLine until one fails; runLine drops the comment, splits the rest
 * into words and compares the first with the known commands. Arguments are checked before the
 * session is asked to act, so a malformed line leaves it untouched. A failure returns false with a
 * reason in error, to which run adds the line number.
 */
#include "interpreter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <vector>

#include "engine/input.h"
#include "printable.h"
#include "session.h"

namespace driver {
namespace {

// Splits at runs of spaces, tabs and carriage returns, so a script with CRLF line ends reads the
// same. The pieces are views into the line's characters and must not outlive them.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

bool toDouble(std::string_view s, double& v) {
    if (s.empty()) return false;
    // strtod needs a terminating null, which a view does not promise.
    std::string tmp(s);
    char* end = nullptr;
    v = std::strtod(tmp.c_str(), &end);
    // The whole word must be used up, so 3x fails; strtod also accepts inf and nan, which the
    // finite check turns away.
    return end == tmp.c_str() + tmp.size() && std::isfinite(v);
}

bool toInt64(std::string_view s, int64_t& v) {
    // from_chars takes a minus sign but no plus, so one leading plus is removed first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

std::string quoted(std::string_view s) { return "'" + printable(s) + "'"; }

// Takes a name or a number from 0 to 100000; code is left as it was on failure.
bool keyCode(std::string_view s, int& code) {
    if (s == "back" || s == "escape") code = static_cast<int>(eng::KeyCode::Back);
    else if (s == "menu") code = static_cast<int>(eng::KeyCode::Menu);
    else {
        int64_t v = 0;
        if (!toInt64(s, v) || v < 0 || v > 100000) return false;
        code = static_cast<int>(v);
    }
    return true;
}

}  // namespace

bool Interpreter::runLine(std::string_view line, std::ostream& out, std::string& error) {
    // Cut before the line is split, so '#' starts a comment even inside a word: shot a#b names the
    // file a.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = words(line);
    if (w.empty()) return true;
    std::string_view cmd = w[0];
    // w[0] is the command, so n counts the words after it. The commands index w[1] and w[2] only
    // once this check has passed.
    auto args = [&](size_t n, const char* usage) {
        if (w.size() - 1 == n) return true;
        error = std::string(cmd) + ": expected " + usage;
        return false;
    };
    auto point = [&](float& x, float& y) {
        if (!args(2, "X Y")) return false;
        // Bounded well inside float's range: a larger value has no float to become.
        constexpr double kReach = 1e6;
        double dx = 0, dy = 0;
        if (!toDouble(w[1], dx) || !toDouble(w[2], dy) || std::fabs(dx) > kReach || std::fabs(dy) > kReach) {
            error = std::string(cmd) + ": X and Y must be numbers from -1000000 to 1000000, got " + quoted(w[1]) +
                    " " + quoted(w[2]);
            return false;
        }
        x = static_cast<float>(dx);
        y = static_cast<float>(dy);
        return true;
    };

    if (cmd == "wait") {
        if (!args(1, "seconds S")) return false;
        double s = 0;
        if (!toDouble(w[1], s) || s < 0 || s > 1e7) {
            error = "wait: seconds must be a number from 0 to 10000000, got " + quoted(w[1]);
            return false;
        }
        session_.wait(s);
        return true;
    }
    if (cmd == "tap" || cmd == "down" || cmd == "move" || cmd == "up" || cmd == "cancel") {
        float x = 0, y = 0;
        if (!point(x, y)) return false;
        if (cmd == "tap") session_.tap(x, y);
        else if (cmd == "down") session_.touch(eng::TouchPhase::Began, x, y);
        else if (cmd == "move") session_.touch(eng::TouchPhase::Moved, x, y);
        else if (cmd == "up") session_.touch(eng::TouchPhase::Ended, x, y);
        else session_.touch(eng::TouchPhase::Cancelled, x, y);
        return true;
    }
    if (cmd == "press") {
        if (!args(1, "a node path such as Panel_1/btn_item_1")) return false;
        return session_.press(w[1], error);
    }
    if (cmd == "shot") {
        if (!args(1, "a file name")) return false;
        return session_.shot(std::string(w[1]), error);
    }
    if (cmd == "key") {
        if (!args(1, "a key code (a number, back, escape or menu)")) return false;
        int code = 0;
        if (!keyCode(w[1], code)) {
            error = "key: unknown key code " + quoted(w[1]);
            return false;
        }
        session_.keyRelease(code);
        return true;
    }
    if (cmd == "background" || cmd == "foreground") {
        if (!args(0, "no arguments")) return false;
        if (cmd == "background") session_.background();
        else session_.foreground();
        return true;
    }
    if (cmd == "clock") {
        if (!args(1, "+MS")) return false;
        int64_t ms = 0;
        // toInt64 drops the plus, so +-5 parses as -5 and is caught by the ms < 0 test.
        if (w[1].empty() || w[1][0] != '+' || !toInt64(w[1], ms) || ms < 0) {
            error = "clock: expected +MS (milliseconds forward), got " + quoted(w[1]);
            return false;
        }
        if (!session_.advanceWallClock(ms)) {
            error = "clock: the wall clock cannot pass " + std::to_string(Session::kLatestWallClockMs) +
                    " ms since 1970, got " + quoted(w[1]);
            return false;
        }
        return true;
    }
    if (cmd == "dump") {
        if (!args(0, "no arguments")) return false;
        // Indent -1 keeps the dump on one line, and the replace handler writes invalid UTF-8 as a
        // replacement character where the default would throw.
        out << session_.dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        // Without the flush, a program at the other end of a pipe could wait for a dump still in
        // the buffer.
        out.flush();
        return true;
    }
    error = "unknown command " + quoted(cmd);
    return false;
}

int Interpreter::run(std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string error;
        if (!runLine(line, out, error)) {
            err << "line " << number << ": " << error << '\n';
            err.flush();
            return 2;
        }
    }
    return 0;
}

}  // namespace driver
