// Per-frame and interval calls, late frames, unscheduling from callbacks,
// and the order of one frame.
#include <cmath>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/action.h"
#include "engine/input.h"
#include "engine/scheduler.h"

namespace {

using namespace eng;
using coretest::CoreTest;

class Ticker : public Node {
public:
    static RefPtr<Ticker> create() { return RefPtr<Ticker>(new Ticker()); }
    void update(float dt) override {
        ++calls;
        lastDt = dt;
        frames.push_back(static_cast<int>(Director::get().frameCount()));
    }
    int calls = 0;
    float lastDt = 0;
    std::vector<int> frames;
};

class SchedulerTest : public CoreTest {
protected:
    RefPtr<Ticker> addTicker() {
        auto t = Ticker::create();
        scene->addChild(t);
        return t;
    }
};

TEST_F(SchedulerTest, OneSecondIntervalTicksOnTheSixtiethFrame) {
    auto t = addTicker();
    t->schedule(1.0f);
    frames(59);
    EXPECT_EQ(t->calls, 0);
    frames(1);
    EXPECT_EQ(t->calls, 1);
    EXPECT_NEAR(t->lastDt, 1.0f, 1e-6);
    frames(600 - 60);
    EXPECT_EQ(t->frames.size(), 10u);
    for (size_t i = 0; i < t->frames.size(); ++i) EXPECT_EQ(t->frames[i], 60 * static_cast<int>(i + 1));
}

TEST_F(SchedulerTest, PerFrameUpdateGetsTheFrameTime) {
    auto t = addTicker();
    t->scheduleUpdate();
    frames(3);
    EXPECT_EQ(t->calls, 3);
    EXPECT_NEAR(t->lastDt, 1.0f / 60, 1e-6);
    t->unscheduleUpdate();
    frames(3);
    EXPECT_EQ(t->calls, 3);
}

TEST_F(SchedulerTest, LateFrameFiresOnceAndDropsMissedIntervals) {
    auto t = addTicker();
    t->schedule(1.0f);
    Director::get().step(3.5);
    EXPECT_EQ(t->calls, 1);
    EXPECT_NEAR(t->lastDt, 3.5f, 1e-6);
    // The half second left over still counts towards the next tick.
    frames(29);
    EXPECT_EQ(t->calls, 1);
    frames(1);
    EXPECT_EQ(t->calls, 2);
}

TEST_F(SchedulerTest, UnschedulingInsideCallbacksIsSafe) {
    auto a = addNode(), b = addNode();
    int aCalls = 0, bCalls = 0;
    a->schedule(
        [&](float) {
            ++aCalls;
            a->unschedule("a");
            b->unscheduleAll();  // b's call is due later in this same tick
            a->schedule([&](float) { ++aCalls; }, 0, "again");
        },
        0.5f, "a");
    b->schedule([&](float) { ++bCalls; }, 0.5f, "b");
    frames(30);
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(bCalls, 0);
    frames(1);  // the schedule added during the tick first runs a frame later
    EXPECT_EQ(aCalls, 2);
    EXPECT_FALSE(Director::get().scheduler().isScheduled(a.get(), "a"));
    EXPECT_TRUE(Director::get().scheduler().isScheduled(a.get(), "again"));
}

// The callback removes and frees its own node (the tree held the last
// reference); the rest of the tick still runs.
TEST_F(SchedulerTest, CallbackFreeingItsOwnNodeIsSafe) {
    Node* self = addNode().get();
    auto other = addNode();
    int otherCalls = 0, selfCalls = 0;
    self->schedule(
        [&, self](float) {
            ++selfCalls;
            self->removeFromParent();
        },
        0, "die");
    other->schedule([&](float) { ++otherCalls; }, 0, "live");
    frames(3);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(otherCalls, 3);
    EXPECT_EQ(scene->children().size(), 1u);
}

TEST_F(SchedulerTest, RepeatCountsDelayAndOnce) {
    auto n = addNode();
    std::vector<int> rep, once;
    auto frame = [] { return static_cast<int>(Director::get().frameCount()); };
    n->schedule([&](float) { rep.push_back(frame()); }, 0.1f, "rep", 2, 0.5f);
    n->scheduleOnce([&](float) { once.push_back(frame()); }, 0.25f, "once");
    frames(120);
    EXPECT_EQ(rep, (std::vector<int>{30, 36, 42})) << "first call after the delay, then two repeats";
    EXPECT_EQ(once, (std::vector<int>{15}));
    EXPECT_FALSE(Director::get().scheduler().isScheduled(n.get(), "once"));
}

// Times a caller computed badly: NaN counts as 0 like a negative time, and
// an absurdly long interval simply never comes (no overflow on the way).
TEST_F(SchedulerTest, NanAndHugeTimesAreHarmless) {
    auto n = addNode();
    int nanInterval = 0, nanDelay = 0, huge = 0;
    const float nan = std::nanf("");
    n->schedule([&](float) { ++nanInterval; }, nan, "nan interval");
    n->schedule([&](float) { ++nanDelay; }, 0.5f, "nan delay", -1, nan);
    n->schedule([&](float) { ++huge; }, 1e30f, "huge");
    frames(60);
    EXPECT_EQ(nanInterval, 60);
    EXPECT_EQ(nanDelay, 2);
    EXPECT_EQ(huge, 0);
}

TEST_F(SchedulerTest, SchedulesOfNodesOutsideTheSceneArePaused) {
    auto t = Ticker::create();
    t->schedule(0.5f);
    frames(60);
    EXPECT_EQ(t->calls, 0);
    scene->addChild(t);
    frames(30);
    EXPECT_EQ(t->calls, 1);
}

TEST_F(SchedulerTest, FrameRunsInputThenSchedulesThenActions) {
    auto n = addNode();
    std::vector<std::string> order;
    auto l = TouchListener::create();
    l->onBegan = [&](const Touch&) {
        order.push_back("input");
        return true;
    };
    Director::get().events().addFixedPriority(l, -1);
    n->scheduleOnce([&](float) { order.push_back("schedule"); }, 0, "s");
    n->runAction(act::call([&] { order.push_back("action"); }));
    Director::get().events().queueTouch(TouchPhase::Began, 1, {5, 5});
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "schedule", "action"}));
}

// Work started by a touch handler belongs to the next frame, like work
// started by a scheduled call or an action callback.
TEST_F(SchedulerTest, WorkStartedByInputFirstAdvancesInTheNextFrame) {
    auto n = addNode({0, 0});
    int ticks = 0;
    auto l = TouchListener::create();
    l->onBegan = [&](const Touch&) {
        n->runAction(act::moveBy(2 * coretest::kFrame, {10, 0}));
        n->schedule([&](float) { ++ticks; }, 0, "tick");
        return true;
    };
    Director::get().events().addFixedPriority(l, 1);
    Director::get().events().queueTouch(TouchPhase::Began, 1, {0, 0});
    frames(1);
    EXPECT_EQ(n->position().x, 0.f);
    EXPECT_EQ(ticks, 0);
    frames(1);
    EXPECT_EQ(n->position().x, 5.f);
    EXPECT_EQ(ticks, 1);
}

TEST_F(SchedulerTest, StoppedAnimationFreezesTime) {
    auto t = addTicker();
    t->scheduleUpdate();
    Director::get().stopAnimation();
    frames(10);
    EXPECT_EQ(t->calls, 0);
    EXPECT_EQ(Director::get().frameCount(), 0u);
    Director::get().startAnimation();
    Director::get().advance(1.0);
    EXPECT_EQ(t->calls, 60);
    EXPECT_EQ(Director::get().timeMicros(), 1000000);
}

}  // namespace
