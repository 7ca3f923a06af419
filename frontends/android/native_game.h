#pragma once
// The game as a phone's host drives it, behind the JNI entry points but free
// of JNI: one driver session on the system clock, the host's touches and
// keys as engine events, and drawing with the GL ES 2 renderer into the
// caller's context. Every call comes from the host's one game thread; a call
// from any other thread is refused (reported once), as is any call before
// init() or after shutdown().
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/render_list.h"
#include "input_router.h"

class HostBridge;
namespace driver {
class Session;
}
namespace desktop {
class GlRenderer;
}

namespace android {

struct GameConfig {
    std::string assetsDir;
    std::string storePath;
    int widthPx = 0, heightPx = 0;
    uint64_t seed = 0;
    // The host activity the game talks to.
    std::function<std::unique_ptr<HostBridge>()> host;
};

class NativeGame {
public:
    // Analytics calls kept for dump(): enough for a host's test to read a
    // level's worth, while a long session holds no more than this.
    static constexpr size_t kAnalyticsKept = 256;

    NativeGame();
    ~NativeGame();
    NativeGame(const NativeGame&) = delete;
    NativeGame& operator=(const NativeGame&) = delete;

    // Starts the game as the other front ends do. False with a one-line
    // `error` when the game already runs or the assets, the store or the
    // screen size cannot be used.
    bool init(const GameConfig& config, std::string& error);
    bool running() const { return session_ != nullptr; }

    void frame(double seconds);
    void touch(int action, int pointerId, float xPx, float yPx);
    void key(int androidKeyCode);
    void pause();
    void resume();
    void resize(int widthPx, int heightPx);
    // Draws into the current GL context; without one, draws nothing.
    void render();
    // The headless driver's dump as JSON text; empty when not running.
    std::string dump();
    // The pixel point press(path) would tap; nullopt when not running or
    // nothing shown is at the path.
    std::optional<std::pair<float, float>> locate(std::string_view path);
    // Flushes the store and releases the game; init() may then run again.
    void shutdown();

private:
    // True when the call may go ahead: the game runs and this is its thread.
    bool admit(const char* call);
    void dropRenderer();

    std::unique_ptr<driver::Session> session_;
    std::thread::id thread_;
    bool strayThreadReported_ = false;
    TouchRouter touches_;
    int widthPx_ = 0, heightPx_ = 0;
    std::unique_ptr<desktop::GlRenderer> renderer_;
    void* context_ = nullptr;        // the GL context renderer_ was made in
    void* failedContext_ = nullptr;  // a context the renderer could not start in
    bool noContextReported_ = false;
    eng::RenderList list_;
};

}  // namespace android
