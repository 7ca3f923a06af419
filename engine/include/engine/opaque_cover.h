#pragma once
// Where a quad hides what was drawn before it: the pixels it leaves wholly
// its own and opaque, whatever they held. A kept frame leaves out, there,
// the quads under it and the clear fill.
//
// Only quads whose answer is cheap and sure count: normal blending at full
// opacity, drawn level (edges along the pixel axes, texture coordinates
// too), flat or with RGBA texels. Their hidden pixels are the ones whose
// centres lie inside the quad and whose texture position reads only
// texels of the largest opaque rectangle of the texels the quad shows,
// with a margin for the rasterizer's rounding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/damage.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"

namespace eng {

class OpaqueCover {
public:
    // The pixels of a width x height image that `q`, drawn with `options`,
    // leaves opaque and its own; empty when there are none or it cannot tell.
    PixelRect hidden(const Quad& q, const RasterOptions& options, int width, int height);

    // Texels x0..x1-1, y0..y1-1 of a texture's stored pixels.
    struct Texels {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        bool operator==(const Texels&) const = default;
    };
    // The largest rectangle of `window` whose texels all have alpha 255
    // (an RGBA texture with pixels for its stored size; in a window of
    // thousands of texels, to within a few texels a side), kept for the
    // next quad that shows the same texels.
    Texels opaqueWithin(const Texture& texture, Texels window);

    // What is left of `region` once `covers` are taken out: rectangles in
    // bands from the top, neighbouring bands that leave the same columns
    // joined into one.
    static void uncovered(const PixelRect& region, const std::vector<PixelRect>& covers, std::vector<PixelRect>& out);

private:
    // Windows of more texels than this are searched in cells of kCellTexels a side.
    static constexpr long kExactTexels = 64 * 64;
    static constexpr int kCellTexels = 4;
    Texels largestOpaque(const uint8_t* px, size_t stride, Texels window);
    struct Known {
        uint64_t texture = 0, version = 0;
        int storedWidth = 0, storedHeight = 0;
        Texels window, opaque;
        uint64_t used = 0;
    };
    // The answers asked for last: a frame shows the same sprite frames many
    // times over, and the next frame again. The one asked for least
    // recently goes first, so nothing grows with play time.
    static constexpr size_t kKnown = 64;
    std::vector<Known> known_;
    uint64_t clock_ = 0;
    size_t last_ = 0;  // the entry answered last
    std::vector<int> heights_, stack_;  // scratch for the search
};

}  // namespace eng
