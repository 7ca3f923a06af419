// The process-wide director: virtual clock, running scene, design resolution.
#include "engine/director.h"

#include <cmath>
#include <limits>

#include "core_internal.h"
#include "engine/action.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/scheduler.h"

namespace eng {

namespace {
// A plain global, so it can be read at exit without creating or touching the director.
bool alive = false;
// Different default seeds so the game's and the effects' draws never coincide.
constexpr uint64_t kDefaultSeed = 1;
// Being nonzero, the XOR gives the effects a seed different from the game's for every seed.
constexpr uint64_t kEffectStreamSalt = 0x9E3779B97F4A7C15ull;
}  // namespace

bool detail::directorAlive() { return alive; }

Director& Director::get() {
    // Never destroyed: nodes held by statics may still release at exit.
    static Director* instance = new Director();
    return *instance;
}

Director::Director()
    : events_(std::make_unique<EventDispatcher>()),
      scheduler_(std::make_unique<Scheduler>()),
      actions_(std::make_unique<ActionManager>()),
      gameRandom_(std::make_unique<Random>(kDefaultSeed)),
      effectRandom_(std::make_unique<Random>(kDefaultSeed ^ kEffectStreamSalt)),
      clock_(std::make_unique<SystemClock>()) {
    alive = true;
    setDesignResolution(design_, policy_);
}

Director::~Director() {
    // The scene leaves and cleans up while the action manager and scheduler still exist; the flag
    // drops only after both have been emptied.
    if (scene_) {
        if (scene_->isRunning()) scene_->onExit();
        scene_->cleanup();
        scene_ = nullptr;
    }
    actions_->removeEverything();
    scheduler_->unscheduleEverything();
    alive = false;
}

void Director::reset() {
    Director& d = get();
    // The local reference keeps the scene alive through its callbacks, while the director already
    // has none.
    RefPtr<Scene> old = std::move(d.scene_);
    d.scene_ = nullptr;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    // Released before the services are emptied, so anything its destruction leaves in them is
    // swept out below. The frame size, design resolution and wall clock survive a reset.
    old = nullptr;
    d.actions_->removeEverything();
    d.scheduler_->unscheduleEverything();
    d.events_->clear();
    d.timeMicros_ = 0;
    d.timeSeconds_ = 0;
    d.frames_ = 0;
    d.animating_ = true;
    d.frameInterval_ = 1.0 / 60.0;
    d.view_.reset();
    d.delegate_ = nullptr;
    d.store_ = nullptr;
    d.seed(kDefaultSeed);
}

// --- view and design resolution ---------------------------------------------

View* Director::createView(const std::string& name) {
    // The director owns the view: the returned pointer dies with the next createView() or reset().
    view_ = std::make_unique<View>(View{name, frameSize_});
    return view_.get();
}

void Director::setFrameSize(Size pixels) {
    frameSize_ = pixels;
    if (view_) view_->frameSize = pixels;
    setDesignResolution(design_, policy_);
}

void Director::setDesignResolution(Size design, ResolutionPolicy policy) {
    design_ = design;
    policy_ = policy;
    // The scales are divisors in viewToDesign() and are themselves quotients of these sizes, so
    // without positive sizes they fall back to 1.
    if (design.width <= 0 || design.height <= 0 || frameSize_.width <= 0 || frameSize_.height <= 0) {
        scale_ = scaleY_ = 1;
        visible_ = design;
        return;
    }
    if (policy == ResolutionPolicy::FixedWidth) {
        // One scale serves both axes and the visible height follows from the frame: 1080 x 1920
        // pixels at design width 320 give scale 3.375 and 1920 x 320 / 1080 = 568.9, rounded up to
        // 569 points.
        scale_ = scaleY_ = frameSize_.width / design.width;
        // Computed in double and rounded up; a hair of float noise above a
        // whole number must not add a point.
        double h = static_cast<double>(frameSize_.height) * design.width / frameSize_.width;
        visible_ = {design.width, static_cast<float>(std::ceil(h - 1e-4))};
    } else {
        // Each axis gets its own scale, so the design fills the frame exactly but may be
        // stretched.
        scale_ = frameSize_.width / design.width;
        scaleY_ = frameSize_.height / design.height;
        visible_ = design;
    }
}

Vec2 Director::viewToDesign(Vec2 pixels) const {
    // Pixel y grows downwards and design y upwards: with visible height 480 and scale 2, pixel y
    // 100 becomes 480 - 50 = 430.
    return {pixels.x / scale_, visible_.height - pixels.y / scaleY_};
}

// --- scenes -----------------------------------------------------------------

void Director::runWithScene(const RefPtr<Scene>& scene) {
    // Without this the running scene would be exited and cleaned up, then entered again.
    if (scene == scene_) return;
    RefPtr<Scene> old = scene_;
    scene_ = scene;
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    if (scene_) scene_->onEnter();
}

// --- frames -----------------------------------------------------------------

void Director::step(double dt) {
    // While paused the clock and frame count stand still, and queued events wait.
    if (!animating_) return;
    // One NaN or infinite frame time would stay in every running total
    // (clock, timers, actions) for good: such a frame takes no time.
    if (!(dt >= 0) || !std::isfinite(dt)) dt = 0;
    timeSeconds_ += dt;
    // Rounded from the running total so that errors don't pile up: 60 frames of 1/60 s give
    // 1000000, whereas summing 16667 per frame would give 1000020.
    timeMicros_ = std::llround(timeSeconds_ * 1e6L);
    ++frames_;
    scheduler_->beginFrame();
    actions_->beginFrame();
    // Queued events go first, then timers, then actions, so each stage sees the changes of the one
    // before within the same frame, with the clock already advanced.
    events_->dispatchQueued();
    scheduler_->tick(dt);
    actions_->tick(dt);
}

double Director::secondsUntilWork() const {
    // Infinity means that time alone brings no work; 0 below asks for a frame at once.
    if (!animating_ || !scene_) return std::numeric_limits<double>::infinity();
    if (events_->hasQueued() || actions_->anyRunning()) return 0;
    return scheduler_->secondsUntilDue();
}

void Director::advance(double seconds) {
    if (frameInterval_ <= 0) return;
    // Rounds to whole frames: at 1/60 s, 0.02 s is 1.2 frames and runs one, while less than half a
    // frame runs none.
    int64_t frames = std::llround(seconds / frameInterval_);
    for (int64_t i = 0; i < frames; ++i) step(frameInterval_);
}

// --- delegate ---------------------------------------------------------------

bool Director::launch() {
    if (!delegate_) return false;
    setSurfaceAttributes(delegate_->surfaceAttributes());
    return delegate_->onLaunched();
}

void Director::enterBackground() {
    if (delegate_) delegate_->onBackground();
}

void Director::enterForeground() {
    if (delegate_) delegate_->onForeground();
}

// --- services ---------------------------------------------------------------

void Director::seed(uint64_t s) {
    gameRandom_->reseed(s);
    effectRandom_->reseed(s ^ kEffectStreamSalt);
}

void Director::setWallClock(std::unique_ptr<WallClock> c) {
    // Null brings back the system clock, so clock_ is never empty.
    clock_ = c ? std::move(c) : std::make_unique<SystemClock>();
}

}  // namespace eng
