#include "desktop_app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/morlo_app.h"
#include "driver/interpreter.h"
#include "driver/session.h"
#include "engine/audio.h"
#include "engine/damage.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/store.h"
#include "engine/texture_cache.h"
#include "event_router.h"
#include "frame_pacer.h"
#include "idle_sleep.h"
#include "game_window.h"
#include "gl_render_thread.h"
#include "gl_texture_ledger.h"
#include "mixer_device.h"
#include "platform/desktop_host.h"
#include "script_player.h"
#include "software_gl.h"
#include "software_presenter.h"
#include "stats_overlay.h"
#include "stop_signals.h"

namespace desktop {
namespace {

double realSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One write per line: the render thread says things too.
void say(const std::string& line) {
    std::string out = "morlo-desktop: ";
    out.append(line).push_back('\n');
    std::cerr << out;
}

// CPU time of the calling thread, in milliseconds: what the frame loop costs
// the main thread, whatever a GL driver's own threads do.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The main thread's CPU for one pass of the loop: the game's frames, the
// draw list, and drawing and presenting (with GL: handing the frame to the
// render thread). `send` is the part of `draw` that copies the changed
// areas into the window's surface and hands them to the window system.
struct FrameCost {
    double update = 0, list = 0, draw = 0, send = 0;
    double total() const { return update + list + draw; }
};

// At most this many frames run in one loop to catch up with the real clock.
constexpr int kMaxCatchUp = 4;
// An idle sleep still wakes this often, for signals.
constexpr double kLongestIdleSleep = 0.5;
// Pictures decoded ahead go to the GL between frames in slices of about
// this size, each started only with this much time left before the next frame.
constexpr size_t kUploadSliceBytes = size_t(1) << 20;
constexpr double kUploadSliceSeconds = 0.003;
// At most this many threads decode the first screen's pictures.
constexpr int kFirstScreenDecoders = 4;

class DesktopRun {
public:
    // `startReal` is when the front end started, before SDL did.
    DesktopRun(const Options& o, double startReal)
        : o_(o), offline_(!o.screenshotPath.empty()), startReal_(startReal) {}
    int run();

private:
    bool setUp();
    // Starts decoding the pictures the first frame draws, on a few threads.
    void decodeFirstScreen();
    void handle(const SDL_Event& e);
    void applySize();
    // One real-time frame of the game: the script's next step, or plain time.
    void runFrame();
    void draw(bool takeShot);
    void waitWhileHidden();
    // Sleeps while frames would change nothing, then catches the game up
    // with the time slept. False when a frame is due now.
    bool sleepWhileIdle();
    bool timeUp() const;
    // Installs the sound device once its opening (off the start-up path) is done.
    void takeAudioDevice();
    // Now and then lets the decoded pixels go of pictures no longer shown.
    void releaseIdlePictures();
    // Takes pictures decoded ahead to the GL, a slice at a time, while no
    // input waits and there is time before `deadline` (real seconds).
    void uploadAhead(double deadline);
    // Starts the render thread, which takes the window's GL context.
    bool startRenderThread(std::string& error);
    // Stages the frame of list_ and hands it to the render thread.
    void handOver(const std::vector<eng::PixelRect>& areas, bool readBack);
    // The first frame's line, and where the start-up went before it.
    void sayFirstFrame(const std::string& steps);

