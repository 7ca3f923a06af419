#pragma once
// Helpers for nodes that emit quads: a rectangle in the node's local space
// pushed through its world transform.
#include "engine/geometry.h"
#include "engine/render_list.h"

namespace eng {

class SpriteFrame;

// Colour with opacity folded into alpha: tint rgb, alpha = opacity * alpha / 255.
Color4 quadColor(Color3 tint, uint8_t opacity, uint8_t alpha = 255);

// A flat-colour quad (texture null) over `local`.
void addColorQuad(RenderList& out, const Affine& world, Rect local, Color4 color,
                  BlendMode blend = BlendMode::Normal);
// A textured quad over `local`, sampling texture coordinates u0,v0 (top left)
// to u1,v1 (bottom right); the texture is kept alive by the list.
void addTextureQuad(RenderList& out, const Affine& world, Rect local, Texture* texture,
                    float u0, float v0, float u1, float v1, Color4 color,
                    BlendMode blend = BlendMode::Normal);
// A frame stretched over `local`; flips mirror the texture coordinates.
void addFrameQuad(RenderList& out, const Affine& world, Rect local, const SpriteFrame& frame,
                  Color4 color, BlendMode blend = BlendMode::Normal, bool flipX = false,
                  bool flipY = false);

}  // namespace eng
