#pragma once
// What changed between two frames: the pixel areas where two draw lists
// differ, so a back end that keeps its last frame redraws only those.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render_list.h"

namespace eng {

// Pixels x..x+w, y..y+h of the target, row 0 at the top.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    long area() const { return empty() ? 0 : long(w) * long(h); }
    constexpr bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding both.
PixelRect unite(const PixelRect& a, const PixelRect& b);
// The pixels of a width x height target a quad can touch when drawn at
// `scale` pixels per design point (design origin at the bottom left).
PixelRect quadBounds(const Quad& q, int width, int height, float scale);
// Same texture, corners, texture coordinates, colour and blend.
bool sameQuad(const Quad& a, const Quad& b);

// The versions (Texture::version()) of the textures a list draws, kept with
// the frame on screen: a texture changed in place since (a glyph page that
// gained glyphs) dirties every quad cut from it.
using TextureVersions = std::unordered_map<uint64_t, uint64_t>;
TextureVersions textureVersions(const RenderList& list);

// The areas to redraw so that a target showing `before` (its textures then
// at `beforeVersions`) shows `now`: empty when both lists draw the same. A quad that moved, changed, appeared or
// went away dirties where it was and where it is; quads beneath or above
// inside those areas are redrawn with them by the caller. At most a few
// rectangles, merged where they touch, so redrawing stays cheap to set up.
std::vector<PixelRect> changedAreas(const RenderList& before, const TextureVersions& beforeVersions,
                                    const RenderList& now, int width, int height, float scale);

}  // namespace eng