    const Options& o_;
    const bool offline_;
    const double startReal_;
    std::string storePath_;
    uint64_t seed_ = 0;
    std::ifstream scriptFile_;
    GameWindow window_;
    // GL: the textures' side here, the GL calls on the render thread.
    GlTextureLedger ledger_;
    GlRenderThread glThread_;
    bool software_ = false;  // drawing with our own renderer into the window surface
    bool saidNoKeptFrame_ = false;
    SoftwarePresenter presenter_;
    std::unique_ptr<driver::Session> session_;
    std::unique_ptr<driver::Interpreter> interpreter_;
    std::unique_ptr<ScriptPlayer> player_;
    bool scripting_ = false;
    EventRouter router_;
    FramePacer pacer_{1.0 / 60.0, kMaxCatchUp};
    // Made once the assets are known (its font), and only when asked for: its
    // text would hold a glyph page for nothing.
    std::unique_ptr<StatsOverlay> stats_;
    // Opening the sound device can take tens of milliseconds (a sound
    // server): it runs beside the start-up, which plays into silence meanwhile.
    std::future<std::unique_ptr<MixerDevice>> audioOpening_;
    eng::IdlePictureRelease idlePictures_;
    double lastPictureRelease_ = 0;
    eng::RenderList list_;
    eng::RenderList shownList_;  // software: the list of the frame on screen
    // The list of the frame on screen: shownList_, or with GL the list of
    // the last frame handed over (which the render thread only reads).
    const eng::RenderList* shown_ = &shownList_;
    eng::TextureVersions shownVersions_;  // its textures' versions when drawn
    bool redrawAll_ = true;   // the screen may not show shown_ (first frame, new size)
    int fbWidth_ = 0, fbHeight_ = 0;
    int winWidth_ = 0, winHeight_ = 0;
    int64_t startWallMs_ = 0;
    bool quit_ = false;
    bool timeUp_ = false;
    bool firstFrameShown_ = false;
    FrameCost cost_;      // of the pass under way
    FrameCost heaviest_;  // since the script ended (or the start)
    FrameCost heaviestSteady_;  // of those that uploaded no texture (GL)
    long costedPasses_ = 0;
    bool uploadsWaiting_ = true;  // pictures may be decoded and not in the GL yet
    bool drewUploading_ = false;  // the last draw() uploaded a texture (GL)
    double heaviestUploadSlice_ = 0;  // main-thread ms
    long uploadSlices_ = 0;
    int status_ = 0;
    // Where the start-up went, for --verbose: each step's end, ms after start.
    std::string startupSteps_;
    // Its copy for the render thread, made before the first frame is handed over.
    std::string firstFrameSteps_;
    void stepDone(const char* step) {
        if (!o_.verbose) return;
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s%s %.1f", startupSteps_.empty() ? "" : ", ", step,
                      (realSeconds() - startReal_) * 1000);
        startupSteps_ += buf;
    }
};

bool DesktopRun::setUp() {
    std::string error;
    std::string assets = driver::findAssetsRoot(o_.assetsDir, driver::executablePath(), MORLO_ASSETS_DIR, error);
    if (assets.empty()) {
        say(error);
        return false;
    }
    storePath_ = o_.storePath;
    if (storePath_.empty()) {
        std::string folder = eng::userDataFolder("morlo");
        if (folder.empty()) {
            say("no user data folder for the store (set HOME, or give --store FILE)");
            return false;
        }
        storePath_ = folder + "/store.json";
    }
    if (!o_.scriptPath.empty()) {
        scriptFile_.open(o_.scriptPath);
        if (!scriptFile_) {
            say("cannot read script " + o_.scriptPath);
            return false;
        }
    }

    // The game starts before the window opens, at the size asked for, and
    // its first screen's pictures decode on loading threads while the
    // window system, the input method and GL come up; a window that turns
    // out another size redoes only what that changes.
    driver::Options so;
    so.storePath = storePath_;
    // A replayed script starts from the headless driver's default seed; play gets a fresh one.
    so.seed = seed_ = o_.seed ? *o_.seed : (scriptFile_.is_open() ? 1 : std::random_device{}());
    so.screenWidth = o_.width;
    so.screenHeight = o_.height;
    so.clockMs = o_.clockMs;
    so.assetsDir = assets;
    // A window may stay open for days: analytics calls go to the log when
    // one is asked for, never into a record that grows with play.
    so.analyticsLog = o_.analyticsLog;
    so.analyticsKept = 0;
    so.recordAudio = false;
    so.audioDevice = [] { return std::make_unique<eng::SilentDevice>(); };
    session_ = std::make_unique<driver::Session>(so);
    if (!session_->launch(error)) {
        say(error);
        return false;
    }
    stepDone("game");
    // A full screen's size is known only once the window is up.
    if (!o_.fullscreen) decodeFirstScreen();

    WindowSettings ws;
    ws.width = o_.width;
    ws.height = o_.height;
    ws.fullscreen = o_.fullscreen;
    ws.vsync = !offline_;
    // With no graphics device a GL could only draw in software: skip loading it.
    ws.gl = o_.renderer == RendererChoice::Gl || (o_.renderer == RendererChoice::Auto && gpuDevicePresent());
    if (o_.renderer == RendererChoice::Auto && !ws.gl && o_.verbose)
        say("no graphics device; drawing with the software renderer");
    // The game's own answer, asked before its launch because the surface comes first.
    ws.surface = MorloApp().surfaceAttributes();
    if (!window_.open(ws, error)) {
        // No GL at all: our own renderer still can draw, unless GL was asked for.
        if (o_.renderer != RendererChoice::Auto || !window_.sdl()) {
            say(error);
            return false;
        }
        if (o_.verbose) say(error + "; drawing with the software renderer");
    }
    stepDone("window");
    std::string glName = window_.hasGl() ? window_.describeContext() : "";
    if (window_.hasGl() && o_.renderer == RendererChoice::Auto && isSoftwareGl(glName)) {
        if (o_.verbose) say("OpenGL ES " + glName + " draws in software; drawing with the software renderer");
        window_.dropGl();
    }
    software_ = !window_.hasGl();
    if (software_ ? !presenter_.attach(window_.sdl(), error) : !startRenderThread(error)) {
        say(error);
        return false;
    }
    window_.drawableSize(fbWidth_, fbHeight_);  // winWidth_ stays 0: the first applySize() goes through
    // With no display SDL falls back to drawing off screen: fine for a timed
    // run that saves a screenshot, pointless for play.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !o_.quitAfter) {
        say("no display to show the window on; run under xvfb-run, or give --quit-after S --screenshot FILE");
        return false;
    }
    if (o_.verbose) say(software_ ? std::string("drawing with the software renderer") : "drawing with OpenGL ES " + glName);
    stepDone("renderer");
    // The window (SDL's video) is up, so no other SDL start-up runs beside this one.
    audioOpening_ = std::async(std::launch::async, [] {
        auto mixer = std::make_unique<MixerDevice>();
        mixer->open();
        return mixer;
    });

