// The GL on a render thread of its own, in an off-screen GL ES 2 context:
// frames handed over draw what they held when they were staged, even when
// the game changes a texture in place (a glyph page gaining glyphs) or a
// picture's pixels go before the render thread gets to them; at most one
// frame waits in the queue; stopping with work queued gives every texture
// reference back on the game's thread.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "engine/assets.h"
#include "engine/render_list.h"
#include "engine/texture_cache.h"
#include "gl_render_thread.h"
#include "gl_renderer.h"
#include "gl_texture_ledger.h"
#include "offscreen_egl.h"

namespace {

constexpr int kW = 96, kH = 64;

// A page of coverage with a band of rows at `level`.
std::vector<uint8_t> page(int side, uint8_t level) {
    std::vector<uint8_t> a(size_t(side) * side, 40);
    for (int y = side / 4; y < side / 2; ++y) std::fill_n(&a[size_t(y) * side], side, level);
    return a;
}

eng::Quad quadOf(const eng::Texture* t, float x, float y, float size, eng::Color4 color) {
    eng::Quad q;
    q.texture = t;
    q.corner[0] = {x, y}, q.corner[1] = {x + size, y}, q.corner[2] = {x + size, y + size}, q.corner[3] = {x, y + size};
    q.uv[0] = {0, 1}, q.uv[1] = {1, 1}, q.uv[2] = {1, 0}, q.uv[3] = {0, 0};
    q.color = color;
    return q;
}

// A backdrop, the glyph page and (when given) a picture, each held by the list.
eng::RenderList frame(eng::Texture* glyphs, eng::Texture* picture) {
    eng::RenderList list;
    list.add(quadOf(nullptr, 0, 0, kW, {30, 60, 90, 255}));
    if (glyphs) {
        list.add(quadOf(glyphs, 4, 4, 40, {255, 220, 120, 255}));
        list.keepAlive.emplace_back(glyphs);
    }
    if (picture) {
        list.add(quadOf(picture, 50, 10, 40, {255, 255, 255, 255}));
        list.keepAlive.emplace_back(picture);
    }
    return list;
}

// The render thread's surface: every frame read back in order; presenting
// can be held until the test lets it go.
struct HeldSurface {
    testsupport::OffscreenEgl egl{kW, kH};
    std::mutex m;
    std::condition_variable cv;
    bool holding = false;
    int presents = 0;
    std::vector<std::vector<uint8_t>> frames;

    desktop::GlSurface surface() {
        desktop::GlSurface s;
        s.makeCurrent = [this](std::string& e) {
            if (egl.makeCurrent()) return true;
            e = "no off-screen GL ES 2 context";
            return false;
        };
        s.readPixels = [this] {
            std::vector<uint8_t> px = egl.readBottomUp();
            std::lock_guard<std::mutex> lock(m);
            frames.push_back(std::move(px));
            return eng::Image();
        };
        s.present = [this] {
            glFinish();
            std::unique_lock<std::mutex> lock(m);
            ++presents;
            cv.notify_all();
            cv.wait(lock, [this] { return !holding; });
        };
        s.release = [] { testsupport::OffscreenEgl::release(); };
        return s;
    }
    void hold(bool on) {
        std::lock_guard<std::mutex> lock(m);
        holding = on;
        cv.notify_all();
    }
    void waitForPresents(int n) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return presents >= n; });
    }
};

class GlRenderThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Assets::get().setRoot(MORLO_ASSETS_DIR);
        eng::TextureCache::get().clear();
        std::string error;
        ASSERT_TRUE(gl.start(surface.surface(), error)) << error << " (Mesa's EGL is installed by tools/setup.sh)";
        ledger.setMaxTextureSize(gl.maxTextureSize());
    }
    void TearDown() override {
        gl.stop();
        eng::TextureCache::get().clear();
    }
    // Stages `list` as the desktop does (the work takes it) and hands it over.
    void handOver(eng::RenderList list, const eng::RenderList** shown = nullptr) {
        gl.reap(shown ? *shown : nullptr);
        std::unique_ptr<desktop::GlWork> w = gl.acquire();
        w->list = std::move(list);
        ledger.stageFrame(w->list, kW, kH, 1, w->batch);
        w->readBack = true;
        if (shown) *shown = &w->list;
        gl.submit(std::move(w));
    }
    // What one thread draws of `list`, with the textures as they are now.
    std::vector<uint8_t> reference(const eng::RenderList& list) {
        testsupport::OffscreenEgl egl(kW, kH);
        std::vector<uint8_t> px;
        // In a thread of its own: this one must not take the render thread's context.
        std::thread([&] {
            if (!egl.makeCurrent()) return;
            {
                desktop::GlRenderer r;
                std::string error;
                if (!r.init(error)) return;
                r.draw(list, kW, kH, 1);
                px = egl.readBottomUp();
            }
            testsupport::OffscreenEgl::release();
        }).join();
        return px;
    }

    HeldSurface surface;
    desktop::GlRenderThread gl;
    desktop::GlTextureLedger ledger;
};

TEST_F(GlRenderThreadTest, AFrameDrawsWhatItsTexturesHeldWhenStagedWhateverTheGameDoesToThemMeanwhile) {
    constexpr int side = 32;
    auto glyphs = eng::makeRef<eng::Texture>("glyphs", side, side, page(side, 90), eng::PixelFormat::A8);
    eng::RefPtr<eng::Texture> picture = eng::TextureCache::get().texture("particle/dot.mpix");
    ASSERT_TRUE(picture);
    const std::vector<uint8_t> before = reference(frame(glyphs.get(), picture.get()));

    // The render thread is kept busy presenting a first frame while the
    // next, the first to draw both textures, is staged and waits.
    surface.hold(true);
    const eng::RenderList* shown = nullptr;
    handOver(frame(nullptr, nullptr), &shown);
    surface.waitForPresents(1);
    handOver(frame(glyphs.get(), picture.get()), &shown);
    EXPECT_FALSE(picture->resident()) << "its decoded pixels went with the batch";
    // Meanwhile the page gains glyphs, in place, before the render thread has uploaded it.
    std::vector<uint8_t> changed = page(side, 230);
    std::copy(changed.begin(), changed.end(), glyphs->editPixels().begin());
    glyphs->markChanged(side / 4, side / 2);
    const std::vector<uint8_t> after = reference(frame(glyphs.get(), picture.get()));
    ASSERT_NE(before, after);
    surface.hold(false);
    handOver(frame(glyphs.get(), picture.get()), &shown);
    gl.finish();

    std::lock_guard<std::mutex> lock(surface.m);
    ASSERT_EQ(surface.frames.size(), 3u);
    EXPECT_EQ(surface.frames[1], before) << "drawn from the rows as they were when handed over";
    EXPECT_EQ(surface.frames[2], after) << "the changed rows reached the GL with the next frame";
}

TEST_F(GlRenderThreadTest, AtMostOneFrameWaitsAndStoppingGivesEveryReferenceBack) {
    auto glyphs = eng::makeRef<eng::Texture>("glyphs", 16, 16, page(16, 200), eng::PixelFormat::A8);
    surface.hold(true);
    handOver(frame(glyphs.get(), nullptr));
    surface.waitForPresents(1);
    handOver(frame(glyphs.get(), nullptr));  // waits in the queue
    auto third = std::async(std::launch::async, [&] { handOver(frame(glyphs.get(), nullptr)); });
    EXPECT_EQ(third.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "a second frame was queued behind one already waiting";
    surface.hold(false);
    third.get();
    // Stopped with frames still queued or drawing: the lists' references
    // are given back here, on the game's thread.
    handOver(frame(glyphs.get(), nullptr));
    handOver(frame(glyphs.get(), nullptr));
    gl.stop();
    EXPECT_EQ(glyphs->refCount(), 1);
    EXPECT_FALSE(gl.running());
}

}  // namespace
