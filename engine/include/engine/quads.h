#pragma once
// Helpers for nodes that emit quads: a rectangle in the node's local space
// pushed through its world transform. Inline: a busy frame makes about a
// thousand of them.
#include "engine/geometry.h"
#include "engine/render_list.h"
#include "engine/sprite_frame_cache.h"

namespace eng {

// Colour with opacity folded into alpha: tint rgb, alpha = opacity * alpha / 255.
inline Color4 quadColor(Color3 tint, uint8_t opacity, uint8_t alpha = 255) {
    return {tint.r, tint.g, tint.b, uint8_t((unsigned(opacity) * alpha + 127) / 255)};
}

// The corners of `local` pushed through `world`, in the quad's order.
inline void setCorners(Quad& q, const Affine& world, Rect local) {
    q.corner[0] = world.apply({local.minX(), local.minY()});
    q.corner[1] = world.apply({local.maxX(), local.minY()});
    q.corner[2] = world.apply({local.maxX(), local.maxY()});
    q.corner[3] = world.apply({local.minX(), local.maxY()});
}

// Texture coordinates u0,v0 (top left) to u1,v1 (bottom right) in the quad's order.
inline void setTextureCoordinates(Quad& q, float u0, float v0, float u1, float v1) {
    q.uv[0] = {u0, v1};
    q.uv[1] = {u1, v1};
    q.uv[2] = {u1, v0};
    q.uv[3] = {u0, v0};
}

// A flat-colour quad (texture null) over `local`.
inline void addColorQuad(RenderList& out, const Affine& world, Rect local, Color4 color,
                         BlendMode blend = BlendMode::Normal) {
    Quad& q = out.quads.emplace_back();
    setCorners(q, world, local);
    q.color = color;
    q.blend = blend;
}

// A textured quad over `local`, sampling texture coordinates u0,v0 (top left)
// to u1,v1 (bottom right); the texture is kept alive by the list.
inline void addTextureQuad(RenderList& out, const Affine& world, Rect local, Texture* texture, float u0, float v0,
                           float u1, float v1, Color4 color, BlendMode blend = BlendMode::Normal) {
    Quad& q = out.quads.emplace_back();
    setCorners(q, world, local);
    q.texture = texture;
    setTextureCoordinates(q, u0, v0, u1, v1);
    q.color = color;
    q.blend = blend;
    out.keep(texture);
}

// A frame stretched over `local`; flips mirror the texture coordinates.
inline void addFrameQuad(RenderList& out, const Affine& world, Rect local, const SpriteFrame& frame, Color4 color,
                         BlendMode blend = BlendMode::Normal, bool flipX = false, bool flipY = false) {
    float u0 = frame.u0(), v0 = frame.v0(), u1 = frame.u1(), v1 = frame.v1();
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    addTextureQuad(out, world, local, frame.texture(), u0, v0, u1, v1, color, blend);
}

}  // namespace eng
