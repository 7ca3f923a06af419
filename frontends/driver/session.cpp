/*
 * Runs a game by filling the engine's process-wide objects (director, assets, audio, texture
 * cache) and the host and analytics hooks from one Session, then feeding input and time to the
 * director. launch() has to succeed before the input, time and dump calls, which rely on what it
 * sets up. Input is queued first and carried by the frame that follows, and a manual wall clock
 * moves before the director steps. In the background the stepping stops. The destructor detaches
 * the shared pointers before the objects behind them die.
 */
#include "session.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/morlo_app.h"
#include "app/start.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/node.h"
#include "engine/software_renderer.h"
#include "engine/store.h"
#include "engine/texture_cache.h"
#include "node_path.h"
#include "printable.h"
#include "platform/analytics.h"
#include "platform/desktop_host.h"
#include "platform/host_bridge.h"
#include "platform/recording_analytics.h"
#include "play/Game.h"
#include "scene_dump.h"

namespace fs = std::filesystem;

namespace driver {
namespace {

// A folder counts as the asset root when it holds the root scene's layout.
bool looksLikeAssets(const fs::path& dir) {
    // With an error_code, a missing or unreadable folder counts as "no" and does not throw.
    std::error_code ec;
    return fs::is_regular_file(dir / "start.csb", ec);
}

}  // namespace

std::string executablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// For /opt/morlo/bin/game the tries are /opt/morlo/bin/assets, /opt/morlo/assets and /opt/assets,
// then the fallback. An empty exePath leaves only the fallback.
std::string findAssetsRoot(const std::string& given, const std::string& exePath, const std::string& fallback,
                           std::string& error) {
    std::error_code ec;
    if (!given.empty()) {
        if (looksLikeAssets(given)) return fs::absolute(given, ec).string();
        error = "assets folder " + given + ": no start.csb there";
        return {};
    }
    std::vector<fs::path> tries;
    if (!exePath.empty()) {
        fs::path dir = fs::path(exePath).parent_path();
        tries = {dir / "assets", dir / ".." / "assets", dir / ".." / ".." / "assets"};
    }
    if (!fallback.empty()) tries.emplace_back(fallback);
    for (const auto& t : tries) {
        // Canonicalising removes the ".." parts, so /opt/morlo/bin/../assets comes back as
        // /opt/morlo/assets.
        if (looksLikeAssets(t)) return fs::weakly_canonical(t, ec).string();
    }
    error = "assets folder not found next to " + (exePath.empty() ? std::string("the executable") : exePath) +
            (fallback.empty() ? std::string() : " nor at " + fallback) + " (use --assets DIR)";
    return {};
}

Session::Session(Options options) : options_(std::move(options)) {}

Session::~Session() {
    // Each failure return in launch() comes before shared state is touched, so without launched_
    // there is nothing to detach.
    if (launched_) {
        eng::TextureCache::get().finishPrefetch();
        start::releaseInstance();
        eng::Director::reset();
        // The director, the bridge and the analytics hook were given plain pointers to objects
        // this session owns; they are cleared while those objects still exist.
        eng::Director::get().setStore(nullptr);
        host::setBridge(nullptr);
        analytics::setClient(nullptr);
    }
    // The store goes before its folder, so it no longer uses the file when the folder is removed.
    store_.reset();
    if (!tempDir_.empty()) {
        std::error_code ec;
        fs::remove_all(tempDir_, ec);
    }
}

// Options are checked and the temporary folder made before any shared object changes. After that
// the order matters: reset the director, give it store, size, seed and clock, install host,
// analytics and audio, and only then start the app, which may use all of them.
bool Session::launch(std::string& error) {
    if (options_.screenWidth <= 0 || options_.screenHeight <= 0) {
        error = "screen size must be positive";
        return false;
    }
    if (options_.assetsDir.empty()) {
        error = "no assets folder given";
        return false;
    }
    if (options_.clockMs && (*options_.clockMs < 0 || *options_.clockMs > kLatestWallClockMs)) {
        error = "start clock must be from 0 to " + std::to_string(kLatestWallClockMs) + " ms since 1970";
        return false;
    }
    std::string storePath = options_.storePath;
    if (storePath.empty() && !options_.storeMedium) {
        // Never the player's store: a fresh one in a folder of its own.
        std::string tmpl = (fs::temp_directory_path() / "morlo-headless-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in tmpl. tempDir_ is set only on success, so
        // the destructor removes only a folder made here.
        if (!mkdtemp(tmpl.data())) {
            error = "cannot create a temporary folder for the store";
            return false;
        }
        tempDir_ = tmpl;
        storePath = (fs::path(tempDir_) / "store.json").string();
    }

    // A loading thread of an earlier session reads the asset root: let it finish first.
    eng::TextureCache::get().finishPrefetch();
    eng::Director::reset();
    eng::Director& d = eng::Director::get();
    eng::Assets::get().setRoot(options_.assetsDir);
    store_ = options_.storeMedium ? std::make_unique<eng::KeyValueStore>(options_.storeMedium())
                                  : std::make_unique<eng::KeyValueStore>(storePath);
    d.setStore(store_.get());
    d.setFrameSize({static_cast<float>(options_.screenWidth), static_cast<float>(options_.screenHeight)});
    d.seed(options_.seed);
    if (options_.systemWallClock) {
        clock_ = nullptr;
        d.setWallClock(std::make_unique<eng::SystemClock>());
    } else {
        // The bound checked above keeps this product in range: 10^15 ms becomes 10^18
        // microseconds, and int64_t holds about 9.2 * 10^18.
        int64_t startMicros = options_.clockMs ? *options_.clockMs * 1000
                                               : eng::SystemClock().nowMicros();
        auto clock = std::make_unique<eng::ManualClock>(startMicros);
        // The director takes ownership on the next line; this plain pointer stays behind to move
        // the clock, and null means the clock cannot be moved from here.
        clock_ = clock.get();
        d.setWallClock(std::move(clock));
    }

    if (options_.host) {
        host_ = options_.host();
        desktopHost_ = nullptr;
    } else {
        auto desktop = std::make_unique<DesktopHost>(options_.channel);
        desktopHost_ = desktop.get();
        host_ = std::move(desktop);
    }
    host::setBridge(host_.get());
    analytics_ = options_.analyticsLog.empty() ? std::make_unique<RecordingAnalytics>()
                                               : std::make_unique<RecordingAnalytics>(options_.analyticsLog);
    analytics_->setKept(options_.analyticsKept);
    analytics::setClient(analytics_.get());
    // Headless: a silent device; the front object records what would be heard.
    eng::Audio::get().reset();
    eng::Audio::get().setRecording(options_.recordAudio);
    eng::Audio::get().setDevice(options_.audioDevice ? options_.audioDevice()
                                                     : std::make_unique<eng::RecordingDevice>());

    app_ = std::make_unique<MorloApp>();
    d.setDelegate(app_.get());
    // Set before the director launches, so the destructor also detaches everything if the launch
    // throws.
    launched_ = true;
    d.launch();
    return true;
}

// Each step is the difference of two rounded totals: the first three frames add 16667, 16666 and
// 16667 microseconds, exactly 50000 together. Adding a rounded 16667 each time would gain a
// microsecond every three frames.
void Session::frames(int64_t n) {
    eng::Director& d = eng::Director::get();
    for (int64_t i = 0; i < n; ++i) {
        // The wall clock follows the frames to the microsecond without drift.
        int64_t before = std::llround(clockFrames_ * 1e6 / 60.0);
        ++clockFrames_;
        if (clock_) clock_->advanceMicros(std::llround(clockFrames_ * 1e6 / 60.0) - before);
        if (!background_) d.step(kFrame);
    }
}

// A NaN, infinite or negative length is dropped before it reaches the clock or the director.
// clockFrames_ stays as it is, which is harmless to frames() because that uses only differences.
void Session::frame(double seconds) {
    if (background_ || !std::isfinite(seconds) || seconds < 0) return;
    // The host's frame may be any length; the manual wall clock follows it,
    // up to the latest time it may show.
    if (clock_) {
        const int64_t room = (kLatestWallClockMs - wallClockMs()) * 1000;
        // The limit is applied while the value is still a double, so a huge length is cut to the
        // room left before llround turns it into an integer.
        const double micros = std::min(seconds * 1e6, static_cast<double>(std::max<int64_t>(room, 0)));
        clock_->advanceMicros(std::llround(micros));
    }
    eng::Director::get().step(seconds);
}

// 0.5 s gives 30 frames, 0.02 s gives 1 and 0.005 s gives none; a negative time runs no frame.
void Session::wait(double seconds) {
    int64_t n = std::llround(seconds * 60.0);
    if (background_) {
        if (!clock_) return;  // the system clock moves by itself
        // Nothing runs in the background; only the wall clock moves, and it
        // stops at the latest time it may show.
        const int64_t room = (kLatestWallClockMs - wallClockMs()) * 1000;
        // Background time is not rounded to frames: 0.005 s moves the clock 5000 microseconds. A
        // negative time moves it by 0.
        clock_->advanceMicros(std::clamp<int64_t>(std::llround(seconds * 1e6), 0, std::max<int64_t>(room, 0)));
        return;
    }
    frames(n);
}

void Session::touch(eng::TouchPhase phase, float x, float y) {
    eng::Director::get().events().queueTouch(phase, 0, {x, y});
    frames(1);
}

// Press and release travel in separate frames, so a tap costs two frames of game time.
void Session::tap(float x, float y) {
    touch(eng::TouchPhase::Began, x, y);
    touch(eng::TouchPhase::Ended, x, y);
}

// The node is looked up before any input is queued, so a failed press runs no frame and moves no
// clock.
bool Session::press(std::string_view path, std::string& error) {
    eng::Node* n = findShownByPath(scene(), path);
    if (!n) {
        error = "press " + printable(path) + ": no shown node at this path";
        return false;
    }
    Point p = worldCentre(n);
    tap(p.x, p.y);
    return true;
}

std::optional<std::pair<float, float>> Session::locate(std::string_view path) const {
    eng::Node* n = findShownByPath(scene(), path);
    if (!n) return std::nullopt;
    const Point p = worldCentre(n);
    // Design space (origin bottom left) to screen pixels (origin top left).
    const eng::Director& d = eng::Director::get();
    const float scale = d.contentScale();
    // With a visible height of 1920 and a scale of 0.5, the design point (200, 1820) becomes pixel
    // (100, 50).
    return std::make_pair(p.x * scale, (d.visibleSize().height - p.y) * scale);
}

// The options are updated along with the director because shot() takes its image size from them.
void Session::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    options_.screenWidth = width;
    options_.screenHeight = height;
    eng::Director::get().setFrameSize({static_cast<float>(width), static_cast<float>(height)});
}

// Draws the scene as it stands without running a frame, so taking a shot does not change the game.
// The content scale maps design units to the pixels of the image.
bool Session::shot(const std::string& file, std::string& error) {
    eng::Director& d = eng::Director::get();
    eng::RasterOptions ro;
    ro.scale = d.contentScale();
    eng::Image img = eng::renderScene(scene(), options_.screenWidth, options_.screenHeight, ro);
    std::string e = eng::savePng(img, file);
    if (!e.empty()) {
        error = "shot " + printable(file) + ": " + e;
        return false;
    }
    return true;
}

void Session::keyRelease(int code) {
    eng::Director::get().events().queueKeyRelease(static_cast<eng::KeyCode>(code));
    frames(1);
}

// The flag makes a repeated call do nothing, so the director hears of each change once;
// foreground() mirrors this.
void Session::background() {
    if (background_) return;
    background_ = true;
    eng::Director::get().enterBackground();
}

void Session::foreground() {
    if (!background_) return;
    background_ = false;
    eng::Director::get().enterForeground();
}

bool Session::advanceWallClock(int64_t ms) {
    // Comparing ms with the room left, and not adding it to the current time, keeps a very large
    // ms from overflowing.
    if (!clock_ || ms < 0 || ms > kLatestWallClockMs - wallClockMs()) return false;
    clock_->advanceMicros(ms * 1000);
    return true;
}

void Session::rewindWallClock(int64_t ms) {
    if (!clock_ || ms <= 0) return;
    clock_->setMicros(std::max<int64_t>(0, clock_->nowMicros() - ms * 1000));
}

// Asks the director and not clock_, so it also works on the system clock.
int64_t Session::wallClockMs() const { return eng::Director::get().wallClock().nowMicros() / 1000; }

eng::Node* Session::scene() const { return eng::Director::get().runningScene(); }

Game* Session::game() const {
    start* s = start::getInstance();
    return s ? s->getChildByName<Game>("gamelayer") : nullptr;
}

// Needs a launched session: the store and analytics are read without a null check, while a missing
// scene, game or desktop host becomes null.
nlohmann::json Session::dump() const {
    eng::Director& d = eng::Director::get();
    nlohmann::json out;
    out["time"] = d.time();
    out["visible"] = {d.visibleSize().width, d.visibleSize().height};
    out["scene"] = scene() ? dumpNode(scene()) : nlohmann::json(nullptr);
    out["game"] = dumpGame(game());
    out["store"] = dumpStoreValues(store_->values());
    out["storeFlushed"] = dumpStoreValues(store_->flushedValues());
    out["analytics"] = analytics_->calls();
    out["audio"] = eng::Audio::get().callsJson();
    // Only the desktop host keeps a record; a phone's activity sees its own calls.
    out["host"] = desktopHost_ ? desktopHost_->calls() : nlohmann::json(nullptr);
    return out;
}

void Session::finish() {
    if (store_) store_->flush();
}

}  // namespace driver
