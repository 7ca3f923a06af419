/*
 * Draws a render list into a kept frame and copies the changed areas to the window's surface.
 * render() comes first and leaves its list of areas in changed_; send() then reads that list. Both
 * ask SDL for the surface again each time, because a resize makes the old one invalid.
 */
#include "software_presenter.h"


namespace desktop {

namespace {
constexpr eng::Color4 kClear{0, 0, 0, 255};
}

bool SoftwarePresenter::attach(SDL_Window* window, std::string& error) {
    window_ = window;
    if (!SDL_GetWindowSurface(window_)) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SoftwarePresenter::render(const eng::RenderList& list, float scale) {
    // Cleared first, so that after a failed render() send() copies nothing.
    changed_ = nullptr;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    eng::RasterOptions options;
    options.scale = scale;
    // Holds the list's address, not a copy, so send() belongs before the next render().
    changed_ = &frame_.draw(list, surface->w, surface->h, options, kClear);
    return !changed_->empty();
}

void SoftwarePresenter::send(bool windowLost) {
    redrawn_ = 0;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !changed_) return;
    const eng::Image& frame = frame_.image();
    // A surface made anew (a new size) may come in another format.
    if (surface->format->format != orderFormat_) {
        orderFormat_ = surface->format->format;
        order_ = byteOrderOf(orderFormat_);
    }
    rects_.clear();
    if (windowLost) rects_.push_back({0, 0, frame.width, frame.height});
    else
        for (const eng::PixelRect& r : *changed_) rects_.push_back({r.x, r.y, r.w, r.h});
    // The frame's rows are packed, 1800 bytes at a width of 450, while the surface may pad its
    // own; that is why the two strides are kept apart.
    const size_t rowBytes = size_t(frame.width) * 4;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (const SDL_Rect& r : rects_) {
        auto* dst = static_cast<uint8_t*>(surface->pixels) + size_t(r.y) * size_t(surface->pitch) +
                    size_t(r.x) * surface->format->BytesPerPixel;
        // Our bytes are R, G, B, A in memory: SDL's RGBA32.
        const uint8_t* src = &frame.rgba[size_t(r.y) * rowBytes + size_t(r.x) * 4];
        // Formats without a known byte order go through SDL's general conversion.
        if (order_)
            copyInOrder(src, rowBytes, dst, size_t(surface->pitch), r.w, r.h, *order_);
        else
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGBA32, src, int(rowBytes), surface->format->format, dst,
                              surface->pitch);
        redrawn_ += long(r.w) * long(r.h);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Has to follow the unlocking, and an empty list needs no update.
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
}

}  // namespace desktop
