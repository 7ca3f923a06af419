#pragma once
// Turns SDL's window, mouse and key events into what the game understands:
// the left mouse button is the one finger, Escape and the Back key are the
// phone's Back key, hiding the window is going to the background. Other keys
// are not phone keys and go nowhere. Pure translation: the caller queues the
// results into the engine, so this part runs without a window.
#include <optional>
#include <vector>

#include <SDL.h>

#include "engine/geometry.h"
#include "engine/input.h"

namespace desktop {

struct RoutedTouch {
    eng::TouchPhase phase;
    eng::Vec2 pixels;  // drawable pixels, origin top left
};

enum class LifeChange { None, Background, Foreground };

struct Routed {
    std::optional<RoutedTouch> touch;
    std::optional<eng::KeyCode> key;
    LifeChange life = LifeChange::None;
    bool quit = false;
    bool resized = false;  // the drawable size may have changed
};

// The phone key a desktop key stands for, if any.
std::optional<eng::KeyCode> phoneKeyFor(SDL_Keycode key);

class EventRouter {
public:
    // Drawable pixels per window coordinate (above 1 on high-density screens).
    void setPixelRatio(float x, float y) {
        ratioX_ = x;
        ratioY_ = y;
    }
    Routed route(const SDL_Event& e);

    bool fingerDown() const { return down_; }
    bool hidden() const { return hidden_; }

private:
    eng::Vec2 toPixels(int x, int y) const { return {x * ratioX_, y * ratioY_}; }
    std::optional<RoutedTouch> cancelFinger();

    float ratioX_ = 1, ratioY_ = 1;
    bool down_ = false;
    eng::Vec2 last_;
    bool hidden_ = false;
};

}  // namespace desktop
