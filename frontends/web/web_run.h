#pragma once
// The game in a browser page: the same game session the headless driver
// runs, on a WebGL canvas, paced by the browser's animation frames, with
// touch, mouse, keys, page visibility, Web Audio and local storage.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "driver/session.h"
#include "engine/damage.h"
#include "engine/render_list.h"
#include "frame_pacer.h"
#include "gl_renderer.h"
#include "page_fit.h"
#include "pointer_router.h"
#include "stats_overlay.h"

namespace web {

class WebRun {
public:
    // Sets up the canvas, the store, the sound and the game, and starts the
    // frame loop. False (with the reason on the page) when it cannot.
    bool start();

    // One animation frame at `nowMs` of the page's clock.
    void frame(double nowMs);

    // For the page's window.morlo: the driver's dump as text, the page point
    // (CSS pixels) that `press path` would tap, and the page point of a
    // design point.
    std::string dumpText() const;
    std::optional<PagePoint> locate(std::string_view path) const;
    PagePoint toPage(double x, double y) const;
    // {"drawn": frames drawn so far, "costs": ms of work (game frames and
    // drawing) of the last ones drawn, oldest first} as JSON text.
    std::string frameCostsText() const;

    // Input from the page, in page points.
    void routeTouch(const std::optional<RoutedTouch>& t);
    void routeKey(std::string_view key);
    void visibility(bool hidden, double nowMs);
    void blur() { routeTouch(router_.blur()); }
    // Writes the store: the page is going away or out of sight.
    void flushStore();
    // The browser took the WebGL context away (a phone short of memory) or
    // gave it back: drawing pauses, then starts afresh.
    void contextLost();
    void contextRestored();
    PointerRouter& router() { return router_; }

private:
    void placeCanvas();
    // Draws the scene unless the canvas already shows it; true when it drew.
    bool draw(double nowMs);

    std::unique_ptr<driver::Session> session_;
    // Remade when a lost WebGL context comes back: its objects went with the old one.
    std::unique_ptr<desktop::GlRenderer> renderer_;
    bool contextLost_ = false;
    std::unique_ptr<desktop::StatsOverlay> stats_;
    desktop::FramePacer pacer_{1.0 / 60.0, 4};
    PointerRouter router_;
    eng::RenderList list_;
    eng::RenderList shown_;               // the list of the frame on the canvas
    eng::TextureVersions shownVersions_;  // its textures' versions when drawn
    bool redrawAll_ = true;               // the canvas may not show shown_ (first frame, new size)
    bool statsShown_ = false;             // the frame-rate corner, with ?stats=1
    double idleMs_ = 0;                   // wall-clock time not yet handed on while idle
    PixelSize frame_;        // the game's view, fixed at start
    PageRect canvas_;        // where the canvas is on the page now
    PixelSize backing_;      // its backing store
    double viewport_[3] = {0, 0, 1};
    // The work of the last kKeptCosts drawn frames, a ring: nothing grows with play.
    static constexpr size_t kKeptCosts = 240;
    double costs_[kKeptCosts] = {};
    uint64_t drawn_ = 0;
    double hiddenAtMs_ = 0;
    double startMs_ = 0;
    bool firstFrameShown_ = false;
};

}  // namespace web
