// Pictures kept at the density they are drawn at: stored and logical sizes,
// decoding shrunk a row at a time, density levels, and pictures drawn
// enlarged being kept denser.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/box_filter.h"
#include "engine/quads.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"
#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;
using namespace gfxtest::mpix;

namespace {

class DensityTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        TextureCache::get().setPixelsPerPoint(1);
    }
    void TearDown() override {
        TextureCache::get().setPixelsPerPoint(1);
        GfxTest::TearDown();
    }
    void write(const std::string& name, const Bytes& b) {
        std::ofstream f(scratch_ + "/" + name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // w x h texels, the left half opaque red, the right half opaque blue.
    void writeHalves(const std::string& name, uint32_t w, uint32_t h) {
        Bytes codes;
        for (uint32_t y = 0; y < h; ++y) {
            codes.push_back(uint8_t(kLit | (w / 2 - 1)));
            for (uint32_t x = 0; x < w / 2; ++x) codes.insert(codes.end(), {255, 0, 0, 255});
            codes.push_back(uint8_t(kLit | (w / 2 - 1)));
            for (uint32_t x = 0; x < w / 2; ++x) codes.insert(codes.end(), {0, 0, 255, 255});
        }
        write(name, cat(header(w, h), codes));
    }
    // A 16 x 16 picture of halves, written and loaded at the cache's density.
    RefPtr<Texture> loadHalves(const std::string& name) {
        writeHalves(name, 16, 16);
        return TextureCache::get().load(name).value;
    }
};

// A quad showing `frame` over `size` design points at the origin.
RenderList frameList(const SpriteFrame& frame, float size) {
    RenderList list;
    addFrameQuad(list, Affine{}, Rect{{0, 0}, {size, size}}, frame, {255, 255, 255, 255}, BlendMode::Normal, false,
                 false);
    return list;
}

}  // namespace

