// The GL renderer in an off-screen GL ES 2 context (Mesa's surfaceless
// EGL): an alpha texture draws exactly as the white RGBA texture it stands
// for; additive and normal quads share draw calls and still blend as the
// software renderer does; drawing only what changed ends on the same frame
// as drawing all of it; pictures decoded ahead are uploaded before their
// first draw and stay while something holds them.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/assets.h"
#include "engine/damage.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/texture_cache.h"
#include "gl_renderer.h"
#include "offscreen_egl.h"

namespace {

constexpr int kW = 160, kH = 120;

// A context of the test's size, made current for the test's length.
struct OffscreenContext : testsupport::OffscreenEgl {
    OffscreenContext() : OffscreenEgl(kW, kH) { current_ = makeCurrent(); }
    bool current() const { return current_; }

private:
    bool current_ = false;
};

// Coverage with soft edges and odd values, as glyphs have.
std::vector<uint8_t> coverage(int w, int h, int seed) {
    std::vector<uint8_t> a(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = uint8_t((x * 37 + y * 91 + seed * 53 + x * y) % 256);
    return a;
}

std::vector<uint8_t> whiteRgba(const std::vector<uint8_t>& alpha) {
    std::vector<uint8_t> px(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) std::fill_n(&px[i * 4], 4, alpha[i]);
    return px;
}

// A backdrop, then the texture three times: tinted and faded, rotated and
// enlarged, added.
eng::RenderList scene(const eng::Texture* t) {
    eng::RenderList list;
    eng::Quad back;
    back.corner[0] = {0, 0}, back.corner[1] = {kW, 0}, back.corner[2] = {kW, kH}, back.corner[3] = {0, kH};
    back.color = {40, 70, 110, 255};
    list.add(back);
    auto put = [&](float cx, float cy, float size, float angle, eng::Color4 color, eng::BlendMode blend) {
        eng::Quad q;
        q.texture = t;
        const float c = std::cos(angle) * size / 2, s = std::sin(angle) * size / 2;
        const eng::Vec2 d[4] = {{-c + s, -s - c}, {c + s, s - c}, {c - s, s + c}, {-c - s, -s + c}};
        const eng::Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        for (int i = 0; i < 4; ++i) {
            q.corner[i] = {cx + d[i].x, cy + d[i].y};
            q.uv[i] = uv[i];
        }
        q.color = color;
        q.blend = blend;
        list.add(q);
    };
    put(40, 40, 50, 0, {250, 120, 30, 160}, eng::BlendMode::Normal);
    put(95, 70, 90, 0.5f, {255, 255, 255, 255}, eng::BlendMode::Normal);
    put(120, 40, 40, -0.3f, {90, 200, 255, 200}, eng::BlendMode::Additive);
    return list;
}

// A current context and an initialised renderer for each test.
class GlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ctx.current()) << "no off-screen GL ES 2 context (Mesa's EGL is installed by tools/setup.sh)";
        std::string error;
        ASSERT_TRUE(renderer.init(error)) << error;
    }
    OffscreenContext ctx;
    desktop::GlRenderer renderer;
};

// Drawing the repository's pictures, from an empty texture cache.
class GlRendererPictureTest : public GlRendererTest {
protected:
    void SetUp() override {
        eng::Assets::get().setRoot(MORLO_ASSETS_DIR);
        eng::TextureCache::get().clear();
        GlRendererTest::SetUp();
    }
    void TearDown() override { eng::TextureCache::get().clear(); }
};

