/*
 * Builds flat and textured quads from a local rectangle and a transform, and appends them to a
 * render list. Frame quads turn their frame and flips into texture coordinates and go on through
 * addTextureQuad(). Corners and texture coordinates share one index order, which must stay
 * matched.
 */
#include "engine/quads.h"

#include "engine/sprite_frame_cache.h"

namespace eng {

Color4 quadColor(Color3 tint, uint8_t opacity, uint8_t alpha) {
    // Adding 127 rounds to nearest: 100 * 130 / 255 is 50.98 and gives 51. The tint is left
    // unmultiplied.
    return {tint.r, tint.g, tint.b, uint8_t((unsigned(opacity) * alpha + 127) / 255)};
}

namespace {
void setCorners(Quad& q, const Affine& world, Rect local) {
    q.corner[0] = world.apply({local.minX(), local.minY()});
    q.corner[1] = world.apply({local.maxX(), local.minY()});
    q.corner[2] = world.apply({local.maxX(), local.maxY()});
    q.corner[3] = world.apply({local.minX(), local.maxY()});
}
}  // namespace

void addColorQuad(RenderList& out, const Affine& world, Rect local, Color4 color, BlendMode blend) {
    Quad q;
    setCorners(q, world, local);
    q.color = color;
    q.blend = blend;
    out.add(q);
}

void addTextureQuad(RenderList& out, const Affine& world, Rect local, Texture* texture, float u0, float v0,
                    float u1, float v1, Color4 color, BlendMode blend) {
    Quad q;
    setCorners(q, world, local);
    q.texture = texture;
    // The minY corners take v1, since y grows upwards here while texture rows run down.
    q.uv[0] = {u0, v1};
    q.uv[1] = {u1, v1};
    q.uv[2] = {u1, v0};
    q.uv[3] = {u0, v0};
    q.color = color;
    q.blend = blend;
    out.add(q);
    if (texture) out.keepAlive.emplace_back(texture);
}

void addFrameQuad(RenderList& out, const Affine& world, Rect local, const SpriteFrame& frame, Color4 color,
                  BlendMode blend, bool flipX, bool flipY) {
    float u0 = frame.u0(), v0 = frame.v0(), u1 = frame.u1(), v1 = frame.v1();
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    addTextureQuad(out, world, local, frame.texture(), u0, v0, u1, v1, color, blend);
}

}  // namespace eng
