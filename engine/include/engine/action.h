#pragma once
// Timed actions run on nodes. Durations are in seconds of virtual time.
// Relative actions (moveBy, scaleBy, rotateBy, bezierBy) apply their change
// as increments, so several running at once on one node add up. Their
// in-between increments fall on a 1/1024 grid and the last one lands on the
// full amount, so moves on whole or half points end exactly where they add up to.
//
// A step carries the time its action left over into the next step of a
// sequence or repeat; an action of duration 0 completes in the frame it is
// reached; a sequence stopped by one of its own callbacks (its node cleaned
// up) runs nothing further. Blink shows the opposite visibility for the first
// half of each of its `times` slices and restores the original at the end.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace eng {

class Node;

class Action : public Ref {
public:
    ~Action() override = default;
    // Actions come and go by the thousand in a busy frame: their memory is
    // recycled by size (action_pool.cpp).
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    double duration() const { return duration_; }
    Node* target() const { return target_; }
    bool isDone() const { return done_; }

    // Engine-internal protocol, used by the action manager and composites.
    virtual void start(Node* target);
    // Advances by dt seconds; returns the time left over once done (0 otherwise).
    virtual double step(double dt);
    virtual void stop();
    // A fresh copy, not started (repeat and sequence restart copies).
    virtual RefPtr<Action> clone() const = 0;

protected:
    explicit Action(double duration) : duration_(duration) {}
    // Progress 0..1 applied to the target.
    virtual void apply(double t) = 0;

    double duration_ = 0;
    double elapsed_ = 0;
    Node* target_ = nullptr;
    bool done_ = false;
    int tag_ = -1;
};

using ActionPtr = RefPtr<Action>;

namespace act {

ActionPtr delay(double seconds);
ActionPtr moveBy(double seconds, Vec2 delta);
ActionPtr moveTo(double seconds, Vec2 to);
// Cubic Bezier from the current position through c1, c2 to end.
// "By" takes all three points relative to the start position.
ActionPtr bezierBy(double seconds, Vec2 c1, Vec2 c2, Vec2 end);
ActionPtr bezierTo(double seconds, Vec2 c1, Vec2 c2, Vec2 end);
ActionPtr scaleBy(double seconds, float factor);
ActionPtr scaleBy(double seconds, float sx, float sy);
ActionPtr scaleTo(double seconds, float s);
ActionPtr scaleTo(double seconds, float sx, float sy);
ActionPtr rotateBy(double seconds, float degrees);
ActionPtr fadeIn(double seconds);
ActionPtr fadeOut(double seconds);
ActionPtr fadeTo(double seconds, uint8_t opacity);
ActionPtr blink(double seconds, int times);
// Orbit camera: radius and angles (degrees) from start by delta; the angles are
// stored on the node for the renderer's foreshortening.
ActionPtr orbit(double seconds, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                float deltaAngleX);
// Eases: in t^rate, out 1-(1-t)^rate.
ActionPtr easeIn(ActionPtr inner, float rate);
ActionPtr easeOut(ActionPtr inner, float rate);
ActionPtr sequence(std::vector<ActionPtr> steps);
ActionPtr spawn(std::vector<ActionPtr> parts);
ActionPtr repeat(ActionPtr inner, int times);
ActionPtr repeatForever(ActionPtr inner);
// Instant steps.
ActionPtr call(std::function<void()> fn);
ActionPtr callN(std::function<void(Node*)> fn);  // receives the target
ActionPtr removeSelf(bool cleanup = true);
ActionPtr show();
ActionPtr hide();
ActionPtr setOpacity(uint8_t opacity);

}  // namespace act
}  // namespace eng