    if (o_.verbose) say("store " + storePath_ + ", seed " + std::to_string(seed_));
    session_->desktopHost()->setExitHandler([this] { quit_ = true; });
    if (o_.stats) stats_ = std::make_unique<StatsOverlay>();
    applySize();
    if (scriptFile_.is_open()) {
        interpreter_ = std::make_unique<driver::Interpreter>(*session_);
        player_ = std::make_unique<ScriptPlayer>(*session_, *interpreter_, scriptFile_, std::cout);
        scripting_ = true;
    }
    startWallMs_ = session_->wallClockMs();
    double interval = eng::Director::get().frameInterval();
    pacer_ = FramePacer(interval > 0 ? interval : 1.0 / 60.0, kMaxCatchUp);
    return true;
}

void DesktopRun::decodeFirstScreen() {
    eng::Director& d = eng::Director::get();
    eng::TextureCache& cache = eng::TextureCache::get();
    cache.setPixelsPerPoint(d.contentScale());
    eng::RenderList first;
    eng::collectScene(d.runningScene(), first);
    std::vector<eng::RefPtr<eng::Texture>> pictures = eng::picturesDrawn(first);
    // The main thread opens the window meanwhile, so one core is left to it.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, kFirstScreenDecoders);
    cache.prefetch(std::move(pictures), threads);
    stepDone("pictures queued");
}

void DesktopRun::applySize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    window_.drawableSize(w, h);
    window_.windowSize(ww, wh);
    if (w <= 0 || h <= 0) return;  // minimised: keep the last size
    if (w == fbWidth_ && h == fbHeight_ && ww == winWidth_ && wh == winHeight_) return;
    redrawAll_ = true;
    winWidth_ = ww;
    winHeight_ = wh;
    fbWidth_ = w;
    fbHeight_ = h;
    router_.setPixelRatio(ww > 0 ? float(w) / ww : 1.f, wh > 0 ? float(h) / wh : 1.f);
    eng::Director::get().setFrameSize({float(w), float(h)});
    // Pictures are kept at the density this framebuffer draws them at.
    eng::TextureCache::get().setPixelsPerPoint(eng::Director::get().contentScale());
}

