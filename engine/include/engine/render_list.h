#pragma once
// What a renderer produces from the scene: an ordered list of textured quads
// that a back end (software rasterizer, GL) draws in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace eng {

// How a texture's pixels are laid out, row 0 at the top.
enum class PixelFormat : uint8_t {
    Rgba8,  // R, G, B, A bytes, premultiplied (colour already multiplied by alpha)
    A8,     // one coverage byte: white at that alpha, i.e. the texel (a, a, a, a)
};
constexpr int bytesPerTexel(PixelFormat f) { return f == PixelFormat::A8 ? 1 : 4; }

// Pixels shared by every sprite, glyph and frame cut from them: RGBA8
// premultiplied, or A8 for what is only coverage (glyph pages).
//
// A texture is either made from pixels in memory, which it keeps, or from an
// image asset, whose size is known at once but whose pixels are decoded when
// something first asks for them. A renderer that keeps its own copy (a GPU
// texture) releases the decoded pixels again; asking once more decodes anew.
// Decoding may run on a loading thread while the main thread draws: the
// pixels are guarded, and only the main thread releases them.
//
// Two sizes: the logical one (width(), height()), which frames, sprites and
// every size on screen are computed from, and the stored one, the pixels
// actually kept. A picture drawn smaller than it was made is kept at the
// density it is drawn at (stored texels per logical texel, at most 1);
// renderers sample the stored pixels with the same 0..1 coordinates, so
// nothing that draws needs to know.
class Texture : public Ref {
public:
    // Decodes the pixels at the stored size asked for; empty on failure (the
    // source reports it).
    using Source = std::function<std::vector<uint8_t>(int storedWidth, int storedHeight)>;

    // Made in memory and kept as given: stored size = logical size.
    Texture(std::string name, int width, int height, std::vector<uint8_t> pixels,
            PixelFormat format = PixelFormat::Rgba8);
    // Made in memory already stored smaller than its logical size.
    Texture(std::string name, int width, int height, int storedWidth, int storedHeight, std::vector<uint8_t> pixels,
            PixelFormat format = PixelFormat::Rgba8);
    // Decoded pictures are RGBA8.
    Texture(std::string name, int width, int height, Source source);
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    // The size of pixels(): what the next decode makes when none is in memory.
    int storedWidth() const;
    int storedHeight() const;
    // Bytes the pixels take when all there.
    size_t byteSize() const {
        return size_t(storedWidth_ > 0 ? storedWidth_ : 0) * size_t(storedHeight_ > 0 ? storedHeight_ : 0) *
               size_t(bytesPerTexel(format_));
    }
    // Row 0 is the top. Decodes on first use; empty when decoding failed
    // (then it is not tried again).
    const std::vector<uint8_t>& pixels() const;
    // Whether the pixels are in memory now (nothing is decoded to tell).
    bool resident() const;
    // Whether releasePixels() can drop them: they can be decoded again.
    bool reloadable() const { return static_cast<bool>(source_); }
    // Drops the decoded pixels of a reloadable texture; the others keep theirs.
    void releasePixels();
    // For a back end that keeps its own copy on another thread: the pixels,
    // moved out of a reloadable texture (releasePixels() without a copy),
    // copied from one that keeps them. Main thread, as releasePixels().
    std::vector<uint8_t> takePixels();
    // Keeps a reloadable texture's pixels at this density (clamped to
    // 1/64..1) from now on: pixels decoded at another one go, and the next
    // decode makes the new stored size. Returns whether the stored size
    // changed. Main thread, with no decode running; in-memory textures keep
    // theirs (false).
    bool setDensity(float density);
    float density() const { return density_; }
    // Raising the density of a picture already shown, without a pause: the
    // denser pixels are decoded beside the ones in use (on a loading
    // thread; nothing else waits), then the main thread swaps them in, which
    // is setDensity without the decode. adoptDenser() returns whether there
    // was a copy to swap in; the pixels it replaces go to `replaced` when
    // given (to be freed off this thread), else they are freed here.
    void decodeDenser(float density) const;
    bool adoptDenser(std::vector<uint8_t>* replaced = nullptr);
    // Whether pixels were ever decoded (or given): a first decode can go
    // straight to any density.
    bool decodedBefore() const;
    uint64_t id() const { return id_; }  // unique per texture, for back-end caches

    // Pixels changed in place (a glyph page that gained glyphs): the rows
    // from `top` to `bottom` (exclusive) are new. A back end that keeps a
    // copy compares version() with its own and updates those rows.
    std::vector<uint8_t>& editPixels() { return pixels_; }
    void markChanged(int top, int bottom);
    uint64_t version() const { return version_; }
    // Rows changed since `version` (all rows when too old to tell).
    std::pair<int, int> changedRowsSince(uint64_t version) const;

private:
    std::string name_;
    int width_, height_;
    int storedWidth_, storedHeight_;
    float density_ = 1;
    PixelFormat format_ = PixelFormat::Rgba8;
    Source source_;
    mutable std::mutex mutex_;
    mutable std::vector<uint8_t> pixels_;
    mutable bool failed_ = false;
    mutable bool decodedBefore_ = false;
    mutable std::vector<uint8_t> denser_;
    mutable int denserWidth_ = 0, denserHeight_ = 0;
    mutable float denserDensity_ = 0;
    uint64_t id_;
    uint64_t version_ = 0;
    uint64_t changedFromVersion_ = 0;  // the latest change took this version to the next
    int changedTop_ = 0, changedBottom_ = 0;
};

// The stored length of a side of `logical` texels at `density`: rounded,
// at least 1, at most the logical length.
int storedSide(int logical, float density);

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
    // Keeps textures alive while the list exists: each texture at least
    // once, not once per quad.
    std::vector<RefPtr<Texture>> keepAlive;
    void add(const Quad& q) { quads.push_back(q); }
    // Keeps `t` alive (null: nothing); runs of quads from one texture hold it once.
    void keep(Texture* t) {
        if (t && (keepAlive.empty() || keepAlive.back().get() != t)) keepAlive.emplace_back(t);
    }
    void clear() { quads.clear(); keepAlive.clear(); }
};

class Node;
// Walks the visible tree from `root` in drawing order (children with negative z,
// the node, then the others) and collects the quads.
void collectScene(Node* root, RenderList& out);

}  // namespace eng
