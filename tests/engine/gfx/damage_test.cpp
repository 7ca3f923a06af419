// Redrawing only the changed areas over the previous frame must give the
// frame a full redraw gives, and the areas must stay small.
#include "engine/damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/quads.h"
#include "engine/software_renderer.h"
#include "gfx_test_support.h"

namespace {

using namespace eng;

constexpr int kW = 64, kH = 48;
constexpr Color4 kClear{0, 0, 0, 255};

using gfxtest::gradient;

// A turned, stretched backdrop at fractional positions (every pixel's texel
// position and weights come out of the rasterizer's stepping), two sprites
// far apart and a translucent bar over them.
RenderList baseFrame(Texture* tex) {
    static auto backdrop = gradient(37);
    RenderList l;
    addColorQuad(l, Affine{}, Rect{{0, 0}, {64, 48}}, {20, 40, 60, 255});
    addTextureQuad(l, Affine{0.96f, 0.28f, -0.28f, 0.96f, 9.3f, -7.7f}, Rect{{0, 0}, {61.7f, 50.1f}}, backdrop.get(),
                   0.02f, 0.03f, 0.97f, 0.99f, {255, 255, 255, 255});
    addTextureQuad(l, Affine{}, Rect{{4, 4}, {8, 8}}, tex, 0, 0, 1, 1, {255, 255, 255, 255});
    addTextureQuad(l, Affine{}, Rect{{50, 34}, {8, 8}}, tex, 0, 0, 1, 1, {255, 200, 100, 255});
    addColorQuad(l, Affine{}, Rect{{0, 20}, {64, 6}}, {255, 255, 255, 90});
    return l;
}

Image full(const RenderList& l) {
    Image img(kW, kH, kClear);
    rasterize(l, img);
    return img;
}

// What a back end keeping its last frame does: clear each area and redraw
// the new list clipped to it.
Image patched(const RenderList& before, const RenderList& now, const std::vector<PixelRect>& areas) {
    Image img = full(before);
    SoftwareRenderer r;
    for (const PixelRect& a : areas) {
        for (int y = a.y; y < a.y + a.h; ++y)
            for (int x = a.x; x < a.x + a.w; ++x) {
                uint8_t* p = &img.rgba[(size_t(y) * kW + size_t(x)) * 4];
                p[0] = kClear.r, p[1] = kClear.g, p[2] = kClear.b, p[3] = kClear.a;
            }
        RasterOptions o;
        o.clip = a;
        r.draw(now, img, o);
    }
    return img;
}

long totalArea(const std::vector<PixelRect>& areas) {
    long n = 0;
    for (const auto& a : areas) n += a.area();
    return n;
}

TEST(ChangedAreas, PatchingTheAreasGivesTheFullRedraw) {
    auto tex = gradient(4);
    struct Case {
        std::string name;
        std::function<void(RenderList&)> change;
        long maxArea;  // pixels the areas may cover at most
    };
    const std::vector<Case> cases = {
        {"nothing changes", [](RenderList&) {}, 0},
        {"a sprite moves by a fraction of a pixel", [](RenderList& l) { for (auto& c : l.quads[2].corner) c.x += 0.3f; }, 200},
        {"a sprite fades", [](RenderList& l) { l.quads[3].color.a = 128; }, 120},
        {"a quad is added on top", [](RenderList& l) {
             addColorQuad(l, Affine{}, Rect{{30, 10}, {3, 3}}, {255, 0, 0, 200}, BlendMode::Additive);
         }, 40},
        {"the bar goes away", [](RenderList& l) { l.quads.pop_back(); }, 64 * 9},
        {"a quad is added in the middle", [](RenderList& l) {
             RenderList extra;
             addColorQuad(extra, Affine{}, Rect{{20, 30}, {4, 4}}, {0, 255, 0, 255});
             l.quads.insert(l.quads.begin() + 3, extra.quads[0]);
         }, 64 * 9 + 200},
        {"both sprites change, the backdrop between stays clean",
         [](RenderList& l) {
             l.quads[2].color.r = 10;
             l.quads[3].uv[0].x = 0.5f;
         }, 2 * 200},
        {"the texture is another one", [&](RenderList& l) { l.quads[2].texture = nullptr; }, 200},
    };
    for (const Case& c : cases) {
        RenderList before = baseFrame(tex.get()), now = baseFrame(tex.get());
        c.change(now);
        auto areas = changedAreas(before, textureVersions(before), now, kW, kH, 1);
        EXPECT_LE(totalArea(areas), c.maxArea) << c.name;
        if (c.maxArea == 0) {
            EXPECT_TRUE(areas.empty()) << c.name;
        }
        EXPECT_EQ(patched(before, now, areas).rgba, full(now).rgba) << c.name;
    }
}

// A glyph page that gains glyphs changes in place: same texture, same quads.
TEST(ChangedAreas, ATextureChangedInPlaceDirtiesItsQuads) {
    auto page = gradient(8);
    RenderList frame;
    addColorQuad(frame, Affine{}, Rect{{0, 0}, {64, 48}}, {20, 40, 60, 255});
    addTextureQuad(frame, Affine{}, Rect{{4, 4}, {8, 8}}, page.get(), 0, 0, 0.5f, 0.5f, {255, 255, 255, 255});
    addTextureQuad(frame, Affine{}, Rect{{40, 30}, {8, 8}}, page.get(), 0.5f, 0.5f, 1, 1, {255, 255, 255, 255});
    const TextureVersions shown = textureVersions(frame);
    EXPECT_TRUE(changedAreas(frame, shown, frame, kW, kH, 1).empty());
    page->editPixels()[0] = 7;
    page->markChanged(0, 1);
    auto areas = changedAreas(frame, shown, frame, kW, kH, 1);
    EXPECT_EQ(areas.size(), 2u);
    EXPECT_LE(totalArea(areas), 2 * 100);
    EXPECT_TRUE(changedAreas(frame, textureVersions(frame), frame, kW, kH, 1).empty());
}

TEST(ChangedAreas, ScaledTargetsAndOffScreenOrBrokenQuads) {
    RenderList before, now;
    addColorQuad(before, Affine{}, Rect{{10, 10}, {10, 10}}, {255, 0, 0, 255});
    addColorQuad(now, Affine{}, Rect{{10, 10}, {10, 10}}, {0, 255, 0, 255});
    // At 2 pixels a point, design (10..20, 10..20) is pixels x 20..40, rows 60..80 of 100 (and a pixel of margin).
    auto areas = changedAreas(before, textureVersions(before), now, 100, 100, 2);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], (PixelRect{19, 59, 22, 22}));

    // Off the target: nothing to redraw; a corner that is not a number: everything.
    RenderList far = before;
    for (auto& c : far.quads[0].corner) c.x += 1000;
    RenderList farther = far;
    farther.quads[0].color.g = 9;
    EXPECT_TRUE(changedAreas(far, textureVersions(far), farther, 100, 100, 2).empty());
    RenderList broken = before;
    broken.quads[0].corner[2].y = std::numeric_limits<float>::quiet_NaN();
    areas = changedAreas(before, textureVersions(before), broken, 100, 100, 2);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0], (PixelRect{0, 0, 100, 100}));
}

TEST(ChangedAreas, ManyScatteredChangesStayAFewAreasCoveringEveryChange) {
    RenderList before, now;
    for (int i = 0; i < 20; ++i) {
        addColorQuad(before, Affine{}, Rect{{float(i * 10), 5}, {2, 2}}, {255, 0, 0, 255});
        addColorQuad(now, Affine{}, Rect{{float(i * 10), 5}, {2, 2}}, {255, 0, uint8_t(i + 1), 255});
    }
    auto areas = changedAreas(before, textureVersions(before), now, 200, 20, 1);
    EXPECT_LE(areas.size(), 6u);
    for (const Quad& q : now.quads) {
        PixelRect b = quadBounds(q, 200, 20, 1);
        bool covered = false;
        for (const PixelRect& a : areas) covered = covered || unite(a, b) == a;
        EXPECT_TRUE(covered) << "quad at x " << q.corner[0].x;
    }
}

}  // namespace