TEST_F(DensityTest, FramesKeepTheirLogicalRectsWhileTheStoredPixelsShrink) {
    useScratchRoot();
    writeHalves("halves.mpix", 16, 8);
    TextureCache::get().setPixelsPerPoint(0.5f);
    auto tex = TextureCache::get().load("halves.mpix");
    ASSERT_TRUE(tex.ok()) << tex.error;
    Texture& t = *tex.value;
    EXPECT_EQ(t.width(), 16);
    EXPECT_EQ(t.height(), 8);
    EXPECT_EQ(t.storedWidth(), 8);
    EXPECT_EQ(t.storedHeight(), 4);
    ASSERT_EQ(t.pixels().size(), 8u * 4 * 4);
    EXPECT_EQ(Bytes(t.pixels().begin(), t.pixels().begin() + 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(Bytes(t.pixels().end() - 4, t.pixels().end()), (Bytes{0, 0, 255, 255}));

    // The right half as a frame: its coordinates come from the logical size.
    SpriteFrame right("right", tex.value, Rect{{8, 0}, {8, 8}});
    EXPECT_FLOAT_EQ(right.u0(), 0.5f);
    EXPECT_FLOAT_EQ(right.u1(), 1.f);
    EXPECT_EQ(right.size(), (Size{8, 8}));
    // Drawn at the density it is kept at (one stored texel a pixel): blue,
    // with only the seam's column blended with the red beside it.
    Image img(4, 4, {0, 0, 0, 255});
    RasterOptions ro;
    ro.scale = 0.5f;
    rasterize(frameList(right, 8), img, ro);
    for (int y = 0; y < 4; ++y)
        for (int x = 1; x < 4; ++x) EXPECT_EQ(img.at(x, y), (Color4{0, 0, 255, 255})) << x << "," << y;
}

TEST_F(DensityTest, ANewDensityDropsDecodedPixelsAndTheNextUseDecodesAtIt) {
    useScratchRoot();
    writeHalves("halves.mpix", 16, 8);
    auto t = TextureCache::get().load("halves.mpix").value;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixels().size(), 16u * 8 * 4);  // full size until a host says otherwise
    const uint64_t before = t->version();

    TextureCache::get().setPixelsPerPoint(0.5f);
    EXPECT_FALSE(t->resident());
    EXPECT_NE(t->version(), before);  // a copy kept elsewhere is out of date
    EXPECT_EQ(t->changedRowsSince(before), (std::pair<int, int>{0, 4}));
    EXPECT_EQ(t->pixels().size(), 8u * 4 * 4);

    // Pictures loaded later start at the screen's density.
    writeHalves("later.mpix", 4, 4);
    EXPECT_EQ(TextureCache::get().load("later.mpix").value->storedWidth(), 2);

    TextureCache::get().setPixelsPerPoint(1);
    EXPECT_EQ(t->storedWidth(), 16);
    EXPECT_EQ(t->pixels().size(), 16u * 8 * 4);
    EXPECT_EQ(t->pixels()[0], 255);

    // Pixels made in memory have nowhere to come back from: they stay as made.
    auto mem = makeRef<Texture>("memory", 2, 2, Bytes(16, 255));
    EXPECT_FALSE(mem->setDensity(0.5f));
    EXPECT_EQ(mem->storedWidth(), 2);
    EXPECT_TRUE(mem->resident());
    auto small = makeRef<Texture>("made small", 8, 8, 2, 2, Bytes(16, 255));
    EXPECT_EQ(small->width(), 8);
    EXPECT_EQ(small->storedWidth(), 2);
}

TEST_F(DensityTest, DecodingShrunkRowByRowMatchesShrinkingTheWholePicture) {
    // Runs that cross row ends, copies from above longer than a row, repeats
    // and deltas whose previous pixel is the end of the row before.
    const Bytes codes = {kLit | 7, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160,
                         170, 180, 190, 200, 210, 220, 230, 240, 1, 2, 3, 4, 5, 6, 7, 8,
                         kDelta | 2, 0x9F, 0x08, 0x77, 0x99, 0xA6, 0x6A,
                         kAbove | 6,
                         kRep | 1};
    const Bytes pic = cat(header(5, 4), codes);
    auto whole = decodePixPixels(pic, "runs.mpix");
    ASSERT_TRUE(whole.ok()) << whole.error;
    for (auto [w, h] : {std::pair{3, 2}, std::pair{5, 1}, std::pair{1, 4}, std::pair{2, 3}}) {
        auto shrunk = decodePixShrunk(pic, "runs.mpix", w, h);
        ASSERT_TRUE(shrunk.ok()) << shrunk.error;
        EXPECT_EQ(shrunk.value, boxShrink(whole.value.data(), 5, 4, w, h)) << w << "x" << h;
    }
    auto broken = decodePixShrunk(cat(header(4, 4), {kRep | 3}), "cut.mpix", 2, 2);
    EXPECT_FALSE(broken.ok());
    EXPECT_NE(broken.error.find("asset cut.mpix: corrupt picture: data ends early"), std::string::npos) << broken.error;
}

TEST_F(DensityTest, PngsShrinkToo) {
    useScratchRoot();
    Image img(4, 2, {200, 100, 50, 255});
    ASSERT_EQ(savePng(img, scratch_ + "/flat.png"), "");
    TextureCache::get().setPixelsPerPoint(0.5f);
    auto t = TextureCache::get().load("flat.png").value;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pixels(), (Bytes{200, 100, 50, 255, 200, 100, 50, 255}));
}

TEST_F(DensityTest, TheScreensLevelRisesAtOnceAndFallsOnlyWhenTwoStepsTooHigh) {
    struct Level {
        float needed, level;
    };
    for (Level c : {Level{1.5f, 1}, Level{1, 1}, Level{0.9f, 1}, Level{0.8409f, 0.8409f}, Level{0.5f, 0.5f},
                    Level{0.293f, 0.2973f}, Level{0.1f, kLowestPictureDensity}, Level{0, kLowestPictureDensity}})
        EXPECT_NEAR(pictureDensityLevel(c.needed), c.level, 1e-4) << c.needed;

    TextureCache& cache = TextureCache::get();
    struct Step {
        float pixelsPerPoint, density;
    };
    // A 450-pixel window on a 1536-point design, a little wider, back, then much smaller.
    for (Step s : {Step{0.293f, 0.2973f}, Step{0.2995f, 0.3536f}, Step{0.293f, 0.3536f}, Step{0.2f, 0.25f},
                   Step{0.6f, 0.7071f}, Step{2.f, 1}}) {
        cache.setPixelsPerPoint(s.pixelsPerPoint);
        EXPECT_NEAR(cache.density(), s.density, 1e-4) << s.pixelsPerPoint;
    }
}

