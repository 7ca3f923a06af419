#pragma once
// What a renderer produces from the scene: an ordered list of textured quads
// that a back end (software rasterizer, GL) draws in order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace eng {

// Decoded RGBA8 pixels, shared by every sprite, glyph and frame cut from it.
class Texture : public Ref {
public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }  // row 0 is the top
    uint64_t id() const { return id_; }  // unique per texture, for back-end caches

private:
    std::string name_;
    int width_, height_;
    std::vector<uint8_t> pixels_;
    uint64_t id_;
};

enum class BlendMode { Normal, Additive };

struct Quad {
    const Texture* texture = nullptr;  // null: a flat-colour quad
    // Corners in design space: bottom-left, bottom-right, top-right, top-left.
    Vec2 corner[4];
    // Texture coordinates 0..1 (v = 0 at the top of the texture), same order.
    Vec2 uv[4];
    Color4 color;  // tint with displayed opacity in alpha
    BlendMode blend = BlendMode::Normal;
};

class RenderList {
public:
    std::vector<Quad> quads;
    // Keeps textures alive while the list exists.
    std::vector<RefPtr<Texture>> keepAlive;
    void add(const Quad& q) { quads.push_back(q); }
    void clear() { quads.clear(); keepAlive.clear(); }
};

class Node;
// Walks the visible tree from `root` in drawing order (children with negative z,
// the node, then the others) and collects the quads.
void collectScene(Node* root, RenderList& out);

}  // namespace eng