void DesktopRun::handle(const SDL_Event& e) {
    // Without a compositor a window uncovered again has lost its pixels.
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) redrawAll_ = true;
    Routed r = router_.route(e);
    if (r.quit) quit_ = true;
    if (r.resized) applySize();
    // While a script plays, it alone drives the game.
    if (scripting_) return;
    eng::Director& d = eng::Director::get();
    if (r.touch) d.events().queueTouch(r.touch->phase, 0, d.viewToDesign(r.touch->pixels));
    if (r.key) d.events().queueKeyRelease(*r.key);
    if (r.life == LifeChange::Background) {
        session_->background();
        if (o_.verbose) say("window hidden: the game is in the background");
    } else if (r.life == LifeChange::Foreground) {
        session_->foreground();
        pacer_.restart(realSeconds());
        if (o_.verbose) say("window shown: the game is back in the foreground");
    }
}

bool DesktopRun::timeUp() const {
    return o_.quitAfter && (session_->wallClockMs() - startWallMs_) >= *o_.quitAfter * 1000.0 - 1e-6;
}

void DesktopRun::takeAudioDevice() {
    if (!audioOpening_.valid() || audioOpening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    std::unique_ptr<MixerDevice> mixer = audioOpening_.get();
    if (!mixer->isOpen()) {
        say(mixer->lastError() + "; playing without sound");
        return;
    }
    if (o_.verbose) say("sound device open");
    eng::Audio::get().setDevice(std::move(mixer));
}

void DesktopRun::releaseIdlePictures() {
    // Long enough that a picture shown now and then (an effect) stays decoded.
    constexpr double kEvery = 30.0;
    const double now = realSeconds();
    if (now - lastPictureRelease_ < kEvery) return;
    lastPictureRelease_ = now;
    idlePictures_.frameDrawn(*shown_);  // what stays on screen counts as drawn
    const size_t n = idlePictures_.release();
    if (n && o_.verbose) say("released the pixels of " + std::to_string(n) + " pictures not shown lately");
}

void DesktopRun::uploadAhead(double deadline) {
    if (software_ || !uploadsWaiting_ || !firstFrameShown_) return;
    while (realSeconds() + kUploadSliceSeconds < deadline && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        // One slice waits for the render thread at a time, so a frame handed
        // over meanwhile waits behind at most one.
        if (!glThread_.waitForUploadRoom(deadline - kUploadSliceSeconds - realSeconds())) break;
        const double before = threadCpuMs();
        const long sent = ledger_.uploadedAhead();
        std::unique_ptr<GlWork> work = glThread_.acquire();
        uploadsWaiting_ = ledger_.stageAhead(kUploadSliceBytes, work->batch);
        const bool staged = !work->batch.uploads.empty() || !work->batch.dropped.empty();
        if (staged)
            glThread_.submit(std::move(work));
        else
            glThread_.recycle(std::move(work));
        if (ledger_.uploadedAhead() > sent) {
            heaviestUploadSlice_ = std::max(heaviestUploadSlice_, threadCpuMs() - before);
            ++uploadSlices_;
        }
        // Nothing to send yet (the loading thread is still decoding): the next gap looks again.
        if (!uploadsWaiting_ || !staged) break;
    }
}

void DesktopRun::runFrame() {
    if (scripting_) {
        std::string error;
        ScriptPlayer::Status st = player_->step(error);
        if (st == ScriptPlayer::Status::Failed) {
            say(o_.scriptPath + " " + error);
            status_ = 2;
            quit_ = true;
            return;
        }
        if (st == ScriptPlayer::Status::Running) return;
        // The script is over: the player (or the idle game) goes on from here.
        scripting_ = false;
        if (o_.verbose) say("script done at " + std::to_string(eng::Director::get().time()) + " s of game time");
    }
    session_->frames(1);
}

void DesktopRun::draw(bool takeShot) {
    // Not every window system reports every size change (going full screen
    // without a window manager does not): ask each frame, it is cheap.
    applySize();
    eng::Director& d = eng::Director::get();
    const double listStart = threadCpuMs();
    list_.clear();
    eng::collectScene(d.runningScene(), list_);
    // A run that saves a screenshot draws each frame as soon as it can, so it
    // waits for pictures being decoded instead of drawing on with what they
    // had: which copy a frame shows then follows game time alone, and the
    // shot comes out the same on a busy machine as on an idle one.
    if (offline_) eng::TextureCache::get().finishPrefetch();
    if (size_t n = eng::TextureCache::get().noteDrawn(list_, d.time()); n && o_.verbose)
        say(std::to_string(n) + " pictures drawn enlarged are kept denser from now on");
    if (offline_) eng::TextureCache::get().finishPrefetch();
    if (stats_ && d.statsShown()) stats_->collect(list_, float(fbHeight_) / d.contentScale());
    const double drawStart = threadCpuMs();
    cost_.list = drawStart - listStart;
    if (!firstFrameShown_) stepDone("frame list");
    const float scale = d.contentScale();
    // Both renderers keep their frame and patch it where it changed. The
    // software one's kept frame finds what changed by itself; the GL's
    // render thread is told.
    bool unchanged = false;
    drewUploading_ = false;
    idlePictures_.frameDrawn(list_);
    if (software_) {
        unchanged = !presenter_.render(list_, scale) && !redrawAll_;
        if (!unchanged) {
            const double sendStart = threadCpuMs();
            presenter_.send(redrawAll_);
            cost_.send = threadCpuMs() - sendStart;
        }
    } else {
        std::vector<eng::PixelRect> areas;
        // (A screenshot is read back from a frame the render thread draws.)
        if (redrawAll_ || takeShot)
            areas.push_back({0, 0, fbWidth_, fbHeight_});
        else
            areas = eng::changedAreas(*shown_, shownVersions_, list_, fbWidth_, fbHeight_, scale);
        unchanged = areas.empty();
        if (!unchanged) handOver(areas, takeShot);
    }
    if (takeShot) {
        std::string e = eng::savePng(software_ ? presenter_.frame() : glThread_.readBack(), o_.screenshotPath);
        if (!e.empty()) {
            say("screenshot " + o_.screenshotPath + ": " + e);
            status_ = 2;
        } else if (o_.verbose) {
            say("saved " + o_.screenshotPath);
        }
    }
    if (software_) std::swap(shownList_, list_);  // (GL: handOver() made shown_ the list handed over)
    else if (!unchanged) shownVersions_ = eng::textureVersions(*shown_);
    redrawAll_ = false;
    if (unchanged) {  // the screen already shows this frame
        cost_.draw = threadCpuMs() - drawStart;
        return;
    }
    if (!firstFrameShown_ && software_) stepDone("draw");
    cost_.draw = threadCpuMs() - drawStart;
    double now = realSeconds();
    if (stats_) stats_->frameDrawn(now, software_ ? presenter_.changedAreas() : glThread_.stats().drawCalls);
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        // With GL the render thread says so once it has presented the frame.
        if (software_ && o_.verbose) sayFirstFrame(startupSteps_);
    }
}

