#include "web_run.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sys/stat.h>

#include "app/morlo_app.h"
#include "driver/node_path.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/texture_cache.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/store.h"
#include "local_storage_medium.h"
#include "page_calls.h"
#include "page_params.h"
#include "platform/desktop_host.h"
#include "web_audio_device.h"

namespace web {

namespace {

// Where --preload-file puts the game's files.
constexpr const char* kAssetsDir = "/assets";
constexpr const char* kCanvas = "#canvas";
// At most this many frames run in one animation frame to catch up.
constexpr int kMaxCatchUp = 4;
// The latest analytics calls the dump shows.
constexpr size_t kAnalyticsKept = 64;

void notice(const std::string& line) { morlo_page_notice(line.c_str()); }

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool WebRun::start() {
    startMs_ = emscripten_get_now();
    std::string warning;
    PageParams params = parsePageParams(takeText(morlo_page_query()), warning);
    if (!warning.empty()) notice(warning);
    statsShown_ = params.stats;

    if (!fileExists(std::string(kAssetsDir) + "/start.csb")) {
        notice("The game's files did not load; reload the page.");
        return false;
    }

    morlo_page_viewport(viewport_);
    frame_ = chooseFrame(viewport_[0], viewport_[1], viewport_[2]);
    placeCanvas();

    // The game's own answer, asked before its launch because the surface comes first.
    const eng::SurfaceAttributes surface = MorloApp().surfaceAttributes();
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = surface.alpha > 0;
    attrs.depth = surface.depth > 0;
    attrs.stencil = surface.stencil > 0;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    attrs.majorVersion = 1;
    attrs.minorVersion = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = emscripten_webgl_create_context(kCanvas, &attrs);
    if (gl <= 0 || emscripten_webgl_make_context_current(gl) != EMSCRIPTEN_RESULT_SUCCESS) {
        notice("This game draws with WebGL, which this browser does not offer or has switched off.");
        return false;
    }
    std::string error;
    renderer_ = std::make_unique<desktop::GlRenderer>();
    if (!renderer_->init(error)) {
        notice("WebGL cannot draw the game: " + error);
        return false;
    }

    driver::Options so;
    so.storeMedium = [] { return std::make_unique<LocalStorageMedium>(); };
    so.seed = params.seed ? *params.seed : std::random_device{}();
    so.screenWidth = frame_.width;
    so.screenHeight = frame_.height;
    so.assetsDir = kAssetsDir;
    so.channel = "web";
    // A page may stay open for days: keep only the latest analytics calls for
    // the dump, and no record of the sound.
    so.analyticsKept = kAnalyticsKept;
    so.recordAudio = false;
    so.audioDevice = []() -> std::unique_ptr<eng::AudioDevice> {
        auto device = std::make_unique<WebAudioDevice>();
        if (device->open()) return device;
        eng::log::warning("this browser has no Web Audio; playing without sound");
        return std::make_unique<eng::SilentDevice>();
    };
    session_ = std::make_unique<driver::Session>(so);
    if (!session_->launch(error)) {
        notice("The game cannot start: " + error);
        return false;
    }
    // A page cannot close itself: the Back key on the menu leaves the game where it is.
    if (DesktopHost* host = session_->desktopHost()) host->setExitHandler([this] { flushStore(); });
    stats_ = std::make_unique<desktop::StatsOverlay>();
    const double interval = eng::Director::get().frameInterval();
    pacer_ = desktop::FramePacer(interval > 0 ? interval : 1.0 / 60.0, kMaxCatchUp);
    return true;
}

void WebRun::placeCanvas() {
    canvas_ = fitFrame(frame_, viewport_[0], viewport_[1]);
    const PixelSize backing = backingStore(canvas_, viewport_[2]);
    // A resized backing store is cleared by the browser.
    if (backing.width != backing_.width || backing.height != backing_.height) redrawAll_ = true;
    backing_ = backing;
    morlo_page_place_canvas(canvas_.x, canvas_.y, canvas_.width, canvas_.height, backing_.width, backing_.height);
}

void WebRun::frame(double nowMs) {
    if (!session_) return;
    // Browser bars and rotation change the viewport without always saying
    // so in time; asking is one cheap call.
    double vp[3];
    morlo_page_viewport(vp);
    if (vp[0] != viewport_[0] || vp[1] != viewport_[1] || vp[2] != viewport_[2]) {
        for (int i = 0; i < 3; ++i) viewport_[i] = vp[i];
        placeCanvas();
    }
    if (router_.hidden()) return;
    desktop::FramePacer::Due due = pacer_.take(nowMs / 1000.0);
    // The game skips ahead after a stall, but its wall clock still follows the real one.
    if (due.skipped > 0) session_->advanceWallClock(std::llround(due.skipped * 1000));
    if (due.frames <= 0) return;
    // A still screen costs nothing: while no frame could change anything,
    // none runs and only the wall clock moves.
    if (firstFrameShown_ && !redrawAll_ && std::isinf(eng::Director::get().secondsUntilWork())) {
        idleMs_ += due.frames * pacer_.interval() * 1000;
        const auto whole = static_cast<int64_t>(idleMs_);
        session_->advanceWallClock(whole);
        idleMs_ -= static_cast<double>(whole);
        return;
    }
    const double before = emscripten_get_now();
    session_->frames(due.frames);
    if (draw(nowMs)) costs_[drawn_++ % kKeptCosts] = emscripten_get_now() - before;
}

std::string WebRun::frameCostsText() const {
    std::string out = "{\"drawn\":" + std::to_string(drawn_) + ",\"costs\":[";
    const uint64_t kept = std::min<uint64_t>(drawn_, kKeptCosts);
    for (uint64_t i = drawn_ - kept; i < drawn_; ++i) {
        char num[32];
        std::snprintf(num, sizeof num, "%s%.3f", i == drawn_ - kept ? "" : ",", costs_[i % kKeptCosts]);
        out += num;
    }
    return out + "]}";
}

bool WebRun::draw(double nowMs) {
    if (contextLost_) return false;
    eng::Director& d = eng::Director::get();
    list_.clear();
    eng::collectScene(d.runningScene(), list_);
    // The backing store may be drawn at another size than the frame; the
    // design width always spans it.
    const float scale = static_cast<float>(backing_.width / kDesignWidth);
    // Pictures are kept at the density the backing store draws them at.
    eng::TextureCache::get().setPixelsPerPoint(scale);
    eng::TextureCache::get().noteDrawn(list_, d.time());
    if (statsShown_ && d.statsShown()) stats_->collect(list_, static_cast<float>(backing_.height) / scale);
    // WebGL draws whole frames; one that shows what the canvas already
    // shows is not drawn at all (the canvas keeps its last frame).
    const bool unchanged =
        !redrawAll_ && eng::changedAreas(shown_, shownVersions_, list_, backing_.width, backing_.height, scale).empty();
    std::swap(shown_, list_);
    if (unchanged) return false;
    renderer_->draw(shown_, backing_.width, backing_.height, scale);
    shownVersions_ = eng::textureVersions(shown_);
    redrawAll_ = false;
    stats_->frameDrawn(nowMs / 1000.0, renderer_->drawCalls());
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        morlo_page_ready();
        // The animation frame's time is when the frame began; now is after the drawing.
        char line[96];
        std::snprintf(line, sizeof line, "morlo: first frame drawn %.0f ms after the game started",
                      emscripten_get_now() - startMs_);
        emscripten_log(EM_LOG_CONSOLE, "%s", line);
    }
    return true;
}

void WebRun::routeTouch(const std::optional<RoutedTouch>& t) {
    if (!t || !session_ || router_.hidden()) return;
    PagePoint px = pageToFrame(canvas_, frame_, t->page);
    eng::Director& d = eng::Director::get();
    d.events().queueTouch(t->phase, 0, d.viewToDesign({static_cast<float>(px.x), static_cast<float>(px.y)}));
}

void WebRun::routeKey(std::string_view key) {
    if (!session_ || router_.hidden()) return;
    if (auto code = phoneKeyFor(key)) eng::Director::get().events().queueKeyRelease(*code);
}

void WebRun::visibility(bool hidden, double nowMs) {
    if (!session_) return;
    std::optional<RoutedTouch> cancelled;
    // The cancel goes in before the game stops taking frames.
    LifeChange change = router_.visibility(hidden, cancelled);
    if (cancelled) {
        PagePoint px = pageToFrame(canvas_, frame_, cancelled->page);
        eng::Director& d = eng::Director::get();
        d.events().queueTouch(cancelled->phase, 0,
                              d.viewToDesign({static_cast<float>(px.x), static_cast<float>(px.y)}));
    }
    if (change == LifeChange::Background) {
        session_->background();
        hiddenAtMs_ = nowMs;
        // A phone may end a hidden page without another word.
        flushStore();
    } else if (change == LifeChange::Foreground) {
        // The wall clock keeps up with the time away (lives refill meanwhile).
        session_->wait(std::max(0.0, nowMs - hiddenAtMs_) / 1000.0);
        session_->foreground();
        pacer_.restart(nowMs / 1000.0);
    }
}

void WebRun::contextLost() { contextLost_ = true; }

void WebRun::contextRestored() {
    // The old renderer's objects died with the old context: WebGL refuses
    // their deletion quietly, and their handles are freed.
    renderer_.reset();
    auto fresh = std::make_unique<desktop::GlRenderer>();
    std::string error;
    if (!fresh->init(error)) {
        notice("WebGL came back but cannot draw the game: " + error);
        return;
    }
    renderer_ = std::move(fresh);
    contextLost_ = false;
    redrawAll_ = true;
}

void WebRun::flushStore() {
    if (session_) session_->finish();
}

std::string WebRun::dumpText() const { return session_ ? session_->dump().dump() : std::string("null"); }

PagePoint WebRun::toPage(double x, double y) const {
    eng::Director& d = eng::Director::get();
    // The inverse of the touch mapping, so a touch there is a tap at (x, y).
    const double scale = d.contentScale();
    PagePoint px{x * scale, (d.visibleSize().height - y) * scale};
    return frameToPage(canvas_, frame_, px);
}

std::optional<PagePoint> WebRun::locate(std::string_view path) const {
    if (!session_) return std::nullopt;
    eng::Node* n = driver::findShownByPath(session_->scene(), path);
    if (!n) return std::nullopt;
    driver::Point p = driver::worldCentre(n);
    return toPage(p.x, p.y);
}

}  // namespace web
