// Quads drawn only where their texels can show: drawn clipped to their
// reach, sprites with transparent margins give the plain rasterizer's bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/quads.h"
#include "engine/software_renderer.h"
#include "engine/texel_coverage.h"
#include "engine/texel_reach.h"
#include "gfx_test_support.h"
#include "reference_raster.h"

namespace {

using namespace eng;

using gfxtest::Lcg;

// A w x h texture, zero outside the texels `ink` (its margins), inside it
// opaque, partly covered, and lit without coverage, mixed.
RefPtr<Texture> inked(const std::string& name, int w, int h, TexelBox ink, Lcg& rng, PixelFormat format) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool in = x >= ink.x0 && x <= ink.x1 && y >= ink.y0 && y <= ink.y1;
            const int kind = in ? rng.in(0, 4) : 0;
            const uint8_t a = kind == 1 ? 255 : kind == 2 ? uint8_t(rng.in(1, 254)) : 0;
            if (format == PixelFormat::A8) {
                px.push_back(kind == 3 ? 200 : a);
                continue;
            }
            uint8_t r = uint8_t(rng.in(0, a)), g = uint8_t(rng.in(0, a)), b = uint8_t(rng.in(0, a));
            if (kind == 3) r = 90, g = 0, b = 40;  // light with no coverage
            px.insert(px.end(), {r, g, b, a});
        }
    return makeRef<Texture>(name, w, h, px, format);
}

void expectSameImage(const Image& a, const Image& b) {
    ASSERT_EQ(a.width, b.width);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) ASSERT_EQ(a.at(x, y), b.at(x, y)) << "pixel " << x << "," << y;
}