void DesktopRun::sayFirstFrame(const std::string& steps) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "first frame shown %.0f ms after start", (realSeconds() - startReal_) * 1000);
    say(buf);
    std::snprintf(buf, sizeof buf, "%sshown %.1f", steps.empty() ? "" : ", ", (realSeconds() - startReal_) * 1000);
    say("start-up steps (ms after start): " + steps + buf);
}

bool DesktopRun::startRenderThread(std::string& error) {
    GlSurface surface;
    surface.makeCurrent = [this](std::string& e) { return window_.makeCurrent(e); };
    surface.present = [this] { window_.present(); };
    surface.readPixels = [this] { return window_.readPixels(); };
    surface.release = [this] { window_.releaseContext(); };
    // (It reads the steps written before the first frame was handed over.)
    if (o_.verbose) surface.firstPresented = [this] { sayFirstFrame(firstFrameSteps_); };
    // The context goes to the render thread, and stays there.
    window_.releaseContext();
    if (!glThread_.start(std::move(surface), error)) return false;
    ledger_.setMaxTextureSize(glThread_.maxTextureSize());
    return true;
}

void DesktopRun::handOver(const std::vector<eng::PixelRect>& areas, bool readBack) {
    // Lists the render thread is done with are emptied here: their
    // textures' references are counted on this thread.
    glThread_.reap(shown_);
    if (o_.verbose && !saidNoKeptFrame_ && glThread_.stats().keptFrameRefused) {
        say("GL cannot draw into a texture: every change redraws all");
        saidNoKeptFrame_ = true;
    }
    std::unique_ptr<GlWork> work = glThread_.acquire();
    std::swap(work->list, list_);  // list_ keeps the emptied one's room for the next frame
    const float scale = eng::Director::get().contentScale();
    ledger_.stageFrame(work->list, fbWidth_, fbHeight_, scale, work->batch);
    work->batch.onlyChanged = true;
    work->batch.areas = areas;
    work->readBack = readBack;
    work->counted = !scripting_;
    drewUploading_ = ledger_.uploads() > 0;
    shown_ = &work->list;
    if (!firstFrameShown_) {
        stepDone("handed over");
        firstFrameSteps_ = startupSteps_;
    }
    glThread_.submit(std::move(work));
}

