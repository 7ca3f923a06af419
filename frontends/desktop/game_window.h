#pragma once
// The SDL window with its OpenGL ES 2.0 context.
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
    SDL_Window* sdl() const { return window_; }
    // Pixels of the drawing surface, and the window in screen coordinates.
    void drawableSize(int& w, int& h) const;
    void windowSize(int& w, int& h) const;
    bool hidden() const;
    void present();
    // The frame drawn so far (the back buffer), top row first, opaque.
    eng::Image readPixels() const;
    // The GL implementation's name, for --verbose.
    std::string describeContext() const;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool videoStarted_ = false;
};

}  // namespace desktop
