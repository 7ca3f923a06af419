// Design resolution, view conversion, the virtual clock, the delegate and reset.
#include <cmath>
#include <limits>
#include <memory>

#include "core_fixture.h"
#include "engine/action.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/scheduler.h"

namespace {

using namespace eng;
using coretest::CoreTest;

// Drives the director through its public calls and checks what it reports back: sizes,
// coordinates, time, life events and pending work. Each test begins with the fixture's freshly
// reset director and running scene, changes settings, then lets time pass with step(), advance()
// or frames(). The director is one shared object, so a reference taken before reset() is used
// after it to see what the reset cleared. Settings made in a test last until the reset in
// TearDown, which runs after the test's locals are gone.
class DirectorTest : public CoreTest {};

TEST_F(DirectorTest, FixedWidthDesignResolution) {
    struct Case {
        Size frame;
        float scale;
        float visibleHeight;
    };
    // The width fixes the scale and the height follows from it: 1080 / 1536 = 0.703125, and 1920 /
    // 0.703125 = 2730.67 becomes 2731. The height is rounded up, not to the nearest: 3200 / 0.9375
    // = 3413.33 must give 3414, so the visible area is not a fraction short of the frame.
    for (const Case& c : {Case{{1080, 1920}, 0.703125f, 2731}, Case{{1440, 3200}, 0.9375f, 3414},
                          Case{{1536, 2800}, 1.0f, 2800}, Case{{768, 1024}, 0.5f, 2048},
                          Case{{720, 1280}, 0.46875f, 2731}}) {
        Director& d = Director::get();
        d.setFrameSize(c.frame);
        d.setDesignResolution({1536, 2800}, ResolutionPolicy::FixedWidth);
        EXPECT_FLOAT_EQ(d.contentScale(), c.scale) << c.frame.width;
        EXPECT_EQ(d.visibleSize(), Size(1536, c.visibleHeight)) << c.frame.width << "x" << c.frame.height;
        EXPECT_EQ(d.winSize(), d.visibleSize());
        EXPECT_EQ(d.designResolution(), Size(1536, 2800));
    }
}

TEST_F(DirectorTest, ViewToDesignFlipsAndScales) {
    Director& d = Director::get();
    d.setFrameSize({1080, 1920});
    d.setDesignResolution({1536, 2800}, ResolutionPolicy::FixedWidth);
    // View y grows downwards and design y upwards, so the view's top left lands at the full
    // visible height.
    Vec2 topLeft = d.viewToDesign({0, 0});
    EXPECT_FLOAT_EQ(topLeft.x, 0);
    EXPECT_FLOAT_EQ(topLeft.y, 2731);
    // The middle of the bottom edge: x is 540 / 0.703125 = 768. Its y is 2731 - 2730.67, about
    // 0.33 and not 0, because the visible height was rounded up.
    Vec2 p = d.viewToDesign({540, 1920});
    EXPECT_FLOAT_EQ(p.x, 768);
    EXPECT_NEAR(p.y, 2731 - 1920 / 0.703125, 1e-3);

    d.setDesignResolution({1536, 2800}, ResolutionPolicy::ExactFit);
    EXPECT_EQ(d.visibleSize(), Size(1536, 2800));
    // ExactFit scales each axis by itself, so the middle of the frame is exactly the middle of the
    // design: 540 * 1536 / 1080 = 768 and 2800 - 960 * 2800 / 1920 = 1400.
    Vec2 q = d.viewToDesign({540, 960});
    EXPECT_FLOAT_EQ(q.x, 768);
    EXPECT_FLOAT_EQ(q.y, 1400);
}

TEST_F(DirectorTest, VirtualClockCountsWholeMicroseconds) {
    Director& d = Director::get();
    // One second is run as 60 frames of 16666.67 microseconds. Cutting each frame to 16666 would
    // end at 999960, so the exact total shows that the fractions are carried along.
    d.advance(1.0);
    EXPECT_EQ(d.frameCount(), 60u);
    EXPECT_EQ(d.timeMicros(), 1000000);
    d.advance(3600.0);
    EXPECT_EQ(d.timeMicros(), 3601000000);
    // A new interval affects only the frames that follow: half a second at 1/30 adds 15 frames to
    // the 60 and the 216000 already counted.
    d.setFrameInterval(1.0 / 30);
    d.advance(0.5);
    EXPECT_EQ(d.frameCount(), 60u + 216000u + 15u);
}

// A front end's broken frame time (NaN, infinite or negative) counts as a
// frame of no time; it must not poison the clock, timers and actions for good.
TEST_F(DirectorTest, UnusableFrameTimesAdvanceNothing) {
    Director& d = Director::get();
    auto n = addNode();
    int ticks = 0;
    n->schedule([&](float) { ++ticks; }, 0.5f, "tick");
    n->runAction(act::moveBy(1.0, {60, 0}));
    // One good frame first, so that the clock stands at 16667 (16666.67 rounded) and a bad step
    // that rewound or cleared it would show.
    frames(1);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), -1.0}) {
        d.step(bad);
        EXPECT_EQ(d.timeMicros(), 16667) << bad;
    }
    // With the frame before the bad steps this makes 60 good ones, one second: the timer fires at
    // 0.5 and 1.0, and the move reaches its full 60.
    frames(59);
    EXPECT_EQ(d.timeMicros(), 1000000);
    EXPECT_EQ(ticks, 2);
    EXPECT_FLOAT_EQ(n->position().x, 60);
}

