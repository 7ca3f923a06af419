/*
 * Builds, for each texel of an RGBA8 texture, a block of four texels: itself, its right neighbour,
 * the one below and the one diagonally below, so a reader finds all four side by side. Blocks are
 * kept per texture id, stored size and version, and a clock that advances with each accepted
 * lookup decides which entry gives way.
 */
#include "engine/texel_quads.h"

#include <algorithm>
#include <cstring>

namespace eng {

const uint32_t* TexelQuadCache::of(const Texture& texture) {
    const int w = texture.storedWidth(), h = texture.storedHeight();
    if (texture.format() != PixelFormat::Rgba8 || w <= 0 || h <= 0 || int64_t(w) * h > kMaxTexels) return nullptr;
    ++clock_;
    for (Entry& e : entries_)
        if (e.id == texture.id() && e.storedWidth == w && e.storedHeight == h && e.version == texture.version()) {
            e.used = clock_;
            return e.blocks.data();
        }
    const std::vector<uint8_t>& pixels = texture.pixels();
    // Checked before a slot is chosen, so a texture without enough pixels evicts nothing.
    if (pixels.size() < texture.byteSize()) return nullptr;
    Entry* slot = nullptr;
    for (Entry& e : entries_)
        if (e.id == texture.id()) slot = &e;  // its old size or version
    // A stale entry of the same texture is reused first, then a free slot; only a full cache gives
    // up its least recently used entry.
    if (!slot && entries_.size() < kEntries) slot = &entries_.emplace_back();
    if (!slot)
        slot = &*std::min_element(entries_.begin(), entries_.end(),
                                  [](const Entry& a, const Entry& b) { return a.used < b.used; });
    slot->id = texture.id(), slot->version = texture.version(), slot->used = clock_;
    slot->storedWidth = w, slot->storedHeight = h;
    slot->blocks.resize(size_t(w) * size_t(h) * 4);
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * 4, 4);
        return v;
    };
    uint32_t* out = slot->blocks.data();
    for (int y = 0; y < h; ++y) {
        // The last row and column repeat themselves: with h = 3, y = 2 gives below = 2.
        const int below = std::min(y + 1, h - 1);
        for (int x = 0; x < w; ++x, out += 4) {
            const int right = std::min(x + 1, w - 1);
            out[0] = at(x, y), out[1] = at(right, y), out[2] = at(x, below), out[3] = at(right, below);
        }
    }
    return slot->blocks.data();
}

size_t TexelQuadCache::bytes() const {
    size_t n = entries_.size() * sizeof(Entry);
    for (const Entry& e : entries_) n += e.blocks.capacity() * sizeof(uint32_t);
    return n;
}

}  // namespace eng
