// Timed actions that change one property of their node.
#include <cmath>

#include "core_internal.h"
#include "engine/action.h"
#include "engine/node.h"

namespace eng {

namespace {

using detail::quantize;

// Rounds in double before narrowing to float: 3.3333 x 1024 is about 3413.3, so it becomes 3413 /
// 1024 = 3.3330078.
Vec2 onGrid(double x, double y) { return {static_cast<float>(quantize(x)), static_cast<float>(quantize(y))}; }

// Applies a relative change as increments: each step adds what changed since
// the previous step, so concurrent relative actions on one node add up.
struct Increment2 {
    // The sum of the steps handed out in this run. Each owner resets it in start(); left over from
    // an earlier run, it would make the first step jump backwards.
    Vec2 applied;
    // The step to `total * t`: on the grid until t reaches 1, then exactly `total`.
    Vec2 next(Vec2 total, double t) { return toward(t >= 1.0 ? total : onGrid(total.x * t, total.y * t)); }
    // The step from what was applied so far to `want`.
    Vec2 toward(Vec2 want) {
        // With a total of 10, t = 0.25 gives 2.5 and t = 0.5 then gives 5 - 2.5 = 2.5. Should t go
        // back, the step is negative and undoes part of the move.
        Vec2 d = want - applied;
        applied = want;
        return d;
    }
};

// Only the duration matters: the node is left untouched while the time passes.
class DelayAction final : public Action {
public:
    explicit DelayAction(double d) : Action(d) {}
    RefPtr<Action> clone() const override { return makeRef<DelayAction>(duration_); }

protected:
    void apply(double) override {}
};

class MoveByAction final : public Action {
public:
    MoveByAction(double d, Vec2 delta) : Action(d), delta_(delta) {}
    void start(Node* target) override {
        Action::start(target);
        inc_ = {};
    }
    RefPtr<Action> clone() const override { return makeRef<MoveByAction>(duration_, delta_); }

protected:
    // Adds to the position read now instead of one remembered from start(), so whatever else moves
    // the node meanwhile is kept.
    void apply(double t) override { target_->setPosition(target_->position() + inc_.next(delta_, t)); }

private:
    Vec2 delta_;
    Increment2 inc_;
};

// Writes absolute positions, so unlike MoveByAction it overrides other changes to the position at
// each step.
class MoveToAction final : public Action {
public:
    MoveToAction(double d, Vec2 to) : Action(d), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        // Read at start and not at construction, so the move begins wherever earlier steps have
        // left the node.
        from_ = target->position();
    }
    RefPtr<Action> clone() const override { return makeRef<MoveToAction>(duration_, to_); }

protected:
    void apply(double t) override {
        // Lands on to_ itself, because the interpolation can miss it: from 100000000 to 0.1 the
        // float difference rounds to -100000000, and the sum at t = 1 would be 0.
        if (t >= 1.0) {
            target_->setPosition(to_);
            return;
        }
        target_->setPosition(static_cast<float>(from_.x + (to_.x - from_.x) * t),
                             static_cast<float>(from_.y + (to_.y - from_.y) * t));
    }

private:
    Vec2 to_, from_;
};

double bezierAt(double a, double b, double c, double d, double t) {
    double u = 1 - t;
    return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
}

// Bezier "to" converts its points to offsets from the start position at start.
class BezierAction final : public Action {
public:
    BezierAction(double d, Vec2 c1, Vec2 c2, Vec2 end, bool relative)
        : Action(d), c1_(c1), c2_(c2), end_(end), relative_(relative) {}
    void start(Node* target) override {
        Action::start(target);
        inc_ = {};
        // The converted points go into separate fields. The originals stay as given, so clone()
        // passes on the caller's points and a restart converts them again from the node's new
        // position.
        if (relative_) {
            r1_ = c1_, r2_ = c2_, rEnd_ = end_;
        } else {
            Vec2 p = target->position();
            r1_ = c1_ - p, r2_ = c2_ - p, rEnd_ = end_ - p;
        }
    }
    RefPtr<Action> clone() const override { return makeRef<BezierAction>(duration_, c1_, c2_, end_, relative_); }

protected:
    void apply(double t) override {
        // The first point is 0 because the curve is measured in offsets from the start position,
        // in both modes.
        Vec2 offset{static_cast<float>(bezierAt(0, r1_.x, r2_.x, rEnd_.x, t)),
                    static_cast<float>(bezierAt(0, r1_.y, r2_.y, rEnd_.y, t))};
        // Moves by the change in offset since the last step, so even the "to" form adds up with
        // other relative moves; if one of them shifts the node by 5 meanwhile, it ends 5 beyond
        // end_.
        target_->setPosition(target_->position() + inc_.toward(t >= 1.0 ? rEnd_ : onGrid(offset.x, offset.y)));
    }

private:
    Vec2 c1_, c2_, end_;
    bool relative_;
    Vec2 r1_, r2_, rEnd_;
    Increment2 inc_;
};

class ScaleByAction final : public Action {
public:
    ScaleByAction(double d, float sx, float sy) : Action(d), fx_(sx), fy_(sy) {}
    void start(Node* target) override {
        Action::start(target);
        inc_ = {};
        // Turns the factor into an amount to add, fixed at start: scale 2 with factor 1.5 gives 2
        // x 1.5 - 2 = 1. Concurrent actions therefore add instead of multiplying: two with factor
        // 2, both started at scale 1, end at 1 + 1 + 1 = 3, not 4.
        total_ = {target->scaleX() * fx_ - target->scaleX(), target->scaleY() * fy_ - target->scaleY()};
    }
    RefPtr<Action> clone() const override { return makeRef<ScaleByAction>(duration_, fx_, fy_); }

protected:
    void apply(double t) override {
        Vec2 d = inc_.next(total_, t);
        target_->setScaleX(target_->scaleX() + d.x);
        target_->setScaleY(target_->scaleY() + d.y);
    }

private:
    float fx_, fy_;
    Vec2 total_;
    Increment2 inc_;
};

class ScaleToAction final : public Action {
public:
    ScaleToAction(double d, float sx, float sy) : Action(d), tx_(sx), ty_(sy) {}
    void start(Node* target) override {
        Action::start(target);
        fromX_ = target->scaleX();
        fromY_ = target->scaleY();
    }
    RefPtr<Action> clone() const override { return makeRef<ScaleToAction>(duration_, tx_, ty_); }

protected:
    void apply(double t) override {
        // Sets the exact target scale at the end, free of rounding left by the interpolation.
        if (t >= 1.0) {
            target_->setScaleX(tx_);
            target_->setScaleY(ty_);
            return;
        }
        target_->setScaleX(static_cast<float>(fromX_ + (tx_ - fromX_) * t));
        target_->setScaleY(static_cast<float>(fromY_ + (ty_ - fromY_) * t));
    }

private:
    float tx_, ty_, fromX_ = 1, fromY_ = 1;
};

class RotateByAction final : public Action {
public:
    RotateByAction(double d, float deg) : Action(d), deg_(deg) {}
    void start(Node* target) override {
        Action::start(target);
        inc_ = {};
    }
    RefPtr<Action> clone() const override { return makeRef<RotateByAction>(duration_, deg_); }

protected:
    // Borrows the two-dimensional increment for a single angle: x carries the degrees and y stays
    // 0.
    void apply(double t) override { target_->setRotation(target_->rotation() + inc_.next({deg_, 0}, t).x); }

private:
    float deg_;
    Increment2 inc_;
};

class FadeAction final : public Action {
public:
    FadeAction(double d, uint8_t to) : Action(d), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        from_ = target->opacity();
    }
    RefPtr<Action> clone() const override { return makeRef<FadeAction>(duration_, to_); }

protected:
    void apply(double t) override {
        // Needs no special case at the end, since whole numbers this small are exact in double and
        // t = 1 gives to_ itself. Halves round up: from 255 to 0 at t = 0.5 gives 127.5, stored as
        // 128.
        double o = from_ + (static_cast<double>(to_) - from_) * t;
        target_->setOpacity(static_cast<uint8_t>(std::lround(o)));
    }

private:
    uint8_t to_, from_ = 255;
};