TEST_F(DensityTest, APictureDrawnEnlargedIsKeptDenserFromThenOn) {
    useScratchRoot();
    TextureCache& cache = TextureCache::get();
    cache.setPixelsPerPoint(0.25f);
    auto t = loadHalves("zoom.mpix");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->storedWidth(), 4);
    auto whole = SpriteFrame::wholeTexture("zoom", t);

    // Not decoded yet: once held, it simply decodes at the density it needs.
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 16), 0), 0u);  // drawn at its own size
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 32), 0), 0u);  // twice its size: half a pixel a texel
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 32), kEnlargementHeldSeconds), 1u);
    EXPECT_EQ(t->storedWidth(), 8);
    t->pixels();

    // Shown already: the frames go on with the pixels there are while the
    // denser ones decode on the loading thread, then a later frame swaps them in.
    const Bytes shown = t->pixels();
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 64), 1), 0u);
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 64), 1 + kEnlargementHeldSeconds), 0u);
    EXPECT_EQ(t->storedWidth(), 8);
    EXPECT_EQ(t->pixels(), shown);
    EXPECT_EQ(cache.secondsUntilDensityDue(2), 0);  // a copy to swap in: a still screen wakes for it
    while (cache.prefetching()) std::this_thread::yield();
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 16), 2), 1u);
    EXPECT_EQ(t->storedWidth(), 16);
    EXPECT_EQ(t->pixels().size(), 16u * 16 * 4);
    EXPECT_EQ(cache.retiredBytes(), 0u) << "the replaced pixels went to a loading thread to be freed";
    EXPECT_EQ(cache.noteDrawn(frameList(*whole, 16), 3), 0u);
    EXPECT_EQ(t->storedWidth(), 16);  // drawn smaller again: no shrinking back
    // The largest scale seen holds for the next screen too.
    cache.setPixelsPerPoint(0.125f);
    EXPECT_EQ(t->storedWidth(), 8);  // 4 x 0.125: half density
    cache.setPixelsPerPoint(0.25f);
    EXPECT_EQ(t->storedWidth(), 16);

    // Pictures made in memory are not the cache's to shrink or grow.
    auto mem = makeRef<Texture>("page", 4, 4, Bytes(64, 255));
    auto memFrame = SpriteFrame::wholeTexture("page", mem);
    EXPECT_EQ(cache.noteDrawn(frameList(*memFrame, 64), 0), 0u);
    EXPECT_EQ(cache.noteDrawn(frameList(*memFrame, 64), 1), 0u);
}

// A 16-texel picture on a quarter-density screen is stored 4 wide; drawn 32
// points wide it needs 8, drawn 64 wide all 16. Frames as (seconds, points
// wide; 0 = not drawn).
TEST_F(DensityTest, APictureIsKeptAtTheDensityOfTheScaleItHeld) {
    useScratchRoot();
    TextureCache& cache = TextureCache::get();
    cache.setPixelsPerPoint(0.25f);
    struct Frame {
        double seconds;
        float size;
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        int storedWidth;
    };
    const Case cases[] = {
        {"a pop-in passing its peak within the hold", {{0, 64}, {0.2, 64}, {0.4, 16}, {1, 16}}, 4},
        {"resting at four times", {{0, 64}, {0.25, 64}, {0.5, 64}}, 16},
        {"held just short of the hold", {{0, 64}, {0.49, 64}}, 4},
        {"through four times to rest at twice", {{0, 64}, {0.3, 32}, {0.6, 32}}, 8},
        {"twice, then four times held", {{0, 32}, {0.3, 64}, {0.8, 64}}, 16},
        {"a frame at its own size breaks the hold", {{0, 64}, {0.3, 16}, {0.4, 64}, {0.7, 64}}, 4},
        {"a frame without it breaks the hold", {{0, 64}, {0.3, 0}, {0.4, 64}, {0.7, 64}}, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "held" + std::to_string(n++) + ".mpix";
        auto t = loadHalves(name);
        ASSERT_TRUE(t);
        auto whole = SpriteFrame::wholeTexture(name, t);
        for (Frame f : c.frames) cache.noteDrawn(f.size > 0 ? frameList(*whole, f.size) : RenderList(), f.seconds);
        EXPECT_EQ(t->storedWidth(), c.storedWidth) << c.what;
    }
}

TEST_F(DensityTest, AStillScreenWakesWhenAHoldComesDue) {
    useScratchRoot();
    TextureCache& cache = TextureCache::get();
    cache.setPixelsPerPoint(0.25f);
    auto t = loadHalves("rest.mpix");
    ASSERT_TRUE(t);
    auto whole = SpriteFrame::wholeTexture("rest", t);
    EXPECT_TRUE(std::isinf(cache.secondsUntilDensityDue(0)));
    cache.noteDrawn(frameList(*whole, 64), 10);
    EXPECT_NEAR(cache.secondsUntilDensityDue(10.2), kEnlargementHeldSeconds - 0.2, 1e-9);
    cache.noteDrawn(frameList(*whole, 64), 10 + kEnlargementHeldSeconds);
    EXPECT_EQ(t->storedWidth(), 16);
    EXPECT_TRUE(std::isinf(cache.secondsUntilDensityDue(11)));  // nothing more to raise
    cache.noteDrawn(RenderList(), 11);
    EXPECT_TRUE(std::isinf(cache.secondsUntilDensityDue(11)));
}

// The first screen's pictures decode on several loading threads at once:
// each one whole, at its density, once, whatever the number of threads.
TEST_F(DensityTest, APrefetchSharedOverSeveralThreadsDecodesEachPictureAsOneThreadWould) {
    useScratchRoot();
    TextureCache& cache = TextureCache::get();
    cache.setPixelsPerPoint(0.5f);
    const uint32_t sides[] = {6, 40, 18, 64, 10};
    std::vector<RefPtr<Texture>> pictures;
    std::vector<Bytes> alone;
    for (uint32_t side : sides) {
        const std::string name = "p" + std::to_string(side) + ".mpix";
        writeHalves(name, side, side / 2);
        pictures.push_back(cache.load(name).value);
        ASSERT_TRUE(pictures.back());
        auto bytes = Assets::get().readBytes(name).value;
        alone.push_back(decodePixShrunk(bytes, name, pictures.back()->storedWidth(), pictures.back()->storedHeight()).value);
    }
    for (int threads : {0, 1, 3, 16}) {
        for (auto& p : pictures) p->releasePixels();
        std::vector<RefPtr<Texture>> batch = pictures;
        batch.push_back(pictures[1]);  // a picture listed twice decodes once
        cache.prefetch(batch, threads);
        cache.finishPrefetch();
        for (size_t i = 0; i < pictures.size(); ++i) {
            ASSERT_TRUE(pictures[i]->resident()) << pictures[i]->name() << " on " << threads << " threads";
            EXPECT_EQ(pictures[i]->pixels(), alone[i]) << pictures[i]->name() << " on " << threads << " threads";
        }
    }
    // What a list draws, once each, and only what can be decoded again.
    RenderList list;
    for (int i : {1, 0, 1}) list.quads.push_back(frameList(*SpriteFrame::wholeTexture("f", pictures[size_t(i)]), 4).quads[0]);
    auto page = makeRef<Texture>("page", 4, 4, Bytes(64, 255));
    list.quads.push_back(frameList(*SpriteFrame::wholeTexture("page", page), 4).quads[0]);
    const std::vector<RefPtr<Texture>> drawn = picturesDrawn(list);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].get(), pictures[1].get());
    EXPECT_EQ(drawn[1].get(), pictures[0].get());
}

