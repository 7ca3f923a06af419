#include "input_router.h"

namespace android {
namespace {

// Engine codes for keys it has no name for: the Android code plus this, so
// none of them reads as Back or Menu.
constexpr int kUnnamedKeyBase = 1000;
// Android's key codes are well below this.
constexpr int kLargestKeyCode = 100000;

}  // namespace

std::optional<RoutedTouch> TouchRouter::route(int action, int pointerId, float x, float y,
                                              std::optional<RoutedTouch>* cancelled) {
    const eng::Vec2 p{x, y};
    switch (action & 0xFF) {
    case kActionDown:
        if (tracked_ && cancelled) *cancelled = RoutedTouch{eng::TouchPhase::Cancelled, last_};
        tracked_ = pointerId;
        last_ = p;
        return RoutedTouch{eng::TouchPhase::Began, p};
    case kActionPointerDown:
        // Another finger: the game follows only the first.
        return std::nullopt;
    case kActionMove:
        if (!tracked_ || *tracked_ != pointerId) return std::nullopt;
        if (p.x == last_.x && p.y == last_.y) return std::nullopt;
        last_ = p;
        return RoutedTouch{eng::TouchPhase::Moved, p};
    case kActionUp:
    case kActionPointerUp:
        if (!tracked_ || *tracked_ != pointerId) return std::nullopt;
        tracked_.reset();
        last_ = p;
        return RoutedTouch{eng::TouchPhase::Ended, p};
    case kActionCancel:
        return cancelAll();
    default:
        return std::nullopt;
    }
}

std::optional<RoutedTouch> TouchRouter::cancelAll() {
    if (!tracked_) return std::nullopt;
    tracked_.reset();
    return RoutedTouch{eng::TouchPhase::Cancelled, last_};
}

std::optional<eng::KeyCode> engineKeyFor(int code) {
    switch (code) {
    case kKeyBack: return eng::KeyCode::Back;
    case kKeyEscape: return eng::KeyCode::Escape;
    case kKeyMenu: return eng::KeyCode::Menu;
    default: break;
    }
    if (code < 0 || code > kLargestKeyCode) return std::nullopt;
    return static_cast<eng::KeyCode>(kUnnamedKeyBase + code);
}

}  // namespace android
