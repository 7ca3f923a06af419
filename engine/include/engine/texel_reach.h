#pragma once
// Where on screen a quad's texels can show, as the software renderer draws
// it: the box of pixels outside of which it changes nothing.
//
// A pixel reads the texels around its texture position (bilinear: the two
// a side whose centres surround it; nearest: the one under it), positions
// past the texture's edge reading the edge texel. A pixel whose texels are
// all zero changes nothing in either blend mode, so leaving it out of the
// clip leaves the drawing as it was; and drawing clipped gives the whole
// drawing's pixels.
#include "engine/geometry.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/texel_coverage.h"

namespace eng {

// Pixels x0..x1, y0..y1, bounds included, row 0 at the top; may reach past
// the image.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    constexpr bool operator==(const PixelBox&) const = default;
};

// The texels of a `width` x `height` texture a quad with these texture
// coordinates can read, with a margin for rounding.
TexelBox texelsRead(const Vec2 uv[4], int width, int height, Sampling sampling);

// What a quad can change on screen.
struct Reach {
    enum Kind { Nothing, Within, Anywhere } kind = Anywhere;
    PixelBox box;  // for Within: no pixel outside it changes
};
// The reach of a quad at `screen` (its corners in the image's pixels, x to
// the right, y down) with texture coordinates `uv` over a `width` x `height` texture
// whose texels outside `nonZero` are all zero. Turned quads get the box of
// what they show; a margin covers the rasterizer's rounding.
Reach reachOf(const Vec2 screen[4], const Vec2 uv[4], int width, int height, Sampling sampling, TexelBox nonZero);
// The same for a quad as drawn with `options` into an image `height` rows
// high, its texture's texels looked up in `cache` (a quad without texture
// reaches anywhere it covers: Anywhere).
Reach reachOf(const Quad& q, const RasterOptions& options, int height, TexelCoverageCache& cache);

}  // namespace eng
