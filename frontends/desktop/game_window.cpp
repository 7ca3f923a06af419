/*
 * Owns the SDL video subsystem, the window and an optional OpenGL ES context, and reads the drawn
 * frame back as an image. open() comes first and builds them in that order; without GL it stops at
 * the window, and context_ stays null. That null is what later calls test to choose between GL and
 * the plain window surface. dropGl() returns an open window to that state.
 */
#include "game_window.h"

#include "gl_api.h"

#include <cstring>

namespace desktop {

// Released in reverse order of creation. Each step checks its own member, so this also cleans up
// after an open() that failed halfway.
GameWindow::~GameWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// On failure it returns at once with the reason in error and leaves what was already made to the
// destructor.
bool GameWindow::open(const WindowSettings& s, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    // Window surfaces straight through the window system: SDL's default would
    // draw them through a GL texture, all of it on every update.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, s.surface.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, s.surface.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, s.surface.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, s.surface.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, s.surface.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, s.surface.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    // With high-DPI allowed, the drawable may have more pixels than the window has coordinates,
    // which is why drawableSize() and windowSize() are separate.
    Uint32 flags = (s.gl ? SDL_WINDOW_OPENGL : 0) | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    int w = s.width, h = s.height, x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (s.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Made at the screen's size from the start: without a window manager
        // the full-screen request alone leaves the window as it was.
        SDL_DisplayMode mode;
        // If the display mode cannot be read, the requested size and centred position stay in use.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            w = mode.w;
            h = mode.h;
            x = y = 0;
        }
    }
    window_ = SDL_CreateWindow(s.title.c_str(), x, y, w, h, flags);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    if (!s.gl) return true;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = std::string("cannot create an OpenGL ES 2.0 context: ") + SDL_GetError();
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        error = std::string("cannot use the OpenGL ES context: ") + SDL_GetError();
        return false;
    }
    // Loaded only once the context is current, since on some platforms GL function addresses
    // depend on it.
    if (!gl::load(error)) return false;
    // Vsync where the display has it; the frame loop paces itself as well,
    // since on some displays (a virtual one) the swap never waits.
    SDL_GL_SetSwapInterval(s.vsync ? 1 : 0);
    return true;
}

// Unbinds the context before deleting it, and does nothing if there is none, so a repeated call is
// harmless. The window itself stays open.
void GameWindow::dropGl() {
    if (!context_) return;
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

// The sizes come from whatever is drawn to: the GL drawable, else the window surface. If no
// surface can be had, the size in window coordinates stands in, which may be smaller than the
// pixel size on a high-density screen.
void GameWindow::drawableSize(int& w, int& h) const {
    if (context_) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    } else if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
        w = s->w;
        h = s->h;
    } else {
        SDL_GetWindowSize(window_, &w, &h);
    }
}

void GameWindow::windowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }

// Asks SDL for the window's present state rather than following events.
bool GameWindow::hidden() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0;
}

bool GameWindow::makeCurrent(std::string& error) {
    if (!context_) {
        error = "no OpenGL ES context";
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        error = std::string("cannot use the OpenGL ES context: ") + SDL_GetError();
        return false;
    }
    return true;
}

// A context can be current on only one thread at a time, so it has to be released here before
// another thread can take it with makeCurrent().
void GameWindow::releaseContext() {
    if (context_) SDL_GL_MakeCurrent(window_, nullptr);
}

void GameWindow::present() { SDL_GL_SwapWindow(window_); }

// Needs the context current, and should run before present(), because the back buffer's contents
// are undefined after a swap.
eng::Image GameWindow::readPixels() const {
    int w = 0, h = 0;
    drawableSize(w, h);
    eng::Image img(w, h);
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // GL's row 0 is the bottom one.
    const size_t row = static_cast<size_t>(w) * 4;
    // Rows are copied in reverse: with h = 3, image row 0 takes GL row 2, row 1 takes row 1 and
    // row 2 takes row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
    // Alpha is every fourth byte from index 3; forcing it to 255 keeps leftover blending alpha
    // from making the image see-through.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

std::string GameWindow::describeContext() const {
    auto str = [](GLenum e) {
        // glGetString returns null on failure, for instance with no current context, and a
        // std::string must not be built from null.
        const auto* s = reinterpret_cast<const char*>(glGetString(e));
        return std::string(s ? s : "?");
    };
    return str(GL_VERSION) + " (" + str(GL_RENDERER) + ")";
}

}  // namespace desktop
