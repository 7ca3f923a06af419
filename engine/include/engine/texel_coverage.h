#pragma once
// Where a texture's texels are transparent, in coarse cells, so a renderer
// can leave out the parts of a quad that can only show nothing.
//
// A cell is looked at the first time a question reaches it, so a big atlas
// of which a screen draws a few sprites costs only those sprites' texels.
// A texture's cells are kept by its id, which no other texture ever gets,
// with its version and stored size: a page changed in place has the cells
// of its changed rows looked at again, a new density all of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render_list.h"

namespace eng {

// Texels x0..x1, y0..y1 of a texture's stored pixels, bounds included.
struct TexelBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool empty() const { return x0 > x1 || y0 > y1; }
    constexpr bool operator==(const TexelBox&) const = default;
};

class TexelCoverage {
public:
    static constexpr int kCell = 8;  // texels a side

    // For `texture` as it is now; nothing is looked at yet.
    explicit TexelCoverage(const Texture& texture);

    // The smallest box of whole cells, cut to `window`, holding every texel
    // of `window` that is not all zero bytes (transparent and dark: it
    // changes nothing in either blend mode); empty when there is none.
    TexelBox nonZeroWithin(const Texture& texture, TexelBox window);

    // Brings the cells up to the texture's version: the changed rows are
    // looked at again when it can tell which, all of them otherwise.
    void follow(const Texture& texture);
    uint64_t version() const { return version_; }
    size_t bytes() const { return cells_.size(); }

private:
    enum : uint8_t { kKnown = 1, kAnyTexel = 2 };
    uint8_t cellAt(const Texture& texture, int cx, int cy) {
        const uint8_t cell = cells_[size_t(cy) * size_t(cellsX_) + size_t(cx)];
        return cell & kKnown ? cell : classify(texture, cx, cy);
    }
    uint8_t classify(const Texture& texture, int cx, int cy);  // looks at the cell's texels
    void forgetRows(int top, int bottom);

    int width_ = 0, height_ = 0, cellsX_ = 0, cellsY_ = 0;
    PixelFormat format_ = PixelFormat::Rgba8;
    uint64_t version_ = 0;
    std::vector<uint8_t> cells_;  // kKnown | kAnyTexel, row by row
    // The last few nonZeroWithin() answers: the sprites of a frame ask the
    // same each frame, particles the same for every quad.
    static constexpr int kAnswers = 8;
    struct Answer { TexelBox window, found; };
    Answer answers_[kAnswers];
    int answered_ = 0, nextAnswer_ = 0;
};

// The coverage of the textures a renderer draws, built when first asked
// for. At most kEntries textures are kept, the least recently asked for
// going first, so a texture freed leaves nothing behind for long and
// nothing grows with play time.
class TexelCoverageCache {
public:
    static constexpr size_t kEntries = 64;

    // The coverage of `texture`'s stored pixels as they are now, or null
    // when its pixels do not cover its stored size.
    TexelCoverage* of(const Texture& texture);
    size_t size() const { return entries_.size(); }
    size_t bytes() const;

private:
    struct Entry {
        uint64_t id = 0;
        int storedWidth = 0, storedHeight = 0;
        uint64_t used = 0;
        TexelCoverage coverage;
    };
    std::vector<Entry> entries_;
    std::vector<uint64_t> ids_;  // entries_' texture ids, side by side for the search
    uint64_t clock_ = 0;
    size_t last_ = 0;  // index of the entry asked for last
};

}  // namespace eng