// Each of `times` slices shows the inverse visibility for its first half.
class BlinkAction final : public Action {
public:
    BlinkAction(double d, int times) : Action(d), times_(times) {}
    void start(Node* target) override {
        Action::start(target);
        original_ = target->isVisible();
    }
    void stop() override {
        // A blink cut short may be in its inverted half, so the visibility found at start is put
        // back. This comes before the base stop() because it still needs target_.
        if (target_ && !isDone()) target_->setVisible(original_);
        Action::stop();
    }
    RefPtr<Action> clone() const override { return makeRef<BlinkAction>(duration_, times_); }

protected:
    void apply(double t) override {
        // A count of zero or less shows the original visibility throughout and never reaches the
        // division below.
        if (t >= 1.0 || times_ <= 0) {
            target_->setVisible(original_);
            return;
        }
        double slice = 1.0 / times_;
        double m = std::fmod(t, slice);
        // With times_ = 2 a slice is 0.5 long: t = 0.1 falls in the first half of its slice and
        // inverts, t = 0.3 is past 0.25 and shows the original, and t = 0.6 leaves m = 0.1 and
        // inverts again.
        target_->setVisible(m < slice / 2 ? !original_ : original_);
    }

private:
    int times_;
    bool original_ = true;
};

// Has no start() of its own: the angles run from the given z_ and x_, whatever angles the node had
// before.
class OrbitAction final : public Action {
public:
    OrbitAction(double d, float r, float dr, float z, float dz, float x, float dx)
        : Action(d), r_(r), dr_(dr), z_(z), dz_(dz), x_(x), dx_(dx) {}
    RefPtr<Action> clone() const override { return makeRef<OrbitAction>(duration_, r_, dr_, z_, dz_, x_, dx_); }

protected:
    void apply(double t) override {
        target_->setOrbitAngles(static_cast<float>(z_ + dz_ * t), static_cast<float>(x_ + dx_ * t));
    }

private:
    // The radius is kept for clones; a 2D renderer only needs the angles.
    float r_, dr_, z_, dz_, x_, dx_;
};

}  // namespace

