#pragma once
// One game process driven without a device: the engine's director on a
// virtual clock, a manual wall clock, a store file, a recording host and
// analytics client. It starts the game exactly as the app does (director
// launch -> delegate -> root scene -> menu) and then takes input and time
// from its user: a script, a test or a desktop window.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/input.h"

namespace eng {
class AudioDevice;
class KeyValueStore;
class ManualClock;
class StoreMedium;
class Node;
}  // namespace eng
class DesktopHost;
class HostBridge;
class RecordingAnalytics;
class MorloApp;
class Game;

namespace driver {

struct Options {
    std::string storePath;           // empty: a fresh temporary store, removed afterwards
    // Where the store lives when not in a file (a browser's local storage);
    // set, it replaces storePath.
    std::function<std::unique_ptr<eng::StoreMedium>()> storeMedium;
    uint64_t seed = 1;
    int screenWidth = 1080;          // pixels
    int screenHeight = 1920;
    std::optional<int64_t> clockMs;  // wall clock at start; unset: the real time
    std::string assetsDir;           // must be set (see findAssetsRoot)
    std::string channel = "desktop"; // what the host answers getChannelName with
    std::string analyticsLog;        // empty: analytics calls are kept in memory only
    // The most analytics calls kept in memory for the dump, the latest ones;
    // a long-running host keeps few or none so that nothing grows with play.
    size_t analyticsKept = std::numeric_limits<size_t>::max();
    // Whether the audio calls are kept for the dump; a long-running host keeps none.
    bool recordAudio = true;
    // The host the game talks to; unset: a DesktopHost answering `channel`.
    std::function<std::unique_ptr<HostBridge>()> host;
    // The wall clock is the system's and frames do not move it (a host that
    // runs in real time); `clockMs` is then ignored.
    bool systemWallClock = false;
    // The sound device to play through; unset: a silent one that records.
    std::function<std::unique_ptr<eng::AudioDevice>()> audioDevice;
};

// The first folder that holds the game's assets among: `given` (if not empty,
// the only one tried), <exe dir>/assets, <exe dir>/../assets,
// <exe dir>/../../assets, `fallback`. Empty with `error` set when none does.
std::string findAssetsRoot(const std::string& given, const std::string& exePath, const std::string& fallback,
                           std::string& error);
// The running executable's path (from /proc/self/exe), or "" when unknown.
std::string executablePath();

class Session {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    // The wall clock stays at or below this (about the year 33658), so its
    // microseconds never overflow.
    static constexpr int64_t kLatestWallClockMs = 1'000'000'000'000'000;

    explicit Session(Options options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the store and launches the game. False with `error` set when the
    // store, the assets or the start clock cannot be used.
    bool launch(std::string& error);

    // Runs whole frames of 1/60 s; the wall clock moves with them. In the
    // background no frame runs and only the wall clock moves.
    void frames(int64_t n);
    // One frame of `seconds` (a host's own frame length); the manual wall
    // clock moves with it. Nothing runs in the background.
    void frame(double seconds);
    // S seconds as round(S * 60) frames; in the background the wall clock
    // moves S seconds, but not past kLatestWallClockMs.
    void wait(double seconds);
    // Queues one touch phase at a design point and runs one frame.
    void touch(eng::TouchPhase phase, float x, float y);
    void tap(float x, float y);
    // Taps the centre of the node a name path finds (see node_path.h).
    bool press(std::string_view path, std::string& error);
    // The screen pixel (origin top left) that press(path) would tap, or
    // nullopt when no shown node is at the path.
    std::optional<std::pair<float, float>> locate(std::string_view path) const;
    // The screen changed size (pixels).
    void resize(int width, int height);
    // Saves the current frame, drawn by the software renderer, as a PNG.
    bool shot(const std::string& file, std::string& error);
    // A key release, dispatched in one frame.
    void keyRelease(int code);
    void background();
    void foreground();
    bool inBackground() const { return background_; }
    // Moves the wall clock forward; false (and nothing moves) when that would
    // pass kLatestWallClockMs or ms is negative.
    bool advanceWallClock(int64_t ms);
    // Moves the wall clock back by ms (a player setting the device's clock
    // back), not below 0 ms since 1970.
    void rewindWallClock(int64_t ms);

    // The state as one JSON object (see the driver's documentation).
    nlohmann::json dump() const;
    // Flushes the store as a host does when the app goes away.
    void finish();

    eng::KeyValueStore& store() { return *store_; }
    // The desktop host, or null when Options::host supplied another.
    DesktopHost* desktopHost() { return desktopHost_; }
    RecordingAnalytics& analytics() { return *analytics_; }
    // The play screen under the root scene, or null.
    Game* game() const;
    eng::Node* scene() const;
    int64_t wallClockMs() const;

private:
    Options options_;
    std::string tempDir_;
    std::unique_ptr<eng::KeyValueStore> store_;
    std::unique_ptr<HostBridge> host_;
    DesktopHost* desktopHost_ = nullptr;  // host_, when it is the desktop one
    std::unique_ptr<RecordingAnalytics> analytics_;
    std::unique_ptr<MorloApp> app_;
    eng::ManualClock* clock_ = nullptr;  // owned by the director; null on the system clock
    int64_t clockFrames_ = 0;            // frames the wall clock has followed
    bool background_ = false;
    bool launched_ = false;
};

}  // namespace driver
