#pragma once
// Plays a headless-driver script inside the window's frame loop. Each call to
// step() advances the game by about one frame: a `wait S` line becomes
// round(S * 60) single frames that the window paces and draws one by one,
// every other line runs through the driver's interpreter as it would
// headless. The game thus reaches exactly the state the headless driver
// reaches with the same script and seed; only the pacing differs.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace driver {
class Session;
class Interpreter;
}  // namespace driver

namespace desktop {

class ScriptPlayer {
public:
    enum class Status { Running, Done, Failed };

    ScriptPlayer(driver::Session& session, driver::Interpreter& interpreter, std::istream& in, std::ostream& out);

    // Runs one frame of a pending wait, or the next line that takes time (a
    // tap, a press, the first frame of a wait); lines that take none (a dump,
    // a shot) run right after the frame before them. After a failure,
    // `error` is "line N: reason" and every later call fails too.
    Status step(std::string& error);
    // The number of the last line read (1-based).
    int64_t line() const { return line_; }

    // Seconds of a well-formed `wait S` line, or a negative number when the
    // line is something else (which the interpreter then judges).
    static double waitSeconds(std::string_view line);

private:
    // Runs lines until one takes time. With `runWait` false a wait is only
    // armed, not started. True when a frame ran.
    bool readOn(bool runWait);

    driver::Session& session_;
    driver::Interpreter& interpreter_;
    std::istream& in_;
    std::ostream& out_;
    int64_t line_ = 0;
    int64_t pendingFrames_ = 0;
    Status status_ = Status::Running;
    std::string error_;
};

}  // namespace desktop
