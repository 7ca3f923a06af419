// render() draws into whatever GL ES 2 context the host made current: here
// an off-screen one (Mesa's surfaceless EGL), checked against the software
// renderer's drawing of the same scene.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/software_renderer.h"
#include "native_game.h"
#include "offscreen_egl.h"

namespace {

constexpr int kW = 270, kH = 480;

// One pbuffer surface with its own context, as a host's GLSurfaceView has.
struct OffscreenContext : testsupport::OffscreenEgl {
    OffscreenContext() : OffscreenEgl(kW, kH, /*withAlpha=*/true) {}
    eng::Image read() const {
        eng::Image img(kW, kH);
        const std::vector<uint8_t> raw = readBottomUp();
        const size_t row = size_t(kW) * 4;
        for (int y = 0; y < kH; ++y)  // GL's row 0 is the bottom one
            std::copy_n(&raw[size_t(kH - 1 - y) * row], row, &img.rgba[size_t(y) * row]);
        return img;
    }
};

// Mean difference per channel, and the share of pixels that are not black.
struct Comparison {
    double meanDiff = 0, litShare = 0;
};
Comparison compare(const eng::Image& a, const eng::Image& b) {
    Comparison c;
    double sum = 0;
    size_t lit = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t k = 0; k < 3; ++k) sum += std::abs(int(a.rgba[i + k]) - int(b.rgba[i + k]));
        lit += (a.rgba[i] | a.rgba[i + 1] | a.rgba[i + 2]) > 16;
    }
    c.meanDiff = sum / (a.rgba.size() / 4 * 3);
    c.litShare = double(lit) / (a.rgba.size() / 4);
    return c;
}

class NativeRender : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("morlo-render-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        android::GameConfig c;
        c.assetsDir = MORLO_ASSETS_DIR;
        c.storePath = (dir_ / "store.json").string();
        c.widthPx = kW;
        c.heightPx = kH;
        c.seed = 2;
        std::string error;
        ASSERT_TRUE(game_.init(c, error)) << error;
        for (int i = 0; i < 60; ++i) game_.frame(1.0 / 60);
    }
    void TearDown() override {
        game_.shutdown();
        OffscreenContext::release();
        std::filesystem::remove_all(dir_);
    }
    eng::Image software() const {
        eng::RasterOptions ro;
        ro.scale = eng::Director::get().contentScale();
        return eng::renderScene(eng::Director::get().runningScene(), kW, kH, ro);
    }

    std::filesystem::path dir_;
    android::NativeGame game_;
};

// GL and the software rasterizer differ by rounding only (the desktop's
// window test sees about 0.2 per channel).
constexpr double kMaxMeanDiff = 1.0;

TEST_F(NativeRender, DrawsTheMenuAsTheSoftwareRendererDoes) {
    OffscreenContext ctx;
    ASSERT_TRUE(ctx.makeCurrent()) << "no off-screen GL ES 2 context (Mesa's EGL is installed by tools/setup.sh)";
    game_.render();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Comparison c = compare(ctx.read(), software());
    EXPECT_GT(c.litShare, 0.5) << "the menu covers the screen";
    EXPECT_LT(c.meanDiff, kMaxMeanDiff);
}

TEST_F(NativeRender, ARecreatedSurfaceGetsAFreshRendererThatLeavesTheHostsObjectsAlone) {
    auto first = std::make_unique<OffscreenContext>();
    ASSERT_TRUE(first->makeCurrent());
    game_.render();
    OffscreenContext second;
    ASSERT_TRUE(second.makeCurrent());
    first.reset();  // the old surface and its context are gone
    // The host's own objects in the new context get the lowest names, the
    // very names the old renderer's objects had.
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    GLuint hostBuffer = 0;
    glGenBuffers(1, &hostBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, hostBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    game_.render();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_LT(compare(second.read(), software()).meanDiff, kMaxMeanDiff) << "drawn in the new context";
    game_.shutdown();  // drops the renderer while its context is current
    EXPECT_TRUE(glIsTexture(hostTexture)) << "the renderer deleted a host texture";
    EXPECT_TRUE(glIsBuffer(hostBuffer)) << "the renderer deleted a host buffer";
}

TEST_F(NativeRender, WithoutAContextNothingIsDrawnAndOneLineSaysSo) {
    OffscreenContext::release();
    eng::log::clearReported();
    eng::log::setQuiet(true);
    game_.render();
    game_.render();
    eng::log::setQuiet(false);
    int lines = 0;
    for (const auto& l : eng::log::reported()) lines += l.find("no current GL context") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
