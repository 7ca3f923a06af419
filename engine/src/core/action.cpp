// The timing protocol every action follows.
#include "engine/action.h"

#include <algorithm>

#include "core_internal.h"

namespace eng {

// A step applies the elapsed fraction and returns unused time: 0.9 s into a 1 s action, 0.25 more
// returns 0.15.
void Action::start(Node* target) {
    target_ = target;
    elapsed_ = 0;
    done_ = false;
}

double Action::step(double dt) {
    if (done_) return dt;
    elapsed_ += dt;
    // A zero duration finishes here, before the division below.
    if (elapsed_ >= duration_ - detail::kTimeEps) {
        done_ = true;
        apply(1.0);
        return std::max(0.0, elapsed_ - duration_);
    }
    apply(elapsed_ / duration_);
    return 0;
}

void Action::stop() { done_ = true; }

}  // namespace eng
