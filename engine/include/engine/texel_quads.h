#pragma once
// Each texel of a small picture beside the three it is blended with in a
// bilinear sample, so that a turned quad's sample reads one 16-byte block
// instead of two pairs of texels and the edge fix-ups.
//
// Kept by texture id, with the stored size and version they were made
// from: a page changed in place or a new density makes them anew. Only
// small pictures (particles) are kept, and only a few, the least recently
// asked for going first, so nothing grows with play time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render_list.h"

namespace eng {

class TexelQuadCache {
public:
    static constexpr int kMaxTexels = 64 * 64;  // 64 KB of blocks at most
    static constexpr size_t kEntries = 8;

    // For an RGBA8 texture of at most kMaxTexels stored texels whose pixels
    // cover its stored size: four words a texel, row by row, the texel and
    // the ones right of it, below it and below right of it, the last column
    // and row standing in for the ones past them. Null for any other.
    const uint32_t* of(const Texture& texture);
    size_t bytes() const;

private:
    struct Entry {
        uint64_t id = 0, version = 0, used = 0;
        int storedWidth = 0, storedHeight = 0;
        std::vector<uint32_t> blocks;
    };
    std::vector<Entry> entries_;
    uint64_t clock_ = 0;
};

}  // namespace eng