namespace act {

ActionPtr delay(double seconds) { return makeRef<DelayAction>(seconds); }
ActionPtr moveBy(double seconds, Vec2 delta) { return makeRef<MoveByAction>(seconds, delta); }
ActionPtr moveTo(double seconds, Vec2 to) { return makeRef<MoveToAction>(seconds, to); }
ActionPtr bezierBy(double seconds, Vec2 c1, Vec2 c2, Vec2 end) {
    // The flag marks the points as offsets from the start position; bezierTo passes false for
    // points in the same coordinates as the node's position.
    return makeRef<BezierAction>(seconds, c1, c2, end, true);
}
ActionPtr bezierTo(double seconds, Vec2 c1, Vec2 c2, Vec2 end) {
    return makeRef<BezierAction>(seconds, c1, c2, end, false);
}
ActionPtr scaleBy(double seconds, float factor) { return makeRef<ScaleByAction>(seconds, factor, factor); }
ActionPtr scaleBy(double seconds, float sx, float sy) { return makeRef<ScaleByAction>(seconds, sx, sy); }
ActionPtr scaleTo(double seconds, float s) { return makeRef<ScaleToAction>(seconds, s, s); }
ActionPtr scaleTo(double seconds, float sx, float sy) { return makeRef<ScaleToAction>(seconds, sx, sy); }
ActionPtr rotateBy(double seconds, float degrees) { return makeRef<RotateByAction>(seconds, degrees); }
// Fades from the opacity found at start, not from 0, so a node already at 255 shows no change
// unless it is made transparent first.
ActionPtr fadeIn(double seconds) { return makeRef<FadeAction>(seconds, 255); }
ActionPtr fadeOut(double seconds) { return makeRef<FadeAction>(seconds, 0); }
ActionPtr fadeTo(double seconds, uint8_t opacity) { return makeRef<FadeAction>(seconds, opacity); }
ActionPtr blink(double seconds, int times) { return makeRef<BlinkAction>(seconds, times); }
ActionPtr orbit(double seconds, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                float deltaAngleX) {
    return makeRef<OrbitAction>(seconds, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
}

}  // namespace act
}  // namespace eng
