#pragma once
// Shows frames of the engine's software renderer in an SDL window surface.
// It keeps the last frame and what its still parts drew (eng::LayeredFrame):
// each new one redraws, and sends to the window, only what changed.
#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/damage.h"
#include "engine/layered_frame.h"
#include "surface_copy.h"

namespace desktop {

class SoftwarePresenter {
public:
    // Takes the window's surface. False with `error` set when it has none.
    bool attach(SDL_Window* window, std::string& error);
    // Brings the frame to `list` at the window surface's size (a window
    // whose size changed is redrawn whole; one without a surface keeps its
    // frame); returns whether the frame changed.
    bool render(const eng::RenderList& list, float scale);
    // Copies what the last render() changed (all of the frame when
    // `windowLost`) into the window surface and has the window show it.
    void send(bool windowLost);
    // The frame shown last, top row first.
    const eng::Image& frame() const { return frame_.image(); }
    int width() const { return frame_.image().width; }
    int height() const { return frame_.image().height; }
    // Areas the last render() changed.
    int changedAreas() const { return changed_ ? int(changed_->size()) : 0; }
    // Pixels sent to the window by the last send().
    long redrawnPixels() const { return redrawn_; }

private:
    SDL_Window* window_ = nullptr;
    eng::LayeredFrame frame_;
    const std::vector<eng::PixelRect>* changed_ = nullptr;  // by the last render()
    std::vector<SDL_Rect> rects_;
    long redrawn_ = 0;
    // The surface's byte order when it is one we copy into ourselves.
    uint32_t orderFormat_ = SDL_PIXELFORMAT_UNKNOWN;
    std::optional<ByteOrder> order_;
};

}  // namespace desktop
