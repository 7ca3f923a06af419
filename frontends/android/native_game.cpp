/*
 * Runs one driver session for the phone's host and draws its scene. init() builds the session and
 * remembers the calling thread; the later calls pass admit(), or shutdown()'s own checks, before
 * they touch the session. Touches and keys are queued as events on the engine's director, while
 * frame() advances the session. render() makes its renderer on first use and ties it to the GL
 * context current then, so renderer_ and context_ are set and cleared together.
 */
#include "native_game.h"

#include <EGL/egl.h>

#include <cmath>

#include "driver/session.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/texture_cache.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "gl_renderer.h"
#include "platform/host_bridge.h"

namespace android {

// Defined here and not in the header, because the unique_ptr members need the complete Session and
// GlRenderer types to be destroyed.
NativeGame::NativeGame() = default;

NativeGame::~NativeGame() { shutdown(); }

bool NativeGame::init(const GameConfig& config, std::string& error) {
    if (session_) {
        error = "init: the game is already running (shutdown first)";
        return false;
    }
    if (config.storePath.empty()) {
        error = "init: no store path given";
        return false;
    }
    if (config.assetsDir.empty()) {
        error = "init: no assets folder given";
        return false;
    }
    std::string assets = driver::findAssetsRoot(config.assetsDir, "", "", error);
    if (assets.empty()) {
        error = "init: " + error;
        return false;
    }
    driver::Options o;
    o.storePath = config.storePath;
    o.seed = config.seed;
    o.screenWidth = config.widthPx;
    o.screenHeight = config.heightPx;
    o.assetsDir = assets;
    o.systemWallClock = true;
    o.analyticsKept = kAnalyticsKept;
    o.host = config.host;
    // No sound device here yet (a phone build brings one); nothing is kept
    // of what would be heard, so nothing grows with play.
    o.audioDevice = [] { return std::make_unique<eng::SilentDevice>(); };
    o.recordAudio = false;
    // The session stays local until launch() succeeds, so after a failed init() running() is still
    // false and init() can be tried again.
    auto session = std::make_unique<driver::Session>(std::move(o));
    thread_ = std::this_thread::get_id();
    strayThreadReported_ = false;
    if (!session->launch(error)) {
        error = "init: " + error;
        return false;
    }
    session_ = std::move(session);
    // A fresh router forgets a finger still tracked when an earlier game was shut down.
    touches_ = TouchRouter();
    widthPx_ = config.widthPx;
    heightPx_ = config.heightPx;
    return true;
}

// The session is tested first, so calls outside init() and shutdown() are dropped without a line
// in the log. A stray thread is reported once per init(), which resets the flag.
bool NativeGame::admit(const char* call) {
    if (!session_) return false;
    if (std::this_thread::get_id() == thread_) return true;
    if (!strayThreadReported_) {
        strayThreadReported_ = true;
        eng::log::error(std::string(call) + ": called from another thread than init's; ignored");
    }
    return false;
}

void NativeGame::frame(double seconds) {
    if (!admit("frame")) return;
    session_->frame(seconds);
}

void NativeGame::touch(int action, int pointerId, float xPx, float yPx) {
    if (!admit("touch")) return;
    // NaN or infinite coordinates are dropped before the router sees them, so they change neither
    // its tracked finger nor the event queue.
    if (!std::isfinite(xPx) || !std::isfinite(yPx)) return;
    std::optional<RoutedTouch> lost;
    std::optional<RoutedTouch> t = touches_.route(action, pointerId, xPx, yPx, &lost);
    eng::Director& d = eng::Director::get();
    // The cancel of a lost touch is queued before the new one. Both use touch index 0, so in the
    // other order the cancel would end the touch that has just begun.
    if (lost) d.events().queueTouch(lost->phase, 0, d.viewToDesign(lost->pixels));
    if (t) d.events().queueTouch(t->phase, 0, d.viewToDesign(t->pixels));
}

void NativeGame::key(int androidKeyCode) {
    if (!admit("key")) return;
    // Only a release is queued, so one call from the host is one whole key press for the game.
    // Codes without an engine key do nothing.
    if (auto k = engineKeyFor(androidKeyCode)) eng::Director::get().events().queueKeyRelease(*k);
}

void NativeGame::pause() {
    if (!admit("pause")) return;
    // The finger goes with the surface.
    eng::Director& d = eng::Director::get();
    // The cancel is queued before the session goes to the background, and the router then tracks
    // no finger when play resumes.
    if (auto t = touches_.cancelAll()) d.events().queueTouch(t->phase, 0, d.viewToDesign(t->pixels));
    session_->background();
}

void NativeGame::resume() {
    if (!admit("resume")) return;
    session_->foreground();
}

void NativeGame::resize(int widthPx, int heightPx) {
    if (!admit("resize")) return;
    // A surface without area is ignored and the last usable size stays in force for render().
    if (widthPx <= 0 || heightPx <= 0) return;
    widthPx_ = widthPx;
    heightPx_ = heightPx;
    session_->resize(widthPx, heightPx);
}

void NativeGame::render() {
    if (!admit("render")) return;
    EGLContext ctx = eglGetCurrentContext();
    if (ctx == EGL_NO_CONTEXT) {
        if (!noContextReported_) {
            noContextReported_ = true;
            eng::log::warning("render: no current GL context; nothing drawn");
        }
        return;
    }
    // After this block renderer_ is set and belongs to the current context; every failure inside
    // it returns. If context A is replaced by B, A's renderer is dropped and a new one is started
    // in B.
    if (ctx != context_) {
        // A new context (the surface was recreated): the old objects died
        // with the old one.
        if (renderer_) renderer_->forgetContext();
        renderer_.reset();
        context_ = nullptr;
        // A context the renderer could not start in is not tried again, or each frame would repeat
        // the attempt and its error line.
        if (ctx == failedContext_) return;
        auto r = std::make_unique<desktop::GlRenderer>();
        std::string error;
        if (!r->init(error)) {
            failedContext_ = ctx;
            eng::log::error("render: " + error);
            return;
        }
        renderer_ = std::move(r);
        context_ = ctx;
    }
    eng::Director& d = eng::Director::get();
    // The list is a member so that its storage can be reused from frame to frame.
    list_.clear();
    eng::collectScene(d.runningScene(), list_);
    // Pictures are kept at the density the surface draws them at.
    eng::TextureCache::get().setPixelsPerPoint(d.contentScale());
    eng::TextureCache::get().noteDrawn(list_, d.time());
    renderer_->draw(list_, widthPx_, heightPx_, d.contentScale());
}

std::string NativeGame::dump() {
    // The indent of -1 puts the JSON on one line.
    if (!admit("dump")) return {};
    // Text that is not UTF-8 is replaced rather than refused.
    return session_->dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::pair<float, float>> NativeGame::locate(std::string_view path) {
    if (!admit("locate")) return std::nullopt;
    return session_->locate(path);
}

void NativeGame::dropRenderer() {
    // Without a renderer context_ is null already, so there is nothing to undo.
    if (!renderer_) return;
    // Its objects can only be deleted in their own context.
    if (eglGetCurrentContext() != context_) renderer_->forgetContext();
    renderer_.reset();
    context_ = nullptr;
}

void NativeGame::shutdown() {
    if (!session_) return;
    if (std::this_thread::get_id() != thread_) {
        eng::log::error("shutdown: called from another thread than init's; ignored");
        return;
    }
    // The renderer goes while its context may still be current, which lets it delete its GL
    // objects.
    dropRenderer();
    // The next game may try this context again.
    failedContext_ = nullptr;
    session_->finish();
    session_.reset();
}

}  // namespace android