// A copy shrunk in advance is read for exactly its level; one of the wrong
// size is reported and the whole picture shrunk instead.
TEST_F(DensityTest, ACopyShrunkInAdvanceIsReadAtItsLevelAndAWrongOneIsPassedOver) {
    useScratchRoot();
    writeHalves("pic.mpix", 16, 8);
    // Level 4 (one half) stores 8 x 4; the copy is all green, to tell it apart.
    Bytes green;
    for (int i = 0; i < 8 * 4; ++i) green.insert(green.end(), {uint8_t(kLit | 0), 0, 255, 0, 255});
    write(shrunkCopyName("pic.mpix", 4), cat(header(8, 4), green));
    write(shrunkCopyName("pic.mpix", 8), cat(header(3, 3), Bytes{uint8_t(kLit | 8)}));  // 4 x 2 is asked for
    EXPECT_EQ(shrunkCopyName("pic.mpix", 4), "pic.level4.mpix");
    EXPECT_EQ(shrunkCopyName("pic.png", 4), "");

    TextureCache& cache = TextureCache::get();
    cache.setPixelsPerPoint(0.5f);
    auto t = cache.load("pic.mpix").value;
    ASSERT_TRUE(t);
    ASSERT_EQ(t->storedWidth(), 8);
    EXPECT_EQ(Bytes(t->pixels().begin(), t->pixels().begin() + 4), (Bytes{0, 255, 0, 255}));

    // At another level (no copy) the picture itself is shrunk.
    cache.setPixelsPerPoint(0.7f);
    ASSERT_EQ(t->storedWidth(), 11);
    EXPECT_EQ(Bytes(t->pixels().begin(), t->pixels().begin() + 4), (Bytes{255, 0, 0, 255}));

    cache.setPixelsPerPoint(0.25f);
    ASSERT_EQ(t->storedWidth(), 4);
    EXPECT_EQ(Bytes(t->pixels().begin(), t->pixels().begin() + 4), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(t->pixels().size(), 4u * 2 * 4);
    EXPECT_EQ(gfxtest::reportedCount("asset pic.level8.mpix: shrunk copy is 3x3, not 4x2"), 1);
}
