#pragma once
// The SDL window with its OpenGL ES 2.0 context, or without one for the
// software renderer.
#include <string>

#include <SDL.h>

#include "engine/director.h"
#include "engine/software_renderer.h"

namespace desktop {

struct WindowSettings {
    std::string title = "morlo";
    int width = 450, height = 800;  // screen coordinates
    bool fullscreen = false;
    bool vsync = true;
    bool gl = true;  // false: a plain window for the software renderer
    eng::SurfaceAttributes surface;
};

class GameWindow {
public:
    GameWindow() = default;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;
    ~GameWindow();

    // Starts SDL's video, opens the window and makes its context current.
    bool open(const WindowSettings& s, std::string& error);
    bool hasGl() const { return context_ != nullptr; }
    // Gives up the GL context (to draw into the window surface instead).
    void dropGl();
    SDL_Window* sdl() const { return window_; }
    // Pixels of the drawing surface, and the window in screen coordinates.
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    bool hidden() const;
    // The GL context current on the calling thread, or on none (so that
    // another thread can make it current there).
    bool makeCurrent(std::string& error);
    void releaseContext();
    // Shows the GL back buffer (on the thread with the context current).
    void present();
    // The GL frame drawn so far (the back buffer), top row first, opaque
    // (on the thread with the context current).
    eng::Image readPixels() const;
    // The GL implementation's name, for --verbose.
    std::string describeContext() const;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
};

}  // namespace desktop
