#pragma once
// The phone's input as plain values: MotionEvent actions and key codes in,
// the engine's touch phases and keys out. The game has one touch, the first
// pointer of a gesture; other fingers are ignored until it lifts.
#include <optional>

#include "engine/geometry.h"
#include "engine/input.h"

namespace android {

// MotionEvent actions (the low byte of getAction()).
enum MotionAction : int {
    kActionDown = 0,
    kActionUp = 1,
    kActionMove = 2,
    kActionCancel = 3,
    kActionPointerDown = 5,
    kActionPointerUp = 6,
};
// KeyEvent codes the game knows by name.
enum AndroidKey : int { kKeyBack = 4, kKeyMenu = 82, kKeyEscape = 111 };

struct RoutedTouch {
    eng::TouchPhase phase;
    eng::Vec2 pixels;  // from the surface's top left
};

class TouchRouter {
public:
    // The touch phase one motion event means for the game, if any. A second
    // down while a finger is tracked (its up was lost) cancels the old touch:
    // `cancelled` then holds that, to be sent before the returned phase.
    std::optional<RoutedTouch> route(int action, int pointerId, float x, float y,
                                     std::optional<RoutedTouch>* cancelled = nullptr);
    // The finger leaves with the surface (going to the background): the
    // tracked touch, if any, is cancelled.
    std::optional<RoutedTouch> cancelAll();
    bool tracking() const { return tracked_.has_value(); }

private:
    std::optional<int> tracked_;
    eng::Vec2 last_;
};

// The engine's key for an Android key code: Back, Escape and Menu by name;
// other codes become engine codes clear of the named ones (the start menu
// answers any key); a negative or absurd code is no key at all.
std::optional<eng::KeyCode> engineKeyFor(int androidKeyCode);

}  // namespace android