TEST_F(GlRendererTest, AnAlphaTextureDrawsAsTheWhiteRgbaTextureItStandsFor) {
    constexpr int side = 32;
    std::vector<uint8_t> alpha = coverage(side, side, 1);
    auto a8 = eng::makeRef<eng::Texture>("a8", side, side, alpha, eng::PixelFormat::A8);
    auto rgba = eng::makeRef<eng::Texture>("rgba", side, side, whiteRgba(alpha));

    renderer.draw(scene(a8.get()), kW, kH, 1);
    const std::vector<uint8_t> fromAlpha = ctx.readBottomUp();
    renderer.draw(scene(rgba.get()), kW, kH, 1);
    const std::vector<uint8_t> fromRgba = ctx.readBottomUp();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    renderer.draw(scene(nullptr), kW, kH, 1);
    EXPECT_NE(fromAlpha, ctx.readBottomUp()) << "the texture drew nothing";
    EXPECT_EQ(fromAlpha, fromRgba);

    // Rows changed in place go up as rows of alpha, not of RGBA.
    std::vector<uint8_t> changed = coverage(side, side, 2);
    for (int y = 11; y < 23; ++y)
        std::copy_n(&changed[size_t(y) * side], side, &a8->editPixels()[size_t(y) * side]);
    a8->markChanged(11, 23);
    std::vector<uint8_t> now = a8->pixels();
    auto rgbaNow = eng::makeRef<eng::Texture>("rgba now", side, side, whiteRgba(now));
    renderer.draw(scene(a8.get()), kW, kH, 1);
    const std::vector<uint8_t> updated = ctx.readBottomUp();
    renderer.draw(scene(rgbaNow.get()), kW, kH, 1);
    EXPECT_NE(updated, fromAlpha) << "the changed rows did not reach the GL";
    EXPECT_EQ(updated, ctx.readBottomUp());
}

// The largest difference of a colour channel between two frames read back.
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return a.size() == b.size() ? worst : 256;
}

// A software drawing as the GL reads it back, row 0 at the bottom.
std::vector<uint8_t> bottomUp(const eng::Image& img) {
    std::vector<uint8_t> px(img.rgba.size());
    const size_t row = size_t(img.width) * 4;
    for (int y = 0; y < img.height; ++y)
        std::copy_n(&img.rgba[size_t(y) * row], row, &px[size_t(img.height - 1 - y) * row]);
    return px;
}

TEST_F(GlRendererTest, AdditiveAndNormalQuadsShareADrawCallAndStillBlendAsTheSoftwareRendererDoes) {
    auto texture = eng::makeRef<eng::Texture>("rgba", 32, 32, whiteRgba(coverage(32, 32, 3)));
    eng::RenderList list = scene(texture.get());
    renderer.draw(list, kW, kH, 1);
    EXPECT_EQ(renderer.drawCalls(), 2) << "the backdrop, then all three quads of the one texture";
    eng::Image soft(kW, kH, {0, 0, 0, 255});
    eng::rasterize(list, soft);
    // Each layer's blend may round apart by one or two where they overlap;
    // an additive quad blended as source-over would be tens off.
    EXPECT_LE(largestDifference(ctx.readBottomUp(), bottomUp(soft)), 3);
}

TEST_F(GlRendererTest, DrawingWhatChangedEndsOnTheFrameADrawingOfAllGives) {
    desktop::GlRenderer reference;
    std::string error;
    ASSERT_TRUE(reference.init(error)) << error;
    auto texture = eng::makeRef<eng::Texture>("rgba", 32, 32, whiteRgba(coverage(32, 32, 4)));
    // Frames as play has them: all of it new (drawn straight to the screen),
    // then one quad moving (the kept frame is drawn anew), then two moving
    // far apart (two areas), then most of the screen again.
    auto frame = [&](float dx, float dy, float grow) {
        eng::RenderList list = scene(texture.get());
        for (int i = 0; i < 4; ++i) list.quads[1].corner[i].x += dx;
        for (int i = 0; i < 4; ++i) list.quads[3].corner[i].y += dy;
        list.quads[2].corner[2].x += grow;
        return list;
    };
    const eng::RenderList frames[] = {frame(0, 0, 0), frame(3, 0, 0), frame(5, -6, 0), frame(5, -6, 0),
                                      frame(-20, 9, 60), frame(-19, 9, 60)};
    eng::RenderList shown;
    eng::TextureVersions versions;
    bool first = true;
    for (const eng::RenderList& list : frames) {
        std::vector<eng::PixelRect> areas = eng::changedAreas(shown, versions, list, kW, kH, 1);
        if (first) areas.assign(1, eng::PixelRect{0, 0, kW, kH});
        first = false;
        if (!areas.empty()) {
            ASSERT_TRUE(renderer.drawChanged(list, kW, kH, 1, areas));
        }
        const std::vector<uint8_t> patched = ctx.readBottomUp();
        reference.draw(list, kW, kH, 1);
        // The kept frame (an RGBA texture) may round a blend one apart from
        // the window's own buffer; a stale or missed area is far more.
        EXPECT_LE(largestDifference(patched, ctx.readBottomUp()), 1) << "after " << areas.size() << " areas";
        shown = list;
        versions = eng::textureVersions(shown);
    }
}