void DesktopRun::waitWhileHidden() {
    // No frames and no drawing: sleep until the window system has news, but
    // wake now and then for a signal.
    double before = realSeconds();
    SDL_WaitEventTimeout(nullptr, 250);
    double slept = realSeconds() - before;
    // The game's wall clock keeps up with the real one (lives refill while away).
    if (session_->inBackground()) session_->wait(slept);
    pacer_.restart(realSeconds());
}

bool DesktopRun::sleepWhileIdle() {
    const double interval = pacer_.interval();
    eng::Director& d = eng::Director::get();
    // A picture resting enlarged is made denser even on a still screen.
    const double idle = std::min(d.secondsUntilWork(), eng::TextureCache::get().secondsUntilDensityDue(d.time()));
    std::optional<double> untilQuit;
    if (o_.quitAfter) untilQuit = *o_.quitAfter - double(session_->wallClockMs() - startWallMs_) / 1000.0;
    const int ms = idleSleepMs(idle, interval, kLongestIdleSleep, untilQuit);
    if (ms <= 0) return false;
    const double before = realSeconds();
    uploadAhead(before + ms / 1000.0);
    if (const int left = ms - int((realSeconds() - before) * 1000); left > 0) SDL_WaitEventTimeout(nullptr, left);
    const double now = realSeconds();
    CatchUp c = catchUp(now - before, idle, interval);
    session_->frames(c.frames);
    if (c.wallMs > 0) session_->advanceWallClock(c.wallMs);
    pacer_.restart(now - c.leftover);
    return true;
}

