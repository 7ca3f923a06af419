#pragma once
// A GL ES 2 context with a pbuffer surface of its own, on Mesa's surfaceless
// EGL platform: how tests and benchmarks draw with a GL renderer without a
// window or a display. Header-only; the user links EGL and GLESv2.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

namespace testsupport {

class OffscreenEgl {
public:
    // Made, not yet current. `withAlpha` asks the surface for an alpha
    // channel, as a host's surface view has; without it reads give alpha 255.
    OffscreenEgl(int width, int height, bool withAlpha = false) : width_(width), height_(height) {
        auto getDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getDisplay) return;
        display_ = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, nullptr, nullptr)) return;
        const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      withAlpha ? 8 : 0,
                                EGL_NONE};
        EGLConfig config;
        EGLint n = 0;
        if (!eglChooseConfig(display_, attrs, &config, 1, &n) || n < 1) return;
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        surface_ = eglCreatePbufferSurface(display_, config, size);
        eglBindAPI(EGL_OPENGL_ES_API);
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
    }
    ~OffscreenEgl() {
        if (display_ == EGL_NO_DISPLAY) return;
        if (eglGetCurrentContext() == context_) release();
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        if (surface_ != EGL_NO_SURFACE) eglDestroySurface(display_, surface_);
    }
    OffscreenEgl(const OffscreenEgl&) = delete;
    OffscreenEgl& operator=(const OffscreenEgl&) = delete;

    // False when this machine has no such context (Mesa's EGL missing).
    bool makeCurrent() {
        return context_ != EGL_NO_CONTEXT && surface_ != EGL_NO_SURFACE &&
               eglMakeCurrent(display_, surface_, surface_, context_);
    }
    static void release() { eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    // The surface's RGBA pixels in GL's order: row 0 is the bottom one.
    std::vector<uint8_t> readBottomUp() const {
        std::vector<uint8_t> px(static_cast<size_t>(width_) * height_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }

private:
    int width_, height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace testsupport
