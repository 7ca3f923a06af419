#pragma once
// Where the game sits on the page. At start the game's view takes the whole
// viewport, but never wider than the design (1536 x 2800) at its full
// height, so a landscape window gets a portrait column. Its pixel size then
// stays: when the viewport changes later (browser bars, rotation) the same
// frame is scaled to fit and centred, nothing cut off. Pure arithmetic on
// CSS pixels, so it runs without a browser.
#include <algorithm>

namespace web {

struct PageRect {
    double x = 0, y = 0, width = 0, height = 0;  // CSS pixels from the viewport's top left
};

struct PixelSize {
    int width = 0, height = 0;
};

struct PagePoint {
    double x = 0, y = 0;
};

// The design's shape: widest the view may be for its height.
constexpr double kDesignWidth = 1536, kDesignHeight = 2800;
// Backing stores wider or taller than this are drawn smaller and stretched.
constexpr int kMaxCanvasSide = 4096;

// The game's view in device pixels for a viewport of `width` x `height` CSS
// pixels at `pixelRatio` device pixels per CSS pixel; at least 1 x 1.
PixelSize chooseFrame(double width, double height, double pixelRatio);

// The frame's shape scaled to fit the viewport, centred.
PageRect fitFrame(PixelSize frame, double width, double height);

// Device pixels of the canvas's backing store for `rect` at `pixelRatio`,
// within kMaxCanvasSide, keeping the rect's shape.
PixelSize backingStore(const PageRect& rect, double pixelRatio);

// A page point to the frame's pixels (origin top left) and back.
PagePoint pageToFrame(const PageRect& canvas, PixelSize frame, PagePoint page);
PagePoint frameToPage(const PageRect& canvas, PixelSize frame, PagePoint pixels);

}  // namespace web
