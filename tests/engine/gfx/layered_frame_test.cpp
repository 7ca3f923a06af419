// The kept frame and its base layer must end every frame exactly as a
// cleared frame with the whole list drawn on it, whatever changed since the
// base was drawn, and must not draw the still front of a tile again.
#include "engine/layered_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/quads.h"
#include "gfx_test_support.h"

namespace {

using namespace eng;

constexpr Color4 kBlack{0, 0, 0, 255};

using gfxtest::framed;
using gfxtest::gradient;

// What a frame draws and how.
struct Scene {
    RefPtr<Texture> backdrop = gradient(37), sprite = gradient(4);
    RenderList list;
    int width = 64, height = 48;
    RasterOptions options;
    Color4 clear = kBlack;

    Scene() {
        // A flat backdrop, a turned and stretched picture at fractional
        // positions over it, two sprites and a translucent bar across.
        addColorQuad(list, Affine{}, Rect{{0, 0}, {64, 48}}, {20, 40, 60, 255});
        addTextureQuad(list, Affine{0.96f, 0.28f, -0.28f, 0.96f, 9.3f, -7.7f}, Rect{{0, 0}, {61.7f, 50.1f}},
                       backdrop.get(), 0.02f, 0.03f, 0.97f, 0.99f, {255, 255, 255, 255});
        addTextureQuad(list, Affine{}, Rect{{4, 4}, {8, 8}}, sprite.get(), 0, 0, 1, 1, {255, 255, 255, 255});
        addTextureQuad(list, Affine{}, Rect{{50, 34}, {8, 8}}, sprite.get(), 0, 0, 1, 1, {255, 200, 100, 255});
        addColorQuad(list, Affine{}, Rect{{0, 20}, {64, 6}}, {255, 255, 255, 90}, BlendMode::Additive);
    }
    Image whole() const {
        Image img(width, height, clear);
        rasterize(list, img, options);
        return img;
    }
    void move(size_t quad, float dx) {
        for (Vec2& c : list.quads[quad].corner) c.x += dx;
    }
};

// The flat backdrop shaken away for three frames from `from` and back in
// the fourth, set from where it rests so that it comes back bit for bit,
// while a sprite moves every frame; `meanwhile` changes the scene in the
// shake's second frame.
std::function<void(Scene&, int)> shakeAndBack(std::function<void(Scene&)> meanwhile = {}, int from = 4) {
    return [meanwhile, from](Scene& s, int f) {
        s.move(2, 0.3f);
        if (f >= from && f <= from + 3) {
            const float dx = f == from ? 0.35f : f == from + 1 ? -0.35f : f == from + 2 ? 0.15f : 0;
            RenderList one;
            addColorQuad(one, Affine{}, Rect{{dx, 0}, {64, 48}}, s.list.quads[0].color);
            s.list.quads[0] = one.quads[0];
        }
        if (f == from + 1 && meanwhile) meanwhile(s);
    };
}

long totalArea(const std::vector<PixelRect>& areas) {
    long n = 0;
    for (const PixelRect& a : areas) n += a.area();
    return n;
}

TEST(LayeredFrame, EveryFrameIsTheWholeListDrawnOverTheClearColour) {
    struct Case {
        std::string name;
        std::function<void(Scene&, int frame)> step;  // before each frame after the first
    };
    const std::vector<Case> cases = {
        {"a sprite moves by a fraction of a pixel each frame", [](Scene& s, int) { s.move(2, 0.3f); }},
        {"the picture under the sprites is changed in place since the base was drawn",
         [](Scene& s, int f) {
             s.move(2, 0.5f);
             if (f == 3) {
                 s.backdrop->editPixels()[4 * 37 * 10 + 40] ^= 0x55;
                 s.backdrop->markChanged(10, 11);
             }
         }},
        {"a quad is inserted in the middle of the still front",
         [](Scene& s, int f) {
             s.move(3, -0.4f);
             if (f == 3) {
                 RenderList extra;
                 addColorQuad(extra, Affine{}, Rect{{20, 30}, {9, 9}}, {0, 255, 0, 160});
                 s.list.quads.insert(s.list.quads.begin() + 1, extra.quads[0]);
             }
         }},
        {"a quad of the still front goes away, then the first one",
         [](Scene& s, int f) {
             s.move(2, 0.25f);
             if (f == 3 || f == 5) s.list.quads.erase(s.list.quads.begin() + (f == 3 ? 1 : 0));
         }},
        {"the whole scene shakes, then settles but for a sprite",
         [](Scene& s, int f) {
             if (f <= 4)
                 for (size_t q = 0; q < s.list.quads.size(); ++q) s.move(q, f % 2 ? 0.35f : -0.35f);
             else
                 s.move(2, 0.3f);
         }},
        {"a front quad changes every other frame",
         [](Scene& s, int f) { s.list.quads[1].color.g = f % 2 ? 180 : 255; }},
        {"the window is resized and back",
         [](Scene& s, int f) {
             s.move(3, 0.3f);
             if (f == 3) s.width = 40, s.height = 30;
             if (f == 5) s.width = 64, s.height = 48;
         }},
        {"the scale, then the offset, then the clear colour change",
         [](Scene& s, int f) {
             s.move(2, 0.3f);
             if (f == 2) s.options.scale = 1.5f;
             if (f == 4) s.options.offset = {3.5f, -2.25f};
             if (f == 6) s.clear = {90, 0, 0, 255};
         }},
        {"a sprite fades out and back, the bar goes, the list empties and fills",
         [](Scene& s, int f) {
             if (f == 2) s.list.quads[2].color.a = 0;
             if (f == 3) s.list.quads[2].color.a = 255;
             if (f == 4) s.list.quads.pop_back();
             if (f == 5) s.list.quads.clear();
             if (f == 6) s = Scene{};
         }},
        {"the backdrop shakes and comes back", shakeAndBack()},
        {"the backdrop shakes and comes back, the picture under the sprite changed in place meanwhile",
         shakeAndBack([](Scene& s) {
             std::vector<uint8_t>& px = s.backdrop->editPixels();
             for (size_t i = 0; i < px.size(); i += 4) px[i] ^= 0x55;
             s.backdrop->markChanged(0, 37);
         })},
        {"the backdrop shakes and comes back, the picture under the sprite tinted meanwhile",
         shakeAndBack([](Scene& s) { s.list.quads[1].color.g = 200; })},
        {"the backdrop shakes and comes back, the picture under the sprite moved meanwhile",
         shakeAndBack([](Scene& s) { s.move(1, 1.0f); })},
        {"the backdrop shakes and comes back, a quad put under the sprite meanwhile",
         shakeAndBack([](Scene& s) {
             RenderList extra;
             addColorQuad(extra, Affine{}, Rect{{0, 0}, {30, 30}}, {0, 255, 0, 160});
             s.list.quads.insert(s.list.quads.begin() + 1, extra.quads[0]);
         })},
        {"the backdrop, see-through, shakes and comes back, the clear colour changed meanwhile",
         [shake = shakeAndBack([](Scene& s) { s.clear = {90, 0, 0, 255}; })](Scene& s, int f) {
             if (f == 1) s.list.quads[0].color.a = 200;
             shake(s, f);
         }},
        {"the backdrop shakes and comes back, the window resized and back meanwhile",
         [shake = shakeAndBack([](Scene& s) { s.width = 40, s.height = 30; })](Scene& s, int f) {
             shake(s, f);
             if (f == 6) s.width = 64, s.height = 48;
         }},
        {"a corner that is not a number",
         [](Scene& s, int f) {
             s.move(2, 0.3f);
             if (f == 3) s.list.quads[3].corner[2].y = std::numeric_limits<float>::quiet_NaN();
         }},
    };
    // The desktop's tiles, and tiles that do not divide the frame.
    for (const auto& [tw, th] : std::vector<std::pair<int, int>>{{LayeredFrame::kTileWidth, LayeredFrame::kTileHeight},
                                                                 {16, 16},
                                                                 {20, 13}}) {
        for (const Case& c : cases) {
            Scene s;
            LayeredFrame frame(SoftwareRenderer::Vectors::Widest, tw, th);
            for (int f = 0; f < 10; ++f) {
                if (f > 0) c.step(s, f);
                frame.draw(s.list, s.width, s.height, s.options, s.clear);
                EXPECT_EQ(frame.image().rgba, s.whole().rgba)
                    << c.name << ", tiles " << tw << "x" << th << ", frame " << f;
            }
        }
    }
}

TEST(LayeredFrame, AStillFrontIsNotDrawnAgainAndAStillFrameNotAtAll) {
    Scene s;
    LayeredFrame frame(SoftwareRenderer::Vectors::Widest, 16, 16);
    frame.draw(s.list, s.width, s.height, s.options, s.clear);
    EXPECT_EQ(totalArea(frame.draw(s.list, s.width, s.height, s.options, s.clear)), 0);
    EXPECT_EQ(frame.clippedPixels(), 0);
    for (int f = 0; f < 3; ++f) {
        s.move(2, 0.3f);
        const long changed = totalArea(frame.draw(s.list, s.width, s.height, s.options, s.clear));
        // Only the sprite's tiles change; both backdrops cover them whole,
        // so drawn again they alone would cost twice the changed area.
        EXPECT_GT(changed, 0);
        EXPECT_LE(changed, 4 * 16 * 16);
        if (f > 0) {
            EXPECT_LT(frame.clippedPixels(), changed) << "frame " << f;
        }
    }
    EXPECT_EQ(frame.image().rgba, s.whole().rgba);
    // Once every tile must start anew, the frame is whole again.
    s.list.quads[0].color.b = 61;
    EXPECT_EQ(totalArea(frame.draw(s.list, s.width, s.height, s.options, s.clear)), long(s.width) * s.height);
    EXPECT_EQ(frame.image().rgba, s.whole().rgba);
    frame.reset();
    EXPECT_EQ(totalArea(frame.draw(s.list, s.width, s.height, s.options, s.clear)), long(s.width) * s.height);
    // Forgotten, even tiles that now draw nothing are cleared.
    frame.reset();
    s.list.quads.clear();
    frame.draw(s.list, s.width, s.height, s.options, s.clear);
    EXPECT_EQ(frame.image().rgba, s.whole().rgba);
}

TEST(LayeredFrame, AfterAShakeTheTilesStartFromTheBasesDrawnBeforeIt) {
    // The same frames with the backdrop still and shaken, under a glow
    // that changes every frame, so that every tile has a base when the
    // shake starts: from its return on, the tiles draw what they draw
    // when nothing shook.
    constexpr int kShake = 6;
    std::vector<long> pixels[2];
    for (const bool shakes : {false, true}) {
        Scene s;
        addColorQuad(s.list, Affine{}, Rect{{0, 0}, {64, 48}}, {0, 0, 0, 40}, BlendMode::Additive);
        const auto shake = shakeAndBack({}, kShake);
        LayeredFrame frame(SoftwareRenderer::Vectors::Widest, 16, 16);
        for (int f = 0; f < kShake + 6; ++f) {
            if (f > 0 && shakes) shake(s, f);
            else if (f > 0) s.move(2, 0.3f);
            s.list.quads.back().color.r = uint8_t(10 * f);
            frame.draw(s.list, s.width, s.height, s.options, s.clear);
            ASSERT_EQ(frame.image().rgba, s.whole().rgba) << "shakes " << shakes << ", frame " << f;
            pixels[shakes].push_back(frame.clippedPixels());
        }
    }
    for (int f = kShake; f < kShake + 3; ++f) EXPECT_GT(pixels[1][f], pixels[0][f]) << "frame " << f << " shook";
    for (int f = kShake + 3; f < kShake + 6; ++f) EXPECT_EQ(pixels[1][f], pixels[0][f]) << "frame " << f;
}

TEST(LayeredFrame, AFrameTallerThanABandDrawnWholeIsTheWholeList) {
    // Frames drawn whole go a band of rows at a time: a shaking scene whose
    // quads cross the bands' edges, turned, translucent, added and hiding
    // what lies under them, on tiles that divide the band and ones that do not.
    const int height = LayeredFrame::kWholeBandRows * 2 + 45;
    const RefPtr<Texture> picture = gradient(37), panel = framed(24, 3), sprite = gradient(4);
    for (const auto& [tw, th] : std::vector<std::pair<int, int>>{{LayeredFrame::kTileWidth, LayeredFrame::kTileHeight},
                                                                 {20, 13}}) {
        Scene s;
        s.width = 150, s.height = height;
        s.list.clear();
        const float band = float(LayeredFrame::kWholeBandRows);
        addColorQuad(s.list, Affine{}, Rect{{0, 0}, {150, float(height)}}, {20, 40, 60, 255});
        addTextureQuad(s.list, Affine{0.96f, 0.28f, -0.28f, 0.96f, 30.3f, -20.7f}, Rect{{0, 0}, {140.5f, 290.1f}},
                       picture.get(), 0.02f, 0.03f, 0.97f, 0.99f, {255, 255, 255, 200});
        addTextureQuad(s.list, Affine{}, Rect{{10.4f, band - 40.3f}, {130, 90}}, panel.get(), 0, 0, 1, 1,
                       {255, 255, 255, 255});
        addTextureQuad(s.list, Affine{}, Rect{{60, band - 3.5f}, {9, 9}}, sprite.get(), 0, 0, 1, 1, {255, 200, 100, 255});
        addTextureQuad(s.list, Affine{}, Rect{{100, 2 * band - 4.5f}, {9, 9}}, sprite.get(), 0, 0, 1, 1,
                       {255, 255, 255, 255});
        addColorQuad(s.list, Affine{}, Rect{{70, 0}, {12, float(height)}}, {255, 255, 255, 90}, BlendMode::Additive);
        LayeredFrame frame(SoftwareRenderer::Vectors::Widest, tw, th);
        for (int f = 0; f < 5; ++f) {
            for (size_t q = 0; q < s.list.quads.size(); ++q)
                for (Vec2& c : s.list.quads[q].corner) c.y += f % 2 ? 0.35f : -0.35f;
            frame.draw(s.list, s.width, s.height, s.options, s.clear);
            EXPECT_EQ(frame.image().rgba, s.whole().rgba) << "tiles " << tw << "x" << th << ", frame " << f;
        }
    }
}

TEST(LayeredFrame, WhatAnOpaqueQuadHidesIsLeftOutAndTheFrameStaysWhole) {
    // A backdrop, a sprite moving under a wide opaque panel and one over
    // it; then the whole scene shakes. The same with a panel a shade short
    // of opaque, which hides nothing.
    const RefPtr<Texture> panel = framed(24, 3), sprite = gradient(4);
    long rasterised[2] = {0, 0};
    for (const uint8_t alpha : {uint8_t(255), uint8_t(254)}) {
        Scene s;
        s.width = 192, s.height = 128;
        s.list.clear();
        addColorQuad(s.list, Affine{}, Rect{{0, 0}, {192, 128}}, {20, 40, 60, 255});
        addTextureQuad(s.list, Affine{}, Rect{{60, 50}, {12, 12}}, sprite.get(), 0, 0, 1, 1, {255, 255, 255, 255});
        addTextureQuad(s.list, Affine{}, Rect{{20.3f, 30.6f}, {150, 70}}, panel.get(), 0, 0, 1, 1,
                       {255, 255, 255, alpha});
        addTextureQuad(s.list, Affine{}, Rect{{100, 60}, {10, 10}}, sprite.get(), 0, 0, 1, 1, {255, 200, 100, 255});
        LayeredFrame frame;
        for (int f = 0; f < 8; ++f) {
            if (f > 0 && f < 5) s.move(1, 3.3f);
            if (f >= 5)
                for (size_t q = 0; q < s.list.quads.size(); ++q) s.move(q, f % 2 ? 0.35f : -0.35f);
            frame.draw(s.list, s.width, s.height, s.options, s.clear);
            EXPECT_EQ(frame.image().rgba, s.whole().rgba) << "alpha " << int(alpha) << ", frame " << f;
            rasterised[alpha == 255 ? 0 : 1] += frame.clippedPixels();
        }
    }
    EXPECT_LT(rasterised[0], rasterised[1]);
}

}  // namespace