TEST_F(GlRendererPictureTest, PicturesDecodedAheadAreUploadedBeforeTheirFirstDrawAndStayWhileHeld) {
    eng::RefPtr<eng::Texture> held = eng::TextureCache::get().texture("particle/dot.mpix");
    eng::RefPtr<eng::Texture> loose = eng::TextureCache::get().texture("particle/star.mpix");
    ASSERT_TRUE(held && loose);
    ASSERT_FALSE(held->pixels().empty()) << "decoded, as a prefetch leaves it";
    EXPECT_FALSE(renderer.uploadAhead(size_t(1) << 20)) << "nothing left waiting";
    EXPECT_EQ(renderer.uploadedAhead(), 1) << "only the decoded picture goes up";
    EXPECT_FALSE(held->resident()) << "the GL's copy stands in for the decoded pixels";

    renderer.draw(scene(held.get()), kW, kH, 1);
    EXPECT_EQ(renderer.uploads(), 0) << "the first draw found it uploaded";
    const std::vector<uint8_t> first = ctx.readBottomUp();
    renderer.draw(scene(loose.get()), kW, kH, 1);
    EXPECT_EQ(renderer.uploads(), 1) << "not decoded ahead: uploaded by its first draw";

    // Long undrawn: the picture this test holds stays; the one only the
    // cache holds leaves the GL and is uploaded again when drawn.
    const eng::Texture* looseTexture = loose.get();
    loose = nullptr;
    renderer.uploadAhead(size_t(1) << 20);
    for (int i = 0; i < 130; ++i) renderer.draw(scene(nullptr), kW, kH, 1);
    renderer.draw(scene(held.get()), kW, kH, 1);
    EXPECT_EQ(renderer.uploads(), 0);
    EXPECT_EQ(ctx.readBottomUp(), first);
    renderer.draw(scene(looseTexture), kW, kH, 1);
    EXPECT_EQ(renderer.uploads(), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlRendererPictureTest, APictureKeptDenserDrawsFromItsOldCopyUntilTheNewOneIsDecodedAhead) {
    eng::RefPtr<eng::Texture> picture = eng::TextureCache::get().texture("particle/star.mpix");
    ASSERT_TRUE(picture);
    picture->setDensity(0.5f);
    picture->pixels();
    renderer.uploadAhead(size_t(1) << 20);
    ASSERT_EQ(renderer.uploadedAhead(), 1);

    // Drawn enlarged, it is kept denser: the frame draws the old copy and decodes nothing.
    ASSERT_TRUE(picture->setDensity(1));
    renderer.draw(scene(picture.get()), kW, kH, 1);
    EXPECT_EQ(renderer.uploads(), 0);
    EXPECT_FALSE(picture->resident()) << "decoded in the frame";
    // Between frames it decodes on the loading thread, then goes up.
    for (int i = 0; i < 1000 && renderer.uploadedAhead() < 2; ++i) {
        renderer.uploadAhead(size_t(1) << 20);
        eng::TextureCache::get().finishPrefetch();
    }
    EXPECT_EQ(renderer.uploadedAhead(), 2);
    renderer.draw(scene(picture.get()), kW, kH, 1);
    EXPECT_EQ(renderer.uploads(), 0);
    const std::vector<uint8_t> dense = ctx.readBottomUp();
    desktop::GlRenderer fresh;
    std::string error;
    ASSERT_TRUE(fresh.init(error)) << error;
    fresh.draw(scene(picture.get()), kW, kH, 1);
    EXPECT_EQ(dense, ctx.readBottomUp()) << "drawn from the denser pixels";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
