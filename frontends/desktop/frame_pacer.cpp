#include "frame_pacer.h"

#include <algorithm>
#include <cmath>

namespace desktop {

FramePacer::FramePacer(double interval, int maxCatchUp)
    : interval_(interval > 0 ? interval : 1.0 / 60.0), maxCatchUp_(std::max(1, maxCatchUp)) {}

void FramePacer::restart(double now) {
    last_ = now;
    backlog_ = 0;
    started_ = true;
}

FramePacer::Due FramePacer::take(double now) {
    Due due;
    if (!started_) {
        // The first frame is due at once, so something is on screen quickly.
        restart(now);
        due.frames = 1;
        return due;
    }
    // A clock that steps back (it should not) adds nothing.
    backlog_ += std::max(0.0, now - last_);
    last_ = now;
    // A hair below a whole interval counts as one: sleeps wake a little early.
    auto whole = static_cast<int64_t>(std::floor(backlog_ / interval_ + 1e-3));
    if (whole > maxCatchUp_) {
        due.skipped = (whole - maxCatchUp_) * interval_;
        whole = maxCatchUp_;
    }
    due.frames = static_cast<int>(whole);
    backlog_ = std::max(0.0, backlog_ - (whole * interval_ + due.skipped));
    return due;
}

double FramePacer::untilNext(double now) const {
    if (!started_) return 0;
    double pending = backlog_ + std::max(0.0, now - last_);
    return std::max(0.0, interval_ - pending);
}

}  // namespace desktop