// Counts the calls instead of setting flags, so that an event delivered twice can be told from one
// delivered once.
class RecordingDelegate : public AppDelegate {
public:
    SurfaceAttributes surfaceAttributes() override { return {8, 8, 8, 8, 24, 0}; }
    bool onLaunched() override {
        ++launched;
        return true;
    }
    void onBackground() override { ++background; }
    void onForeground() override { ++foreground; }
    int launched = 0, background = 0, foreground = 0;
};

TEST_F(DirectorTest, LaunchAndLifeEventsReachTheDelegate) {
    Director& d = Director::get();
    EXPECT_FALSE(d.launch()) << "no delegate yet";
    RecordingDelegate del;
    d.setDelegate(&del);
    EXPECT_TRUE(d.launch());
    EXPECT_EQ(del.launched, 1);
    EXPECT_EQ(d.surfaceAttributes().stencil, 0);
    d.enterBackground();
    d.enterForeground();
    // A second foreground event without a background event between them is passed on as well, so a
    // delegate must cope with repeats.
    d.enterForeground();
    EXPECT_EQ(del.background, 1);
    EXPECT_EQ(del.foreground, 2);
    // The director was given a plain pointer to a local, and TearDown resets the director only
    // after that local is gone, so the pointer is taken back here.
    d.setDelegate(nullptr);
}

TEST_F(DirectorTest, CreateViewUsesTheAnnouncedFrame) {
    Director& d = Director::get();
    // The frame size has to be set before createView(), which copies it into the new view.
    d.setFrameSize({1440, 3200});
    View* v = d.createView("morlo");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->name, "morlo");
    EXPECT_EQ(v->frameSize, Size(1440, 3200));
    EXPECT_EQ(d.view(), v);
}

TEST_F(DirectorTest, ReplacingTheSceneCleansUpTheOldOne) {
    auto n = addNode();
    // Ten seconds long and never stepped, so only the cleanup of the old scene can account for the
    // zero count below. The fixture's `scene` still holds the old scene, which makes it possible
    // to ask for its state afterwards.
    n->runAction(act::delay(10));
    auto next = Scene::create();
    Director::get().runWithScene(next);
    EXPECT_FALSE(scene->isRunning());
    EXPECT_FALSE(n->isRunning());
    EXPECT_EQ(n->runningActionCount(), 0u);
    EXPECT_TRUE(next->isRunning());
    EXPECT_EQ(Director::get().runningScene(), next.get());
}

TEST_F(DirectorTest, ResetDropsSceneListenersActionsSchedulesAndTime) {
    Director& d = Director::get();
    auto n = addNode();
    n->runAction(act::delay(10));
    n->schedule([](float) {}, 1, "k");
    d.events().addFixedPriority(TouchListener::create(), 1);
    d.advance(0.5);
    d.stopAnimation();
    d.createView("v");
    // Drawn before the reset and compared with the first draw after it. Both draws need the same
    // bounds for the comparison to mean anything.
    int first = d.gameRandom().intInRange(0, 1000000);
    Director::reset();
    EXPECT_EQ(d.runningScene(), nullptr);
    EXPECT_FALSE(scene->isRunning());
    // `n` is still held by the test, so an empty action list comes from the reset itself and not
    // from the node's destruction.
    EXPECT_EQ(d.actions().total(), 0u);
    EXPECT_FALSE(d.scheduler().isScheduled(n.get(), "k"));
    EXPECT_EQ(d.events().listenerCount(), 0u);
    EXPECT_EQ(d.timeMicros(), 0);
    EXPECT_EQ(d.frameCount(), 0u);
    EXPECT_TRUE(d.isAnimating());
    EXPECT_EQ(d.view(), nullptr);
    EXPECT_EQ(d.gameRandom().intInRange(0, 1000000), first) << "streams restart from their default seeds";
}

