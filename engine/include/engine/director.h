#pragma once
// The application side of the engine: the virtual clock, the running scene,
// the design resolution, the frame animation and the application delegate.
//
// One frame (step): queued input events, then scheduled calls, then actions.
// Anything started during a frame first advances in the next frame. Virtual
// time is counted in whole microseconds, so it never drifts.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace eng {

class Scene;
class EventDispatcher;
class Scheduler;
class ActionManager;
class KeyValueStore;
class Random;
class WallClock;

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

// The game's answer to the application's life events.
class AppDelegate {
public:
    virtual ~AppDelegate() = default;
    virtual SurfaceAttributes surfaceAttributes() { return {}; }
    virtual bool onLaunched() = 0;
    virtual void onBackground() {}
    virtual void onForeground() {}
};

enum class ResolutionPolicy { FixedWidth, ExactFit };

// The window or screen the game draws into, in pixels.
struct View {
    std::string name;
    Size frameSize;  // pixels
};

class Director {
public:
    static Director& get();
    // Drops the running scene, listeners, actions and schedules, and sets time
    // and the frame interval back; keeps the frame size and design resolution.
    // For tests and front-end restarts.
    static void reset();

    // --- view and design resolution -------------------------------------
    View* view() { return view_.get(); }
    // Creates the view with the frame size the front end announced.
    View* createView(const std::string& name);
    void setFrameSize(Size pixels);  // the front end's screen or window size
    void setDesignResolution(Size design, ResolutionPolicy policy);
    Size designResolution() const { return design_; }
    float contentScale() const { return scale_; }    // pixels per design point
    Size winSize() const { return visible_; }        // design points
    Size visibleSize() const { return visible_; }    // design points
    Vec2 visibleOrigin() const { return {}; }
    // View pixels (origin top left) to design space (origin bottom left).
    Vec2 viewToDesign(Vec2 pixels) const;

    // --- settings the game hands over -------------------------------------
    void setSurfaceAttributes(SurfaceAttributes a) { surface_ = a; }
    SurfaceAttributes surfaceAttributes() const { return surface_; }
    void setStatsShown(bool on) { stats_ = on; }
    bool statsShown() const { return stats_; }
    void setFrameInterval(double seconds) { frameInterval_ = seconds; }
    double frameInterval() const { return frameInterval_; }

    // --- scenes ---------------------------------------------------------
    void runWithScene(const RefPtr<Scene>& scene);
    Scene* runningScene() const { return scene_.get(); }

    // --- frame animation --------------------------------------------------
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Advances virtual time by dt (one frame). Does nothing while stopped.
    // A negative, NaN or infinite dt counts as a frame of no time.
    void step(double dt);
    // Runs whole frames of frameInterval() to cover `seconds`.
    void advance(double seconds);
    // Seconds of virtual time from now in which frames would change nothing,
    // so a front end may sleep that long (or until input arrives): 0 when the
    // next frame has work (queued input, a running action, a per-frame update
    // of a busy node), infinity when only input can bring any.
    double secondsUntilWork() const;
    int64_t timeMicros() const { return timeMicros_; }
    double time() const { return timeMicros_ / 1e6; }
    uint64_t frameCount() const { return frames_; }

    // --- application delegate ----------------------------------------------
    void setDelegate(AppDelegate* d) { delegate_ = d; }
    AppDelegate* delegate() const { return delegate_; }
    bool launch();             // asks the delegate for attributes, then onLaunched()
    void enterBackground();
    void enterForeground();

    // --- services -------------------------------------------------------
    EventDispatcher& events() { return *events_; }
    Scheduler& scheduler() { return *scheduler_; }
    ActionManager& actions() { return *actions_; }
    // The store the front end opened; null until set.
    KeyValueStore* store() const { return store_; }
    void setStore(KeyValueStore* s) { store_ = s; }
    // Game draws (boards) and effect draws (particles) come from separate streams.
    Random& gameRandom() { return *gameRandom_; }
    Random& effectRandom() { return *effectRandom_; }
    void seed(uint64_t seed);
    WallClock& wallClock() { return *clock_; }
    void setWallClock(std::unique_ptr<WallClock> c);

    ~Director();

private:
    Director();

    std::unique_ptr<View> view_;
    Size frameSize_{1080, 1920};
    Size design_{1536, 2800};
    Size visible_{1536, 2731};
    float scale_ = 1080.f / 1536.f;
    float scaleY_ = 1080.f / 1536.f;  // differs from scale_ only under ExactFit
    ResolutionPolicy policy_ = ResolutionPolicy::FixedWidth;
    SurfaceAttributes surface_;
    bool stats_ = false;
    double frameInterval_ = 1.0 / 60.0;
    RefPtr<Scene> scene_;
    bool animating_ = true;
    int64_t timeMicros_ = 0;
    long double timeSeconds_ = 0;  // running total; timeMicros_ is its rounding
    uint64_t frames_ = 0;
    AppDelegate* delegate_ = nullptr;
    std::unique_ptr<EventDispatcher> events_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actions_;
    KeyValueStore* store_ = nullptr;
    std::unique_ptr<Random> gameRandom_;
    std::unique_ptr<Random> effectRandom_;
    std::unique_ptr<WallClock> clock_;
};

}  // namespace eng
