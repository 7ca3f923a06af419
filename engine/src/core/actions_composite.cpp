// Actions made of other actions: sequence, spawn, repeat, eases.
//
// Composites hand on the time their parts leave over, so long chains end
// exactly on time. After every part's step they check whether they were
// stopped meanwhile (their node cleaned up by a callback) and end at once.
#include <algorithm>
#include <cmath>

#include "core_internal.h"
#include "engine/action.h"
#include "engine/log.h"

namespace eng {

namespace {

// Builds actions that step other actions and report done only when those parts allow it. The
// functions in `act` replace or drop null inputs and wrap the rest; starting a composite starts
// its first part or all of them, and each step passes time down and unused time back up. The parts
// do the visible work, so every `apply` here is empty. A composite must be started before it is
// stepped, because `start` resets its progress and that of the parts it starts.
double totalDuration(const std::vector<ActionPtr>& parts) {
    double d = 0;
    for (const auto& p : parts) d += p->duration();
    return d;
}

double longestDuration(const std::vector<ActionPtr>& parts) {
    double d = 0;
    for (const auto& p : parts) d = std::max(d, p->duration());
    return d;
}

// Parts hold their own progress and target, so a clone needs copies of them; sharing them would
// let two runs advance the same state.
std::vector<ActionPtr> cloneAll(const std::vector<ActionPtr>& parts) {
    std::vector<ActionPtr> out;
    out.reserve(parts.size());
    for (const auto& p : parts) out.push_back(p->clone());
    return out;
}

// The composites dereference their parts without checking, so nulls have to go before
// construction.
std::vector<ActionPtr> withoutNulls(std::vector<ActionPtr> parts, const char* what) {
    auto it = std::remove_if(parts.begin(), parts.end(), [](const ActionPtr& p) { return !p; });
    if (it != parts.end()) {
        log::error(std::string(what) + ": null action ignored");
        parts.erase(it, parts.end());
    }
    return parts;
}

class SequenceAction final : public Action {
public:
    // The base is initialized before `steps_`, so the total is read before the vector is moved
    // from.
    explicit SequenceAction(std::vector<ActionPtr> steps) : Action(totalDuration(steps)), steps_(std::move(steps)) {}
    void start(Node* target) override {
        Action::start(target);
        index_ = 0;
        if (!steps_.empty()) steps_[0]->start(target);
    }
    // With steps of 0.3 and 0.5, a step of 0.4 finishes the first, starts the second and gives it
    // the remaining 0.1. An empty sequence is done at once and returns all of `dt`.
    double step(double dt) override {
        if (done_) return dt;
        // A part's callback may drop the last outside reference to this action; this one keeps the
        // members valid until the return.
        RefPtr<Action> self(this);
        double remaining = dt;
        while (index_ < steps_.size()) {
            Action* cur = steps_[index_].get();
            double left = cur->step(remaining);
            if (done_) return 0;
            if (!cur->isDone()) return 0;
            remaining = left;
            if (++index_ < steps_.size()) steps_[index_]->start(target_);
        }
        done_ = true;
        return remaining;
    }
    void stop() override {
        // Only the current step has been started and not finished, so it alone is stopped.
        if (!done_ && index_ < steps_.size()) steps_[index_]->stop();
        Action::stop();
    }
    RefPtr<Action> clone() const override { return makeRef<SequenceAction>(cloneAll(steps_)); }

protected:
    void apply(double) override {}

private:
    std::vector<ActionPtr> steps_;
    size_t index_ = 0;
};

class SpawnAction final : public Action {
public:
    explicit SpawnAction(std::vector<ActionPtr> parts) : Action(longestDuration(parts)), parts_(std::move(parts)) {}
    void start(Node* target) override {
        Action::start(target);
        for (auto& p : parts_) p->start(target);
    }
    // Every unfinished part gets the whole `dt`, and what a part returns is ignored: the time left
    // over is measured against the longest part, from this action's own clock.
    double step(double dt) override {
        if (done_) return dt;
        RefPtr<Action> self(this);
        elapsed_ += dt;
        bool all = true;
        for (auto& p : parts_) {
            if (!p->isDone()) p->step(dt);
            if (done_) return 0;
            all = all && p->isDone();
        }
        if (!all) return 0;
        done_ = true;
        return std::max(0.0, elapsed_ - duration_);
    }
    void stop() override {
        // Parts are stopped before the base call, which sets the `done_` tested here.
        if (!done_)
            for (auto& p : parts_)
                if (!p->isDone()) p->stop();
        Action::stop();
    }
    RefPtr<Action> clone() const override { return makeRef<SpawnAction>(cloneAll(parts_)); }

protected:
    void apply(double) override {}

private:
    std::vector<ActionPtr> parts_;
};

// times < 0 repeats forever.
class RepeatAction final : public Action {
public:
    // An endless repeat reports a duration of 0, so it adds nothing to the total of a sequence
    // around it.
    RepeatAction(ActionPtr inner, int times)
        : Action(times < 0 ? 0 : inner->duration() * times), inner_(std::move(inner)), times_(times) {}
    void start(Node* target) override {
        Action::start(target);
        count_ = 0;
        inner_->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        RefPtr<Action> self(this);
        // `start` has already started the inner action, but with zero repeats it is never stepped
        // and the whole `dt` goes back.
        if (times_ == 0) {
            done_ = true;
            return dt;
        }
        double remaining = dt;
        // With an inner action of 0.4 and a step of 1.0, two cycles finish and the third starts
        // with the remaining 0.2.
        for (;;) {
            double left = inner_->step(remaining);
            if (done_) return 0;
            if (!inner_->isDone()) return 0;
            ++count_;
            if (times_ > 0 && count_ >= times_) {
                done_ = true;
                return left;
            }
            // Restarted before the zero-length check, so the next frame finds the inner action
            // ready to step.
            inner_->start(target_);
            // A cycle that takes no time runs once per frame, not endlessly.
            if (inner_->duration() < detail::kTimeEps && times_ < 0) return 0;
            remaining = left;
        }
    }
    void stop() override {
        if (!done_) inner_->stop();
        Action::stop();
    }
    RefPtr<Action> clone() const override { return makeRef<RepeatAction>(inner_->clone(), times_); }

protected:
    void apply(double) override {}

private:
    ActionPtr inner_;
    int times_;
    int count_ = 0;
};

// Drives the inner action along eased time: it is stepped by the change of
// eased elapsed time, which works for plain and composite inner actions.
class EaseAction final : public Action {
public:
    EaseAction(ActionPtr inner, float rate, bool in)
        : Action(inner->duration()),
          inner_(std::move(inner)),
          rate_(rate),
          in_(in),
          whole_(rate >= 0 && rate <= 8 && rate == std::floor(rate)),
          wholeRate_(whole_ ? static_cast<int>(rate) : 0) {}
    void start(Node* target) override {
        Action::start(target);
        innerTime_ = 0;
        inner_->start(target);
    }
    double step(double dt) override {
        if (done_) return dt;
        RefPtr<Action> self(this);
        elapsed_ += dt;
        // A zero duration counts as finished, so the division below is not evaluated for it.
        bool finish = elapsed_ >= duration_ - detail::kTimeEps;
        // Easing in at rate 2 over 2 s, 1 s elapsed gives 0.25 of the way, so the inner action
        // should stand at 0.5 s; it is stepped by the difference from `innerTime_`.
        double want = finish ? duration_ : ease(elapsed_ / duration_) * duration_;
        double delta = std::max(0.0, want - innerTime_);
        innerTime_ = want;
        inner_->step(delta);
        if (done_) return 0;
        if (!finish) return 0;
        // The summed deltas can fall just short of the inner duration through rounding; one tiny
        // extra step lets it reach its end.
        if (!inner_->isDone()) inner_->step(detail::kTimeEps);
        done_ = true;
        return std::max(0.0, elapsed_ - duration_);
    }
    void stop() override {
        if (!done_) inner_->stop();
        Action::stop();
    }
    RefPtr<Action> clone() const override { return makeRef<EaseAction>(inner_->clone(), rate_, in_); }

protected:
    void apply(double) override {}

private:
    // Easing out is easing in mirrored: at rate 2 and t = 0.25, in gives 0.0625 and out gives 1 -
    // 0.75 * 0.75 = 0.4375.
    double ease(double t) const { return in_ ? power(t) : 1.0 - power(1.0 - t); }
    // Whole rates (the usual 2 and 3) multiply: pow() dominated busy frames.
    double power(double x) const {
        if (whole_) {
            double r = 1;
            for (int i = 0; i < wholeRate_; ++i) r *= x;
            return r;
        }
        return std::pow(x, static_cast<double>(rate_));
    }
    ActionPtr inner_;
    float rate_;
    bool in_;
    bool whole_;
    int wholeRate_;
    double innerTime_ = 0;
};

}  // namespace

namespace act {

ActionPtr easeIn(ActionPtr inner, float rate) {
    if (!inner) {
        log::error("easeIn: inner action is null");
        // An empty delay stands in, so the caller still gets an action it can run or put in a
        // sequence.
        return delay(0);
    }
    return makeRef<EaseAction>(std::move(inner), rate, true);
}

ActionPtr easeOut(ActionPtr inner, float rate) {
    if (!inner) {
        log::error("easeOut: inner action is null");
        return delay(0);
    }
    return makeRef<EaseAction>(std::move(inner), rate, false);
}

ActionPtr sequence(std::vector<ActionPtr> steps) {
    return makeRef<SequenceAction>(withoutNulls(std::move(steps), "sequence"));
}

ActionPtr spawn(std::vector<ActionPtr> parts) { return makeRef<SpawnAction>(withoutNulls(std::move(parts), "spawn")); }

ActionPtr repeat(ActionPtr inner, int times) {
    if (!inner) {
        log::error("repeat: inner action is null");
        return delay(0);
    }
    // A negative count means forever inside RepeatAction, so it is raised to 0 here: asking for -3
    // runs nothing.
    return makeRef<RepeatAction>(std::move(inner), std::max(0, times));
}

ActionPtr repeatForever(ActionPtr inner) {
    if (!inner) {
        log::error("repeatForever: inner action is null");
        return delay(0);
    }
    return makeRef<RepeatAction>(std::move(inner), -1);
}

}  // namespace act
}  // namespace eng
