#pragma once
// Shows frames of the engine's software renderer in an SDL window surface.
// It keeps the last frame: each new one redraws and sends to the window only
// the areas where the draw list changed.
#include <SDL.h>

#include <string>
#include <vector>

#include "engine/damage.h"
#include "engine/software_renderer.h"

namespace desktop {

class SoftwarePresenter {
public:
    // Takes the window's surface. False with `error` set when it has none.
    bool attach(SDL_Window* window, std::string& error);
    // Redraws `areas` of the frame from `list` and shows them. A window whose
    // size changed is redrawn whole.
    void draw(const eng::RenderList& list, float scale, std::vector<eng::PixelRect> areas);
    // The frame shown last, top row first.
    const eng::Image& frame() const { return frame_; }
    int width() const { return frame_.width; }
    int height() const { return frame_.height; }
    // Pixels redrawn by the last draw().
    long redrawnPixels() const { return redrawn_; }

private:
    SDL_Window* window_ = nullptr;
    eng::Image frame_;
    eng::SoftwareRenderer renderer_;
    std::vector<SDL_Rect> rects_;
    long redrawn_ = 0;
};

}  // namespace desktop