// Sprites with transparent margins drawn through the reach clip against the
// plain rasterizer, which draws every pixel of every quad: upright, turned,
// magnified, minified, flipped, atlas cells at the atlas's edges (where
// positions clamp) and inside it (where bilinear reads the neighbour's
// texels), coverage-only pages; both samplings and blends, whole and clipped.
TEST(TexelReach, SpritesWithTransparentMarginsDrawAsWhole) {
    constexpr int kW = 120, kH = 90;
    Lcg rng{2024};
    // Ink in whole cells of the coverage map (so its margins are exactly
    // the zero texels), ink touching the texture's edges, ink not lined up
    // with the cells, and an atlas of 4 x 2 cells of 32 x 32 where odd
    // cells' ink meets their cell's edges, so bilinear reads it from the
    // neighbours.
    constexpr int kC = TexelCoverage::kCell;
    std::vector<RefPtr<Texture>> textures = {
        inked("margins", 37, 29, {kC, kC, 3 * kC - 1, 2 * kC - 1}, rng, PixelFormat::Rgba8),
        inked("edge ink", 20, 24, {0, kC, kC - 1, 23}, rng, PixelFormat::Rgba8),
        inked("a8 margins", 31, 17, {kC, 0, 3 * kC - 1, kC - 1}, rng, PixelFormat::A8),
        inked("unaligned", 37, 29, {9, 7, 25, 20}, rng, PixelFormat::Rgba8),
        inked("one texel", 9, 9, {4, 4, 4, 4}, rng, PixelFormat::Rgba8),
        // Big enough to be cut when drawn a third of its size.
        inked("big", 160, 120, {5 * kC, 4 * kC, 15 * kC - 1, 11 * kC - 1}, rng, PixelFormat::Rgba8),
    };
    {
        std::vector<uint8_t> px(128 * 64 * 4, 0);
        for (int cell = 0; cell < 8; ++cell) {
            const int cx = (cell % 4) * 32, cy = (cell / 4) * 32;
            const bool odd = cell % 2 == 1;
            for (int y = cy + kC; y < cy + (odd ? 32 : 3 * kC); ++y)
                for (int x = cx + (odd ? 0 : kC); x < cx + (odd ? 32 : 3 * kC); ++x) {
                    uint8_t* p = &px[(size_t(y) * 128 + size_t(x)) * 4];
                    p[3] = uint8_t(rng.in(0, 2) ? 255 : rng.in(1, 254));
                    p[0] = uint8_t(rng.in(0, p[3])), p[1] = uint8_t(rng.in(0, p[3])), p[2] = uint8_t(rng.in(0, p[3]));
                }
        }
        textures.push_back(makeRef<Texture>("atlas", 128, 64, px));
    }
    const Color4 colors[] = {{255, 255, 255, 255}, {255, 230, 150, 215}, {0, 246, 255, 255}, {255, 255, 255, 40}};
    for (int scene = 0; scene < 400; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        RenderList list;
        for (int n = rng.in(1, 5); n > 0; --n) {
            const size_t which = size_t(rng.in(0, int(textures.size()) - 1));
            Texture* tex = textures[which].get();
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (tex->name() == "atlas") {
                const int cell = rng.in(0, 7);
                u0 = float(cell % 4) / 4, v0 = float(cell / 4) / 2, u1 = u0 + 0.25f, v1 = v0 + 0.5f;
            } else if (rng.in(0, 3) == 0) {
                u0 = rng.real(-0.2f, 0.5f), v0 = rng.real(-0.2f, 0.5f);
                u1 = u0 + rng.real(0.1f, 0.9f), v1 = v0 + rng.real(0.1f, 0.9f);
            }
            if (rng.in(0, 4) == 0) std::swap(u0, u1);
            if (rng.in(0, 5) == 0) std::swap(v0, v1);
            // Minified down to a third, magnified up to 10x: a glow is drawn
            // at 4x, where a texel is more than the margins for rounding.
            const float zoom = rng.in(0, 2) == 0 ? rng.real(0.3f, 1) : rng.real(1, 10);
            const float w = float(tex->width()) * (u1 > u0 ? u1 - u0 : u0 - u1) * zoom;
            const float h = float(tex->height()) * (v1 > v0 ? v1 - v0 : v0 - v1) * zoom;
            const float angle = rng.in(0, 2) == 0 ? rng.real(0, 6.3f) : float(rng.in(0, 3)) * 1.5707964f;
            const float c = std::cos(angle), s = std::sin(angle);
            const Affine world{c, s, -s, c, rng.real(-10, kW + 10), rng.real(-10, kH + 10)};
            const BlendMode blend = rng.in(0, 1) ? BlendMode::Additive : BlendMode::Normal;
            addTextureQuad(list, world, Rect{{-w / 2, -h / 2}, {w, h}}, tex, u0, v0, u1, v1, colors[rng.in(0, 3)],
                           blend);
        }
        RasterOptions opt;
        opt.sampling = rng.in(0, 3) == 0 ? Sampling::Nearest : Sampling::Bilinear;
        if (rng.in(0, 3) == 0) opt.clip = {rng.in(-5, kW - 1), rng.in(-5, kH - 1), rng.in(0, kW), rng.in(0, kH)};
        const Color4 clear{uint8_t(rng.in(0, 255)), uint8_t(rng.in(0, 255)), uint8_t(rng.in(0, 255)), 255};
        Image plain(kW, kH, clear);
        reference::draw(list, plain, opt);
        for (auto vectors : {SoftwareRenderer::Vectors::Widest, SoftwareRenderer::Vectors::Portable}) {
            Image fast(kW, kH, clear);
            SoftwareRenderer(vectors).draw(list, fast, opt);
            expectSameImage(fast, plain);
        }
    }
}