int DesktopRun::run() {
    stepDone("SDL");
    if (!setUp()) return 1;
    while (!quit_) {
        takeAudioDevice();
        releaseIdlePictures();
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        if (caughtStopSignal()) quit_ = true;
        if (quit_) break;

        bool hidden = router_.hidden() || window_.hidden();
        if (hidden && !scripting_ && !offline_) {
            waitWhileHidden();
            continue;
        }
        // A still screen costs nothing: sleep until input or the next work.
        // (A replayed script keeps every frame, as the headless run does.)
        if (!scripting_ && !offline_ && firstFrameShown_ && !redrawAll_ && sleepWhileIdle()) continue;
        FramePacer::Due due;
        if (offline_) {
            due.frames = 1;
        } else {
            due = pacer_.take(realSeconds());
            // A replayed script must not skip frames; the live game skips
            // ahead but its wall clock still follows the real one.
            if (due.skipped > 0 && !scripting_) session_->advanceWallClock(std::llround(due.skipped * 1000));
        }
        cost_ = {};
        for (int i = 0; i < due.frames && !quit_; ++i) {
            const double before = threadCpuMs();
            runFrame();
            cost_.update += threadCpuMs() - before;
            if (timeUp()) {
                timeUp_ = true;
                quit_ = true;
            }
        }
        if (due.frames > 0 && status_ == 0 && (!hidden || timeUp_)) {
            draw(timeUp_ && offline_);
            uploadsWaiting_ = true;  // a prefetch may have finished meanwhile
            if (!scripting_) {
                ++costedPasses_;
                if (cost_.total() > heaviest_.total()) heaviest_ = cost_;
                const bool uploaded = drewUploading_;
                if (!uploaded && cost_.total() > heaviestSteady_.total()) heaviestSteady_ = cost_;
            }
        }
        if (!offline_ && !quit_) {
            uploadAhead(realSeconds() + pacer_.untilNext(realSeconds()));
            double wait = pacer_.untilNext(realSeconds());
            if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    // No GL call after this; the window's context is current nowhere.
    glThread_.finish();
    glThread_.reap(shown_);
    glThread_.stop();
    shown_ = &shownList_;
    if (caughtStopSignal() && o_.verbose) say("stopped by signal " + std::to_string(caughtStopSignal()));
    if (o_.verbose && costedPasses_ > 0) {
        char buf[300];
        char sent[80] = "";
        if (software_)
            std::snprintf(sent, sizeof sent, " (of it %.2f ms copying into the window and handing it over)",
                          heaviest_.send);
        std::snprintf(buf, sizeof buf,
                      "heaviest frame%s: update %.2f ms + draw list %.2f ms + %s %.2f ms%s = %.2f ms of main-thread "
                      "CPU (%s, of %ld frames)",
                      o_.scriptPath.empty() ? "" : " after the script", heaviest_.update, heaviest_.list,
                      software_ ? "draw" : "hand-over", heaviest_.draw, sent, heaviest_.total(),
                      software_ ? "software renderer" : "GL renderer on a render thread", costedPasses_);
        say(buf);
        if (!software_) {
            std::snprintf(buf, sizeof buf,
                          "heaviest frame uploading no texture: update %.2f ms + draw list %.2f ms + hand-over %.2f "
                          "ms = %.2f ms",
                          heaviestSteady_.update, heaviestSteady_.list, heaviestSteady_.draw, heaviestSteady_.total());
            say(buf);
            std::snprintf(buf, sizeof buf,
                          "the GL's render thread: heaviest frame %.2f ms of its CPU (GL calls, uploads and the "
                          "swap), of %ld frames",
                          glThread_.stats().heaviestFrameMs, glThread_.stats().frames);
            say(buf);
            std::snprintf(buf, sizeof buf,
                          "%ld pictures uploaded ahead between frames, in %ld slices of at most %.2f ms of main-thread "
                          "CPU to stage",
                          ledger_.uploadedAhead(), uploadSlices_, heaviestUploadSlice_);
            say(buf);
        }
    }
    // Every way out keeps what the player earned: closing the window is the
    // way to the background on a phone, which saves a level in play for
    // continuing (a window already hidden has done so).
    // (A store that cannot be written reports that itself.)
    session_->background();
    session_->finish();
    return status_;
}

}  // namespace

int runDesktop(const Options& options) {
    const double start = realSeconds();
    installStopSignalHandlers();
    // Our own handlers flush the store; SDL's would only post a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without capture, dragging out of the window is losing the finger.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Losing focus is not going away; only hiding the window is.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The game takes no typed text, so X11's input method needs no compose
    // table: reading the locale's (half a megabyte for UTF-8 locales) was
    // most of opening the window. A table the player chose is still read.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    if (SDL_Init(0) != 0) {
        say(std::string("cannot start SDL: ") + SDL_GetError());
        return 1;
    }
    int status = 0;
    {
        DesktopRun run(options, start);
        status = run.run();
    }
    // The sound device goes before SDL does.
    eng::Audio::get().setDevice(std::make_unique<eng::SilentDevice>());
    SDL_Quit();
    return status;
}

}  // namespace desktop
