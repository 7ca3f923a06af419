// What a quad hides must be pixels it draws opaque whatever lay under them,
// or a kept frame that leaves out the quads under it shows something else
// than the whole drawing; and what is left of a region once covers are
// taken out must be exactly its other pixels.
#include "engine/opaque_cover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/quads.h"
#include "gfx_test_support.h"

namespace {

using namespace eng;
using gfxtest::framed;

TEST(OpaqueCover, HiddenPixelsShowNothingOfWhatWasUnder) {
    const RefPtr<Texture> texture = framed(24, 3);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-30, 150), size(6, 110), unit(0, 1);
    OpaqueCover cover;
    long hidden = 0, unmoved = 0;
    for (int i = 0; i < 1500; ++i) {
        const bool textured = i % 4 != 0;
        RasterOptions options;
        options.scale = i % 3 == 0 ? 1.f : 0.73f + unit(rng);
        options.offset = i % 5 == 0 ? Vec2{unit(rng) * 9, -unit(rng) * 7} : Vec2{};
        options.sampling = i % 7 == 0 ? Sampling::Nearest : Sampling::Bilinear;
        float x = pos(rng), y = pos(rng), w = size(rng), h = size(rng);
        if (i % 6 == 1) {
            // Corners on half pixels and a square: the seam between the
            // quad's triangles runs through pixel centres.
            options.scale = 1;
            options.offset = {};
            x = std::round(x) + 0.5f, y = std::round(y) + 0.5f, w = h = std::round(w);
        }
        RenderList list;
        const Rect local{{x / options.scale, y / options.scale}, {w / options.scale, h / options.scale}};
        if (textured) {
            // Part of the texture, mirrored now and then.
            float u0 = unit(rng) * 0.3f, u1 = 0.7f + unit(rng) * 0.3f, v0 = unit(rng) * 0.3f, v1 = 1 - unit(rng) * 0.3f;
            if (i % 2) std::swap(u0, u1);
            if (i % 8 == 3) std::swap(v0, v1);
            addTextureQuad(list, Affine{}, local, texture.get(), u0, v0, u1, v1, {200, 255, 120, 255});
        } else {
            addColorQuad(list, Affine{}, local, {30, 60, 90, 255});
        }
        const PixelRect r = cover.hidden(list.quads[0], options, 128, 112);
        Image dark(128, 112, {0, 0, 0, 255}), light(128, 112, {255, 255, 255, 255});
        rasterize(list, dark, options);
        rasterize(list, light, options);
        for (int py = r.y; py < r.y + r.h; ++py)
            for (int px = r.x; px < r.x + r.w; ++px)
                ASSERT_TRUE(dark.at(px, py) == light.at(px, py))
                    << "quad " << i << " shows what was under it at " << px << "," << py;
        hidden += r.area();
        for (int py = 0; py < dark.height; ++py)
            for (int px = 0; px < dark.width; ++px) unmoved += dark.at(px, py) == light.at(px, py);
    }
    // Most of the pixels that show nothing of what was under them are
    // known to, not next to none.
    EXPECT_GT(hidden, unmoved * 2 / 3);
}

TEST(OpaqueCover, QuadsThatMayLetSomethingThroughHideNothing) {
    const RefPtr<Texture> texture = framed(24, 3);
    const RefPtr<Texture> clear = makeRef<Texture>("clear", 4, 4, std::vector<uint8_t>(64, 0));
    const RefPtr<Texture> coverage = makeRef<Texture>("coverage", 4, 4, std::vector<uint8_t>(16, 255), PixelFormat::A8);
    const Rect box{{10, 10}, {60, 50}};
    auto textured = [&](Texture* t, Color4 c, BlendMode b = BlendMode::Normal) {
        RenderList l;
        addTextureQuad(l, Affine{}, box, t, 0, 0, 1, 1, c, b);
        return l.quads[0];
    };
    const Color4 opaque{255, 255, 255, 255};
    std::vector<std::pair<std::string, Quad>> cases = {
        {"added", textured(texture.get(), opaque, BlendMode::Additive)},
        {"faded", textured(texture.get(), {255, 255, 255, 254})},
        {"texels all transparent", textured(clear.get(), opaque)},
        {"coverage texels", textured(coverage.get(), opaque)},
    };
    {
        RenderList l;
        addTextureQuad(l, Affine{0.96f, 0.28f, -0.28f, 0.96f, 20, 5}, box, texture.get(), 0, 0, 1, 1, opaque);
        cases.push_back({"turned", l.quads[0]});
    }
    {
        Quad q = textured(texture.get(), opaque);
        q.uv[2].x += 0.01f;
        cases.push_back({"texture coordinates not level", q});
    }
    {
        Quad q = textured(texture.get(), opaque);
        q.corner[1].x = std::numeric_limits<float>::quiet_NaN();
        cases.push_back({"a corner not a number", q});
    }
    OpaqueCover cover;
    for (const auto& [name, q] : cases) EXPECT_TRUE(cover.hidden(q, {}, 100, 100).empty()) << name;
    // The same quad, opaque and level, does hide.
    EXPECT_FALSE(cover.hidden(textured(texture.get(), opaque), {}, 100, 100).empty());
}

