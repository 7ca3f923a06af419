/*
 * Each SDL event goes through one switch that fills a fresh Routed, so an event that means nothing
 * here returns it empty. What survives between events is whether the finger is down, its last
 * position and whether the window is hidden. Those let route() drop repeats and keep every touch
 * in order: one Began, then any Moved, then one Ended or Cancelled.
 */
#include "event_router.h"

namespace desktop {

std::optional<eng::KeyCode> phoneKeyFor(SDL_Keycode key) {
    if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return eng::KeyCode::Back;
    return std::nullopt;
}

// Clearing down_ makes this report at most once per touch: when leave and focus loss arrive
// together, the second gives nothing, and a later button release is ignored too. The position is
// the last one routed, as window events carry none.
std::optional<RoutedTouch> EventRouter::cancelFinger() {
    if (!down_) return std::nullopt;
    down_ = false;
    return RoutedTouch{eng::TouchPhase::Cancelled, last_};
}

Routed EventRouter::route(const SDL_Event& e) {
    Routed r;
    switch (e.type) {
    case SDL_QUIT:
        r.quit = true;
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !down_) {
            down_ = true;
            last_ = toPixels(e.button.x, e.button.y);
            r.touch = RoutedTouch{eng::TouchPhase::Began, last_};
        }
        break;
    case SDL_MOUSEMOTION:
        if (down_) {
            eng::Vec2 p = toPixels(e.motion.x, e.motion.y);
            // Compared in pixels after scaling, so a motion event that leaves the finger in place
            // queues no Moved.
            if (p.x != last_.x || p.y != last_.y) {
                last_ = p;
                r.touch = RoutedTouch{eng::TouchPhase::Moved, last_};
            }
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && down_) {
            down_ = false;
            last_ = toPixels(e.button.x, e.button.y);
            r.touch = RoutedTouch{eng::TouchPhase::Ended, last_};
        }
        break;
    case SDL_KEYUP:
        // Taken on release because a held key repeats its key-down events but is released once.
        r.key = phoneKeyFor(e.key.keysym.sym);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // The finger is off the glass: whatever it was doing is cancelled.
            // Focus loss does nothing else; only hiding is the background.
            r.touch = cancelFinger();
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED:
            r.touch = cancelFinger();
            // Hiding and minimizing can both be reported for one action; the flag lets only the
            // first become Background.
            if (!hidden_) {
                hidden_ = true;
                r.life = LifeChange::Background;
            }
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // A window shown for the first time was never hidden, so it reports a possible resize
            // but no Foreground.
            if (hidden_) {
                hidden_ = false;
                r.life = LifeChange::Foreground;
            }
            r.resized = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
            r.resized = true;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            r.quit = true;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return r;
}

}  // namespace desktop