// The reach itself: tight around what shows, nothing for a quad that can
// show nothing, anywhere when the ink meets every edge.
TEST(TexelReach, BoxAroundTheTexelsThatShow) {
    Lcg rng{7};
    // 32 x 32 with ink in texels 8..15 across, 16..23 down (one cell).
    const RefPtr<Texture> tex = inked("ink", 32, 32, {8, 16, 15, 23}, rng, PixelFormat::Rgba8);
    TexelCoverageCache cache;
    RasterOptions opt;
    auto sprite = [&](float x, float y, float size, float u0, float v0, float u1, float v1) {
        RenderList list;
        addTextureQuad(list, Affine{1, 0, 0, 1, x, y}, Rect{{0, 0}, {size, size}}, tex.get(), u0, v0, u1, v1,
                       {255, 255, 255, 255});
        return list.quads[0];
    };
    // Drawn 1:1 with its top left at pixel (100, 100) of a 400-row image:
    // the ink at pixels 108..115 x 116..123, one texel more each way for
    // bilinear reach, and the margins for rounding.
    const Reach upright = reachOf(sprite(100, 268, 32, 0, 0, 1, 1), opt, 400, cache);
    ASSERT_EQ(upright.kind, Reach::Within);
    EXPECT_LE(upright.box.x0, 107);
    EXPECT_LE(upright.box.y0, 115);
    EXPECT_GE(upright.box.x1, 116);
    EXPECT_GE(upright.box.y1, 124);
    EXPECT_GE(upright.box.x0, 104);
    EXPECT_GE(upright.box.y0, 112);
    EXPECT_LE(upright.box.x1, 119);
    EXPECT_LE(upright.box.y1, 127);
    // Magnified 4x: the box grows with it.
    const Reach big = reachOf(sprite(0, 0, 128, 0, 0, 1, 1), opt, 400, cache);
    ASSERT_EQ(big.kind, Reach::Within);
    EXPECT_LE(big.box.x1 - big.box.x0, 4 * 10 + 6);
    // The quad shows the top rows only, where everything is zero.
    EXPECT_EQ(reachOf(sprite(0, 0, 32, 0, 0, 1, 0.25f), opt, 400, cache).kind, Reach::Nothing);
    // Ink meeting every edge: no cut at all.
    const RefPtr<Texture> full = inked("full", 16, 16, {0, 0, 15, 15}, rng, PixelFormat::Rgba8);
    RenderList list;
    addTextureQuad(list, Affine{1, 0, 0, 1, 0, 0}, Rect{{0, 0}, {16, 16}}, full.get(), 0, 0, 1, 1,
                   {255, 255, 255, 255});
    EXPECT_EQ(reachOf(list.quads[0], opt, 400, cache).kind, Reach::Anywhere);
}

// A glyph page changed in place, a texture freed and another made where it
// was: the cells follow the pixels, and the cache stays bounded.
TEST(TexelCoverage, FollowsPixelsAndStaysBounded) {
    std::vector<uint8_t> blank(64 * 64, 0);
    const RefPtr<Texture> page = makeRef<Texture>("page", 64, 64, blank, PixelFormat::A8);
    TexelCoverageCache cache;
    const TexelBox all{0, 0, 63, 63};
    EXPECT_TRUE(cache.of(*page)->nonZeroWithin(*page, all).empty());
    // A glyph lands at rows 40..43, columns 17..18.
    for (int y = 40; y < 44; ++y) page->editPixels()[size_t(y) * 64 + 17] = page->editPixels()[size_t(y) * 64 + 18] = 255;
    page->markChanged(40, 44);
    EXPECT_EQ(cache.of(*page)->nonZeroWithin(*page, all), (TexelBox{16, 40, 23, 47}));
    EXPECT_EQ(cache.of(*page)->nonZeroWithin(*page, {17, 0, 63, 41}), (TexelBox{17, 40, 23, 41}));

    // Freed and made again, likely at the same address: the new pixels count.
    auto fresh = makeRef<Texture>("sprite", 16, 16, std::vector<uint8_t>(16 * 16 * 4, 0));
    EXPECT_TRUE(cache.of(*fresh)->nonZeroWithin(*fresh, {0, 0, 15, 15}).empty());
    fresh = nullptr;
    fresh = makeRef<Texture>("sprite", 16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
    EXPECT_EQ(cache.of(*fresh)->nonZeroWithin(*fresh, {0, 0, 15, 15}), (TexelBox{0, 0, 15, 15}));

    // Many textures come and go; the cache keeps the latest few.
    for (int i = 0; i < 3 * int(TexelCoverageCache::kEntries); ++i) {
        const RefPtr<Texture> t = makeRef<Texture>("t", 8, 8, std::vector<uint8_t>(8 * 8 * 4, uint8_t(i)));
        EXPECT_EQ(cache.of(*t)->nonZeroWithin(*t, {0, 0, 7, 7}).empty(), i == 0);
    }
    EXPECT_LE(cache.size(), TexelCoverageCache::kEntries);
    // Pixels that do not cover the size: no coverage, as nothing is drawn.
    const RefPtr<Texture> torn = makeRef<Texture>("torn", 8, 8, std::vector<uint8_t>(10, 255));
    EXPECT_EQ(cache.of(*torn), nullptr);
}

}  // namespace
