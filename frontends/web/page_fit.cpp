/*
 * Maps between page coordinates and the game's pixel frame. chooseFrame picks the frame size,
 * fitFrame centres it on the page, backingStore sizes the canvas pixels, and the last two
 * functions convert points either way. Bad measurements give small fallback values, so no division
 * by zero follows.
 */
#include "page_fit.h"

#include <cmath>

namespace web {

namespace {

bool usable(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

PixelSize chooseFrame(double width, double height, double pixelRatio) {
    if (!usable(pixelRatio)) pixelRatio = 1;
    if (!usable(width) || !usable(height)) return {1, 1};
    // Only the width is limited: a wide page is narrowed to the design's proportions, a tall one
    // keeps its full height.
    width = std::min(width, height * kDesignWidth / kDesignHeight);
    return {std::max(1, static_cast<int>(std::lround(width * pixelRatio))),
            std::max(1, static_cast<int>(std::lround(height * pixelRatio)))};
}

PageRect fitFrame(PixelSize frame, double width, double height) {
    if (frame.width <= 0 || frame.height <= 0 || !usable(width) || !usable(height)) return {};
    // A 1080x1920 frame on a 1000x960 page scales by 0.5 to 540x960, at x = 230.
    const double scale = std::min(width / frame.width, height / frame.height);
    PageRect r;
    r.width = frame.width * scale;
    r.height = frame.height * scale;
    r.x = (width - r.width) / 2;
    r.y = (height - r.height) / 2;
    return r;
}

PixelSize backingStore(const PageRect& rect, double pixelRatio) {
    if (!usable(pixelRatio)) pixelRatio = 1;
    if (!usable(rect.width) || !usable(rect.height)) return {1, 1};
    double w = rect.width * pixelRatio, h = rect.height * pixelRatio;
    const double over = std::max(w, h) / kMaxCanvasSide;
    if (over > 1) {
        // Dividing both sides by the same factor keeps the proportions.
        w /= over;
        h /= over;
    }
    return {std::max(1, static_cast<int>(std::lround(w))), std::max(1, static_cast<int>(std::lround(h)))};
}

PagePoint pageToFrame(const PageRect& canvas, PixelSize frame, PagePoint page) {
    if (!usable(canvas.width) || !usable(canvas.height)) return {};
    return {(page.x - canvas.x) * frame.width / canvas.width, (page.y - canvas.y) * frame.height / canvas.height};
}

PagePoint frameToPage(const PageRect& canvas, PixelSize frame, PagePoint pixels) {
    if (frame.width <= 0 || frame.height <= 0) return {canvas.x, canvas.y};
    return {canvas.x + pixels.x * canvas.width / frame.width, canvas.y + pixels.y * canvas.height / frame.height};
}

}  // namespace web
