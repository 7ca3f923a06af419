#pragma once
// Shows frames of the engine's software renderer in an SDL window surface.
// It keeps the last frame and what its still parts drew (eng::LayeredFrame):
// each new one redraws, and sends to the window, only what changed.
#include <SDL.h>

#include <string>
#include <vector>

#include "engine/damage.h"
#include "engine/layered_frame.h"

namespace desktop {

class SoftwarePresenter {
public:
    // Takes the window's surface. False with `error` set when it has none.
    bool attach(SDL_Window* window, std::string& error);
    // Brings the frame to `list` and shows what changed; all of it when the
    // window lost what it showed (`windowLost`). A window whose size changed
    // is redrawn whole.
    void draw(const eng::RenderList& list, float scale, bool windowLost);
    // The frame shown last, top row first.
    const eng::Image& frame() const { return frame_.image(); }
    int width() const { return frame_.image().width; }
    int height() const { return frame_.image().height; }
    // Pixels sent to the window by the last draw().
    long redrawnPixels() const { return redrawn_; }

private:
    SDL_Window* window_ = nullptr;
    eng::LayeredFrame frame_;
    std::vector<SDL_Rect> rects_;
    long redrawn_ = 0;
};

}  // namespace desktop
