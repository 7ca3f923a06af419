#pragma once
// Turns the real clock into whole engine frames of a fixed interval. Real
// time piles up in an accumulator; each loop runs the frames it covers, but
// never more than a few: after a stall (a dragged window, a stopped process)
// the game skips ahead instead of racing through the backlog, and the caller
// learns how much time it skipped so the wall clock can still follow.
#include <cstdint>

namespace desktop {

class FramePacer {
public:
    FramePacer(double interval, int maxCatchUp);

    struct Due {
        int frames = 0;          // frames to run now
        double skipped = 0;      // seconds of backlog dropped beyond the catch-up limit
    };
    // Adds the real time since the previous call (or restart) and takes the
    // frames it covers. `now` is in seconds on any monotonic clock.
    Due take(double now);
    // Seconds from `now` until the next frame is due (0 when one already is).
    double untilNext(double now) const;
    // Forgets the backlog, e.g. when frames resume after the window was hidden.
    void restart(double now);

    double interval() const { return interval_; }

private:
    double interval_;
    int maxCatchUp_;
    double last_ = 0;
    double backlog_ = 0;
    bool started_ = false;
};

}  // namespace desktop
