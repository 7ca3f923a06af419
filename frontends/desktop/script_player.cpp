/*
 * Feeds script lines to the interpreter and turns waits into single frames, so that the caller can
 * draw between them. step() either spends one frame of pendingFrames_ or has readOn() read lines
 * until something takes time. Done is held back for one step when a frame has just run, while a
 * failure is reported at once and stays.
 */
#include "script_player.h"

#include <cmath>
#include <cstdlib>
#include <istream>
#include <string>

#include "driver/interpreter.h"
#include "driver/session.h"
#include "engine/director.h"

namespace desktop {
namespace {

std::string_view trimmed(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

ScriptPlayer::ScriptPlayer(driver::Session& session, driver::Interpreter& interpreter, std::istream& in,
                           std::ostream& out)
    : session_(session), interpreter_(interpreter), in_(in), out_(out) {}

// Accepts "wait 0.5 # pause" as 0.5 and leaves "waiting 3", "wait" and "wait 1 2" to the
// interpreter. The limit of 1e7 seconds keeps the later frame count far inside 64 bits.
double ScriptPlayer::waitSeconds(std::string_view line) {
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trimmed(line);
    if (line.substr(0, 4) != "wait" || line.size() < 6 || (line[4] != ' ' && line[4] != '\t')) return -1;
    std::string arg(trimmed(line.substr(5)));
    if (arg.empty() || arg.find_first_of(" \t") != std::string::npos) return -1;
    char* end = nullptr;
    double s = std::strtod(arg.c_str(), &end);
    if (end != arg.c_str() + arg.size() || !std::isfinite(s) || s < 0 || s > 1e7) return -1;
    return s;
}

ScriptPlayer::Status ScriptPlayer::step(std::string& error) {
    if (status_ == Status::Failed) {
        error = error_;
        return status_;
    }
    if (status_ == Status::Done) return status_;
    if (pendingFrames_ > 0) {
        --pendingFrames_;
        session_.frames(1);
        // Lines that take no time (a dump, a shot) belong to the frame just run.
        if (pendingFrames_ == 0) readOn(false);
        if (status_ == Status::Failed) error = error_;
        // The script may have ended in readOn(), but this frame still has to be shown; the next
        // call returns Done.
        return status_ == Status::Failed ? status_ : Status::Running;
    }
    bool ran = readOn(true);
    if (status_ == Status::Failed) error = error_;
    if (status_ == Status::Done && ran) return Status::Running;
    return status_;
}

bool ScriptPlayer::readOn(bool runWait) {
    std::string text;
    while (std::getline(in_, text)) {
        ++line_;
        std::string_view body = text;
        if (size_t hash = body.find('#'); hash != std::string_view::npos) body = body.substr(0, hash);
        if (trimmed(body).empty()) continue;
        // Gets the line with its comment, which waitSeconds() strips for itself.
        double wait = waitSeconds(text);
        if (wait >= 0) {
            if (session_.inBackground()) {
                // Nothing runs in the background; the driver only moves its wall clock.
                session_.wait(wait);
                continue;
            }
            // 0.05 s gives 3 frames. Waits under half a frame, such as 0.008 s, round to 0 and
            // take no time.
            pendingFrames_ = std::llround(wait * 60.0);
            if (pendingFrames_ == 0) continue;
            // The count stays armed, and the next step() runs its first frame.
            if (!runWait) return false;
            --pendingFrames_;
            session_.frames(1);
            // A one-frame wait is over already, so the lines that belong to its frame run now. The
            // nested call returns at the next wait, so this goes no deeper.
            if (pendingFrames_ == 0) readOn(false);
            return true;
        }
        // Comparing frame counts shows whether a command took time without knowing the commands.
        const uint64_t before = eng::Director::get().frameCount();
        std::string why;
        if (!interpreter_.runLine(text, out_, why)) {
            error_ = "line " + std::to_string(line_) + ": " + why;
            status_ = Status::Failed;
            return false;
        }
        // A command that ran frames (a tap, a press) counts as this step's time.
        if (eng::Director::get().frameCount() != before) return true;
    }
    status_ = Status::Done;
    return false;
}

}  // namespace desktop
