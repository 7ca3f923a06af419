#pragma once
// Turns the page's touch, mouse, key and visibility events into what the
// game understands: the first finger on the glass is the one touch (other
// fingers are ignored until it lifts), a cancelled touch cancels it, the
// left mouse button works the same while no finger is down, Escape is the
// phone's Back key, the page hidden or shown is the background or the
// foreground. Pure translation on plain values, so it runs without a
// browser; the caller queues the results into the engine.
#include <optional>
#include <string_view>
#include <vector>

#include "engine/input.h"
#include "page_fit.h"

namespace web {

enum class TouchKind { Start, Move, End, Cancel };
enum class MouseKind { Down, Move, Up };

// One finger of a touch event that changed in it.
struct Finger {
    long id = 0;
    PagePoint page;
};

struct RoutedTouch {
    eng::TouchPhase phase;
    PagePoint page;
};

enum class LifeChange { None, Background, Foreground };

// The phone key a browser key (KeyboardEvent.key) stands for, if any.
std::optional<eng::KeyCode> phoneKeyFor(std::string_view key);

class PointerRouter {
public:
    // A touch event with the fingers it changed, in the event's order.
    std::optional<RoutedTouch> touch(TouchKind kind, const std::vector<Finger>& changed);
    // A mouse event of `button` (0 is the main button).
    std::optional<RoutedTouch> mouse(MouseKind kind, int button, PagePoint page);
    // The page was hidden (true) or shown (false). Hiding cancels the touch.
    LifeChange visibility(bool hidden, std::optional<RoutedTouch>& cancelled);
    // The window lost focus: whatever the finger was doing is cancelled.
    std::optional<RoutedTouch> blur() { return cancel(); }

    bool down() const { return source_ != Source::None; }
    bool hidden() const { return hidden_; }

private:
    enum class Source { None, Finger, Mouse };
    std::optional<RoutedTouch> cancel();

    Source source_ = Source::None;
    long finger_ = 0;
    PagePoint last_;
    bool hidden_ = false;
};

}  // namespace web