TEST(OpaqueCover, LargestOpaqueRectangleFollowsTheTexels) {
    // A cross: a band across rows 2-4 and a taller, narrower one down columns 3-4.
    std::vector<uint8_t> px(8 * 8 * 4, 0);
    auto opaque = [&](int x, int y) { px[size_t(y * 8 + x) * 4 + 3] = 255; };
    for (int y = 2; y < 5; ++y)
        for (int x = 0; x < 8; ++x) opaque(x, y);
    for (int y = 0; y < 8; ++y) opaque(3, y), opaque(4, y);
    const RefPtr<Texture> t = makeRef<Texture>("cross", 8, 8, px);
    OpaqueCover cover;
    using T = OpaqueCover::Texels;
    EXPECT_EQ(cover.opaqueWithin(*t, {0, 0, 8, 8}), (T{0, 2, 8, 5}));  // 24 texels beat 16
    EXPECT_EQ(cover.opaqueWithin(*t, {2, 0, 6, 8}), (T{3, 0, 5, 8}));  // within the window: 16 beat 12
    EXPECT_TRUE(cover.opaqueWithin(*t, {0, 6, 3, 8}).empty());
    // Changed in place: the answer follows the new texels (the band now
    // broken into shorter ones, the column wins).
    t->editPixels()[size_t(3 * 8 + 1) * 4 + 3] = 0;
    t->editPixels()[size_t(3 * 8 + 6) * 4 + 3] = 0;
    t->markChanged(3, 4);
    EXPECT_EQ(cover.opaqueWithin(*t, {0, 0, 8, 8}), (T{3, 0, 5, 8}));

    // A big window: opaque throughout, or searched in cells, which may
    // trim the answer a little but never takes in a texel that is not opaque.
    std::vector<uint8_t> big(100 * 80 * 4, 255);
    const RefPtr<Texture> backdrop = makeRef<Texture>("backdrop", 100, 80, big);
    EXPECT_EQ(cover.opaqueWithin(*backdrop, {0, 0, 100, 80}), (T{0, 0, 100, 80}));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            if (x < 5 || y < 5 || x >= 95 || y >= 75 || (x == 50 && y == 40)) big[size_t(y * 100 + x) * 4 + 3] = 0;
    const RefPtr<Texture> holed = makeRef<Texture>("holed", 100, 80, big);
    const T found = cover.opaqueWithin(*holed, {0, 0, 100, 80});
    for (int y = found.y0; y < found.y1; ++y)
        for (int x = found.x0; x < found.x1; ++x) ASSERT_EQ(big[size_t(y * 100 + x) * 4 + 3], 255) << x << "," << y;
    // The largest is columns 5-49 the whole height: 45 x 70 texels.
    EXPECT_GT(long(found.x1 - found.x0) * (found.y1 - found.y0), 45 * 70 * 3 / 4);
}

TEST(OpaqueCover, UncoveredIsExactlyTheRegionsOtherPixels) {
    struct Case {
        std::string name;
        PixelRect region;
        std::vector<PixelRect> covers;
        size_t parts;  // in bands from the top, neighbouring bands alike joined
    };
    const std::vector<Case> cases = {
        {"nothing over it", {2, 3, 20, 10}, {}, 1},
        {"a hole in the middle", {0, 0, 30, 30}, {{10, 10, 5, 5}}, 4},
        {"a band across", {0, 0, 30, 30}, {{-5, 8, 50, 4}}, 2},
        {"covered whole", {5, 5, 10, 10}, {{0, 0, 40, 40}}, 0},
        {"two overlapping, one past the edge", {0, 0, 30, 20}, {{4, 4, 10, 10}, {8, 2, 30, 6}}, 6},
        {"side by side at one height", {0, 0, 40, 20}, {{2, 5, 8, 8}, {14, 5, 8, 8}, {30, 5, 8, 8}}, 6},
        {"an empty cover and one outside", {0, 0, 10, 10}, {{3, 3, 0, 4}, {20, 20, 5, 5}}, 1},
    };
    for (const Case& c : cases) {
        std::vector<PixelRect> parts;
        OpaqueCover::uncovered(c.region, c.covers, parts);
        EXPECT_EQ(parts.size(), c.parts) << c.name;
        for (int y = -6; y < 50; ++y)
            for (int x = -6; x < 50; ++x) {
                auto in = [&](const PixelRect& r) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; };
                bool covered = false;
                for (const PixelRect& r : c.covers) covered = covered || in(r);
                int times = 0;
                for (const PixelRect& p : parts) times += in(p);
                ASSERT_EQ(times, in(c.region) && !covered ? 1 : 0) << c.name << " at " << x << "," << y;
            }
    }
}

}  // namespace
