#include "software_presenter.h"

#include <algorithm>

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

void SoftwarePresenter::draw(const eng::RenderList& list, float scale, std::vector<eng::PixelRect> areas) {
    redrawn_ = 0;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (surface->w != frame_.width || surface->h != frame_.height) {
        frame_ = eng::Image(surface->w, surface->h, kClear);
        areas.assign(1, eng::PixelRect{0, 0, surface->w, surface->h});
    }
    eng::RasterOptions options;
    options.scale = scale;
    rects_.clear();
    for (const eng::PixelRect& a : areas) {
        eng::PixelRect r = a;
        if (r.x < 0) r.w += r.x, r.x = 0;
        if (r.y < 0) r.h += r.y, r.y = 0;
        r.w = std::min(r.w, frame_.width - r.x);
        r.h = std::min(r.h, frame_.height - r.y);
        if (r.empty()) continue;
        const size_t rowBytes = size_t(frame_.width) * 4;
        for (int y = r.y; y < r.y + r.h; ++y) {
            uint8_t* p = &frame_.rgba[size_t(y) * rowBytes + size_t(r.x) * 4];
            for (int x = 0; x < r.w; ++x, p += 4) p[0] = kClear.r, p[1] = kClear.g, p[2] = kClear.b, p[3] = kClear.a;
        }
        options.clip = r;
        renderer_.draw(list, frame_, options);
        // Our bytes are R, G, B, A in memory: SDL's RGBA32.
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        auto* dst = static_cast<uint8_t*>(surface->pixels) + size_t(r.y) * size_t(surface->pitch) +
                    size_t(r.x) * surface->format->BytesPerPixel;
        SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGBA32, &frame_.rgba[size_t(r.y) * rowBytes + size_t(r.x) * 4],
                          int(rowBytes), surface->format->format, dst, surface->pitch);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        rects_.push_back({r.x, r.y, r.w, r.h});
        redrawn_ += r.area();
    }
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
}

}  // namespace desktop
