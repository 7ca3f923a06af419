// The GL renderer against itself in an off-screen GL ES 2 context (Mesa's
// surfaceless EGL): an alpha texture draws exactly as the white RGBA texture
// it stands for, also after rows of it changed in place.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render_list.h"
#include "gl_renderer.h"

namespace {

constexpr int kW = 160, kH = 120;

class OffscreenContext {
public:
    OffscreenContext() {
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return;
        display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display_, attrs, &config, 1, &n) || n < 1) return;
        const EGLint size[] = {EGL_WIDTH, kW, EGL_HEIGHT, kH, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, size);
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
        current_ = surface_ != EGL_NO_SURFACE && context_ != EGL_NO_CONTEXT &&
                   eglMakeCurrent(display_, surface_, surface_, context_);
    }
    ~OffscreenContext() {
        if (display_ == EGL_NO_DISPLAY) return;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    }
    bool current() const { return current_; }
    static std::vector<uint8_t> read() {
        std::vector<uint8_t> px(size_t(kW) * kH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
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

TEST(GlRenderer, AnAlphaTextureDrawsAsTheWhiteRgbaTextureItStandsFor) {
    OffscreenContext ctx;
    ASSERT_TRUE(ctx.current()) << "no off-screen GL ES 2 context (Mesa's EGL is installed by tools/setup.sh)";
    desktop::GlRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.init(error)) << error;
    constexpr int side = 32;
    std::vector<uint8_t> alpha = coverage(side, side, 1);
    auto a8 = eng::makeRef<eng::Texture>("a8", side, side, alpha, eng::PixelFormat::A8);
    auto rgba = eng::makeRef<eng::Texture>("rgba", side, side, whiteRgba(alpha));

    renderer.draw(scene(a8.get()), kW, kH, 1);
    const std::vector<uint8_t> fromAlpha = OffscreenContext::read();
    renderer.draw(scene(rgba.get()), kW, kH, 1);
    const std::vector<uint8_t> fromRgba = OffscreenContext::read();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    renderer.draw(scene(nullptr), kW, kH, 1);
    EXPECT_NE(fromAlpha, OffscreenContext::read()) << "the texture drew nothing";
    EXPECT_EQ(fromAlpha, fromRgba);

    // Rows changed in place go up as rows of alpha, not of RGBA.
    std::vector<uint8_t> changed = coverage(side, side, 2);
    for (int y = 11; y < 23; ++y)
        std::copy_n(&changed[size_t(y) * side], side, &a8->editPixels()[size_t(y) * side]);
    a8->markChanged(11, 23);
    std::vector<uint8_t> now = a8->pixels();
    auto rgbaNow = eng::makeRef<eng::Texture>("rgba now", side, side, whiteRgba(now));
    renderer.draw(scene(a8.get()), kW, kH, 1);
    const std::vector<uint8_t> updated = OffscreenContext::read();
    renderer.draw(scene(rgbaNow.get()), kW, kH, 1);
    EXPECT_NE(updated, fromAlpha) << "the changed rows did not reach the GL";
    EXPECT_EQ(updated, OffscreenContext::read());
}

}  // namespace
