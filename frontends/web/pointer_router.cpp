/*
 * Keeps one press alive at a time: source_ says whether a finger or the mouse holds it, and touch
 * or mouse events from another source yield nothing. A press begins with Began and ends with one
 * Ended or Cancelled, which frees source_ for the next. last_ keeps the latest page point because
 * a cancel may bring none of its own.
 */
#include "pointer_router.h"

namespace web {

std::optional<eng::KeyCode> phoneKeyFor(std::string_view key) {
    // "GoBack" is what a few phone browsers report for their Back key.
    if (key == "Escape" || key == "Esc" || key == "GoBack") return eng::KeyCode::Back;
    return std::nullopt;
}

std::optional<RoutedTouch> PointerRouter::cancel() {
    // With no press there is nothing to cancel, so a blur followed by hiding the page reports one
    // Cancelled, not two.
    if (source_ == Source::None) return std::nullopt;
    source_ = Source::None;
    return RoutedTouch{eng::TouchPhase::Cancelled, last_};
}

std::optional<RoutedTouch> PointerRouter::touch(TouchKind kind, const std::vector<Finger>& changed) {
    if (kind == TouchKind::Start) {
        // A finger already resting on the glass is not adopted when the tracked one lifts; the
        // next press needs a new Start. If two fingers land in one event, the first listed wins.
        if (source_ != Source::None || changed.empty()) return std::nullopt;
        source_ = Source::Finger;
        finger_ = changed.front().id;
        last_ = changed.front().page;
        return RoutedTouch{eng::TouchPhase::Began, last_};
    }
    if (source_ != Source::Finger) return std::nullopt;
    for (const Finger& f : changed) {
        if (f.id != finger_) continue;
        switch (kind) {
        case TouchKind::Move:
            if (f.page.x == last_.x && f.page.y == last_.y) return std::nullopt;
            last_ = f.page;
            return RoutedTouch{eng::TouchPhase::Moved, last_};
        case TouchKind::End:
            source_ = Source::None;
            last_ = f.page;
            return RoutedTouch{eng::TouchPhase::Ended, last_};
        case TouchKind::Cancel:
            // Reports last_, not the point this event carries.
            return cancel();
        case TouchKind::Start:
            break;
        }
    }
    return std::nullopt;
}

std::optional<RoutedTouch> PointerRouter::mouse(MouseKind kind, int button, PagePoint page) {
    switch (kind) {
    case MouseKind::Down:
        if (button != 0 || source_ != Source::None) return std::nullopt;
        source_ = Source::Mouse;
        last_ = page;
        return RoutedTouch{eng::TouchPhase::Began, last_};
    case MouseKind::Move:
        // Hovering without a press is dropped here, and so is a move to the same point.
        if (source_ != Source::Mouse || (page.x == last_.x && page.y == last_.y)) return std::nullopt;
        last_ = page;
        return RoutedTouch{eng::TouchPhase::Moved, last_};
    case MouseKind::Up:
        if (button != 0 || source_ != Source::Mouse) return std::nullopt;
        source_ = Source::None;
        last_ = page;
        return RoutedTouch{eng::TouchPhase::Ended, last_};
    }
    return std::nullopt;
}

LifeChange PointerRouter::visibility(bool hidden, std::optional<RoutedTouch>& cancelled) {
    cancelled.reset();
    // A repeated state gives None, so Background and Foreground strictly alternate.
    if (hidden == hidden_) return LifeChange::None;
    hidden_ = hidden;
    if (hidden) {
        cancelled = cancel();
        return LifeChange::Background;
    }
    return LifeChange::Foreground;
}

}  // namespace web
