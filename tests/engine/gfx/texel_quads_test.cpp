// Small pictures' texels beside their bilinear neighbours: the blocks, the
// last column and row standing in past the edge, and the blocks following
// a page changed in place, a new density and the pictures asked for last.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render_list.h"
#include "engine/texel_quads.h"

namespace {

using namespace eng;

// Texel (x, y) of a w-wide picture is the word 0xA0000000 | base | y << 8 | x.
std::vector<uint8_t> numbered(int w, int h, uint32_t base) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = 0xA0000000u | base | uint32_t(y) << 8 | uint32_t(x);
            px.insert(px.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
        }
    return px;
}
uint32_t word(int x, int y, uint32_t base = 0) { return 0xA0000000u | base | uint32_t(y) << 8 | uint32_t(x); }

TEST(TexelQuads, EachTexelBesideItsNeighboursTheLastColumnAndRowRepeated) {
    const auto t = makeRef<Texture>("3x2", 3, 2, numbered(3, 2, 0));
    TexelQuadCache cache;
    const uint32_t* b = cache.of(*t);
    ASSERT_NE(b, nullptr);
    const std::vector<uint32_t> expected = {
        word(0, 0), word(1, 0), word(0, 1), word(1, 1),  // inside
        word(1, 0), word(2, 0), word(1, 1), word(2, 1),
        word(2, 0), word(2, 0), word(2, 1), word(2, 1),  // last column
        word(0, 1), word(1, 1), word(0, 1), word(1, 1),  // last row
        word(1, 1), word(2, 1), word(1, 1), word(2, 1),
        word(2, 1), word(2, 1), word(2, 1), word(2, 1),  // both
    };
    EXPECT_EQ(std::vector<uint32_t>(b, b + expected.size()), expected);
}

TEST(TexelQuads, OnlySmallPicturesOfColourTexels) {
    TexelQuadCache cache;
    const auto big = makeRef<Texture>("65x64", 65, 64, numbered(65, 64, 0));
    const auto edge = makeRef<Texture>("64x64", 64, 64, numbered(64, 64, 0));
    const auto coverage = makeRef<Texture>("a8", 4, 4, std::vector<uint8_t>(16, 9), PixelFormat::A8);
    const auto short_ = makeRef<Texture>("short", 4, 4, std::vector<uint8_t>(20, 9));  // pixels missing
    EXPECT_EQ(cache.of(*big), nullptr);
    EXPECT_NE(cache.of(*edge), nullptr);
    EXPECT_EQ(cache.of(*coverage), nullptr);
    EXPECT_EQ(cache.of(*short_), nullptr);
}

TEST(TexelQuads, FollowsPixelsChangedInPlaceAndANewDensity) {
    TexelQuadCache cache;
    const auto page = makeRef<Texture>("page", 2, 2, numbered(2, 2, 0));
    ASSERT_EQ(cache.of(*page)[0], word(0, 0));
    page->editPixels() = numbered(2, 2, 0x10000);
    page->markChanged(0, 2);
    EXPECT_EQ(cache.of(*page)[0], word(0, 0, 0x10000));
    EXPECT_EQ(cache.of(*page)[15], word(1, 1, 0x10000));

    // A picture decoded at the stored size asked for, its size in its texels.
    Texture picture("picture", 8, 8, [](int w, int h) { return numbered(w, h, uint32_t(w) << 16); });
    ASSERT_EQ(cache.of(picture)[4 * 63 + 3], word(7, 7, 8 << 16));
    ASSERT_TRUE(picture.setDensity(0.5f));
    const uint32_t* half = cache.of(picture);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half[4 * 15 + 3], word(3, 3, 4 << 16));
}

TEST(TexelQuads, KeepsTheLastFewAskedForAndMakesAnyOtherAnew) {
    TexelQuadCache cache;
    std::vector<RefPtr<Texture>> pictures;
    for (uint32_t i = 0; i < TexelQuadCache::kEntries + 4; ++i)
        pictures.push_back(makeRef<Texture>("p" + std::to_string(i), 16, 16, numbered(16, 16, i << 16)));
    const size_t bytesOfAll = [&] {
        for (auto& p : pictures) cache.of(*p);
        return cache.bytes();
    }();
    for (int round = 0; round < 3; ++round)
        for (auto& p : pictures) cache.of(*p);
    EXPECT_EQ(cache.bytes(), bytesOfAll);  // nothing grows with asking
    EXPECT_LE(cache.bytes(), TexelQuadCache::kEntries * (sizeof(uint32_t) * 16 * 16 * 4 + 256));
    // The first, long gone, comes back with its own texels.
    EXPECT_EQ(cache.of(*pictures[0])[4 * 17], word(1, 1, 0));
}

}  // namespace