// A front end restarting the game from a key handler or a callback.
TEST_F(DirectorTest, ResetFromInsideAHandlerOrCallbackIsSafe) {
    Director& d = Director::get();
    int after = 0;
    auto key = KeyListener::create();
    // The reset happens while the dispatcher is still delivering the event that called this
    // handler.
    key->onReleased = [](KeyCode) { Director::reset(); };
    d.events().addKeyListener(key);
    auto late = TouchListener::create();
    late->onBegan = [&](const Touch&) { return ++after > 0; };
    d.events().addFixedPriority(late, 1);
    // The key goes in ahead of the touch, so the listeners are already dropped when the touch's
    // turn comes.
    d.events().queueKeyRelease(KeyCode::Back);
    d.events().queueTouch(TouchPhase::Began, 1, {0, 0});
    // The test gives up its own references, which lets the reset release the last one to the
    // listener whose handler is running.
    key = nullptr;
    late = nullptr;
    d.step(1.0 / 60);
    EXPECT_EQ(after, 0) << "events queued behind the reset reach nobody";
    EXPECT_EQ(d.events().listenerCount(), 0u);
    EXPECT_EQ(d.runningScene(), nullptr);

    auto next = Scene::create();
    d.runWithScene(next);
    auto n = Node::create();
    next->addChild(n);
    // Both calls are instant, so the second would run in the same frame if the sequence went on
    // after the reset.
    n->runAction(act::sequence({act::call([] { Director::reset(); }), act::call([&] { ++after; })}));
    // An interval of 0 fires once a frame, and schedules run before actions. The first frame
    // therefore adds one before the reset, and the second frame finds nothing left to call.
    n->schedule([&](float) { ++after; }, 0, "s");
    // From here only the director's side keeps the scene and node alive, so the reset frees the
    // node whose action is in progress.
    n = nullptr;
    next = nullptr;
    frames(2);
    EXPECT_EQ(after, 1) << "only the schedule, which ran before the reset";
    EXPECT_EQ(d.actions().total(), 0u);
}

TEST_F(DirectorTest, GameAndEffectStreamsDiffer) {
    Director& d = Director::get();
    d.seed(1234);
    int same = 0;
    // Draws are compared pair by pair. One seed feeds both streams, so equal pairs would mean that
    // effects and game share a sequence.
    for (int i = 0; i < 32; ++i) same += d.gameRandom().next64() == d.effectRandom().next64();
    EXPECT_EQ(same, 0);
    d.setWallClock(std::make_unique<ManualClock>(5'000'000));
    EXPECT_EQ(d.wallClock().nowMicros(), 5'000'000);
    // Passing nullptr brings back a running clock, whose reading is far above the 5'000'000 that
    // the manual one was set to.
    d.setWallClock(nullptr);
    EXPECT_GT(d.wallClock().nowMicros(), 1'700'000'000'000'000);
}

// The front end sleeps as long as secondsUntilWork() says: it must not say
// "later" while something moves, nor "now" once everything has stopped.
TEST_F(DirectorTest, SecondsUntilWorkFollowsActionsSchedulesAndInput) {
    Director& d = Director::get();
    const double never = std::numeric_limits<double>::infinity();
    EXPECT_EQ(d.secondsUntilWork(), never);

    auto n = addNode();
    n->runAction(act::moveBy(0.5, {60, 0}));
    EXPECT_EQ(d.secondsUntilWork(), 0);
    // 30 frames of 1/60 s are the whole 0.5 s of the move, so the action is finished and removed.
    frames(30);
    EXPECT_EQ(d.secondsUntilWork(), never);

    n->schedule([](float) {}, 1.0f, "tick");
    EXPECT_NEAR(d.secondsUntilWork(), 1.0, 1e-9);
    frames(30);
    EXPECT_NEAR(d.secondsUntilWork(), 0.5, 1e-6);
    // The nearest deadline wins: 0.25 s for this one against the 0.5 s left on "tick".
    n->scheduleOnce([](float) {}, 0.25f, "once");
    EXPECT_NEAR(d.secondsUntilWork(), 0.25, 1e-6);
    n->unschedule("once");
    // A node outside the running scene does not wake anyone.
    n->removeFromParent();
    EXPECT_EQ(d.secondsUntilWork(), never);
    scene->addChild(n);
    n->scheduleUpdate();  // a plain node's update is never idle
    EXPECT_EQ(d.secondsUntilWork(), 0);
    n->unscheduleAll();

    // No listener is registered, yet a queued event still counts as work, because a frame has to
    // take it off the queue.
    d.events().queueKeyRelease(KeyCode::Back);
    EXPECT_EQ(d.secondsUntilWork(), 0);
    frames(1);
    EXPECT_EQ(d.secondsUntilWork(), never);

    // A delay changes nothing on screen but is a running action, so the answer is "now" once
    // frames are allowed again.
    n->runAction(act::delay(5));
    d.stopAnimation();  // stopped frames do nothing, whatever is pending
    EXPECT_EQ(d.secondsUntilWork(), never);
    d.startAnimation();
    EXPECT_EQ(d.secondsUntilWork(), 0);
}

}  // namespace
