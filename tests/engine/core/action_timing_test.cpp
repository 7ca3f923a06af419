// Action values at chosen times, exact completion frames, and chaining.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/action.h"

namespace {

using namespace eng;
using coretest::CoreTest;

// Runs actions on nodes and checks where they stand after an exact number of 1/60 s frames. The
// tests add a node through the fixture, start actions with runAction, step time with frames(n),
// then compare the node's state and its count of running actions. The large table does this for
// single actions through Probe, a snapshot of the node's visible state; the later tests cover
// easing, leftover time in sequences, callback order, concurrent moves, copying, stopping and
// memory reuse. Two tests compare the Director's frame count with absolute numbers, so they need
// it to start at zero and no frame to be stepped before runAction.
struct Probe {
    // The defaults describe an untouched node at (100, 100), the spot where the table test adds
    // its nodes, so a case that changes nothing expects a plain Probe{}.
    Vec2 pos{100, 100};
    float sx = 1, sy = 1, rot = 0;
    int opacity = 255;
    bool visible = true;
    float orbitZ = 0, orbitX = 0;
};

// Fills Probe by position, so the order here has to follow the order of its fields; two swapped
// floats would still compile.
Probe probe(const Node& n) {
    return {n.position(), n.scaleX(),    n.scaleY(),      n.rotation(),
            n.opacity(),  n.isVisible(), n.orbitAngleZ(), n.orbitAngleX()};
}

// Floats get a small tolerance because they are interpolated, while opacity and visibility are
// discrete and must match exactly. The trace adds the case name to each failure, which would
// otherwise point only at a line in this shared helper.
void expectProbe(const Probe& got, const Probe& want, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.pos.x, want.pos.x, 1e-3);
    EXPECT_NEAR(got.pos.y, want.pos.y, 1e-3);
    EXPECT_NEAR(got.sx, want.sx, 1e-4);
    EXPECT_NEAR(got.sy, want.sy, 1e-4);
    EXPECT_NEAR(got.rot, want.rot, 1e-3);
    EXPECT_EQ(got.opacity, want.opacity);
    EXPECT_EQ(got.visible, want.visible);
    EXPECT_NEAR(got.orbitZ, want.orbitZ, 1e-3);
    EXPECT_NEAR(got.orbitX, want.orbitX, 1e-3);
}

// Starts from the default Probe and lets f change it, so a table row names only the fields its
// action is expected to alter.
Probe with(std::function<void(Probe&)> f) {
    Probe p;
    f(p);
    return p;
}

struct TimingCase {
    const char* name;
    // A factory rather than a finished action, so the action is built only when its case runs and
    // no two rows share one.
    std::function<ActionPtr()> make;
    std::function<void(Node&)> setup;  // optional start state
    int frames;                        // 1/60 s frames stepped before the check
    Probe want;
    // Expected state of the action after the last frame. For a plain delay this is the sole
    // difference between frame 59 and frame 60, since the node itself never changes.
    bool stillRunning;
};

class ActionTiming : public CoreTest {};

// Expected values follow from elapsed time over duration. The cubic bezierBy at half time weighs
// its points 3/8, 3/8 and 1/8: x = 37.5 + 12.5 = 50 and y = 37.5 + 37.5 = 75, giving (150, 175). A
// blink of 2 in 1 s has slices of 30 frames, hidden for the first 15: frame 6 is hidden, 18 shown,
// 36 hidden again. Three moves of 0.5 s stand at 1.5 runs after 45 frames, so x = 115. A quarter
// of a fade to 255 is 63.75, rounded to 64.
TEST_F(ActionTiming, TableOfActionsAtChosenTimes) {
    // The loop calls setup for every case without testing it, and calling an empty std::function
    // throws, so rows with no start state pass this no-op.
    auto none = [](Node&) {};
    const std::vector<TimingCase> cases = {
        {"delay mid", [] { return act::delay(1.0); }, none, 59, Probe{}, true},
        {"delay end", [] { return act::delay(1.0); }, none, 60, Probe{}, false},
        {"moveBy half", [] { return act::moveBy(1.0, {60, -30}); }, none, 30,
         with([](Probe& p) { p.pos = {130, 85}; }), true},
        {"moveBy end", [] { return act::moveBy(1.0, {60, -30}); }, none, 60,
         with([](Probe& p) { p.pos = {160, 70}; }), false},
        {"moveTo half", [] { return act::moveTo(0.5, {0, 0}); }, none, 15, with([](Probe& p) { p.pos = {50, 50}; }),
         true},
        {"moveTo end", [] { return act::moveTo(0.5, {0, 0}); }, none, 30, with([](Probe& p) { p.pos = {0, 0}; }),
         false},
        {"bezierBy half", [] { return act::bezierBy(1.0, {0, 100}, {100, 100}, {100, 0}); }, none, 30,
         with([](Probe& p) { p.pos = {150, 175}; }), true},
        {"bezierBy end", [] { return act::bezierBy(1.0, {0, 100}, {100, 100}, {100, 0}); }, none, 60,
         with([](Probe& p) { p.pos = {200, 100}; }), false},
        {"bezierTo half", [] { return act::bezierTo(1.0, {100, 200}, {200, 200}, {200, 100}); }, none, 30,
         with([](Probe& p) { p.pos = {150, 175}; }), true},
        {"scaleBy uniform half", [] { return act::scaleBy(1.0, 2); }, none, 30,
         with([](Probe& p) { p.sx = p.sy = 1.5f; }), true},
        {"scaleBy xy end", [] { return act::scaleBy(1.0, 2, 3); }, [](Node& n) { n.setScale(2); }, 60,
         with([](Probe& p) { p.sx = 4, p.sy = 6; }), false},
        {"scaleTo half", [] { return act::scaleTo(0.5, 3); }, none, 15, with([](Probe& p) { p.sx = p.sy = 2; }), true},
        {"scaleTo xy end", [] { return act::scaleTo(0.5, 0, 2); }, none, 30, with([](Probe& p) { p.sx = 0, p.sy = 2; }),
         false},
        {"rotateBy half", [] { return act::rotateBy(1.0, 90); }, none, 30, with([](Probe& p) { p.rot = 45; }), true},
        {"fadeIn quarter from 0", [] { return act::fadeIn(1.0); }, [](Node& n) { n.setOpacity(0); }, 15,
         with([](Probe& p) { p.opacity = 64; }), true},
        {"fadeOut from 200 end", [] { return act::fadeOut(1.0); }, [](Node& n) { n.setOpacity(200); }, 60,
         with([](Probe& p) { p.opacity = 0; }), false},
        {"fadeTo half", [] { return act::fadeTo(1.0, 55); }, none, 30, with([](Probe& p) { p.opacity = 155; }), true},
        {"blink first half of a slice hides", [] { return act::blink(1.0, 2); }, none, 6,
         with([](Probe& p) { p.visible = false; }), true},
        {"blink second half shows", [] { return act::blink(1.0, 2); }, none, 18, Probe{}, true},
        {"blink second slice hides", [] { return act::blink(1.0, 2); }, none, 36,
         with([](Probe& p) { p.visible = false; }), true},
        {"blink restores hidden node", [] { return act::blink(1.0, 3); }, [](Node& n) { n.setVisible(false); }, 60,
         with([](Probe& p) { p.visible = false; }), false},
        {"orbit half keeps position", [] { return act::orbit(1.0, 1, 0, 0, 180, 10, -20); }, none, 30,
         with([](Probe& p) { p.orbitZ = 90, p.orbitX = 0; }), true},
        {"orbit end", [] { return act::orbit(1.0, 1, 0, 0, 180, 10, -20); }, none, 60,
         with([](Probe& p) { p.orbitZ = 180, p.orbitX = -10; }), false},
        {"spawn half", [] { return act::spawn({act::moveBy(1.0, {60, 0}), act::fadeOut(0.5)}); }, none, 30,
         with([](Probe& p) { p.pos = {130, 100}, p.opacity = 0; }), true},
        {"spawn end", [] { return act::spawn({act::moveBy(1.0, {60, 0}), act::fadeOut(0.5)}); }, none, 60,
         with([](Probe& p) { p.pos = {160, 100}, p.opacity = 0; }), false},
        {"repeat 3 of a 0.5 s move, mid second run", [] { return act::repeat(act::moveBy(0.5, {10, 0}), 3); }, none,
         45, with([](Probe& p) { p.pos = {115, 100}; }), true},
        {"repeat 3 ends on 90th frame", [] { return act::repeat(act::moveBy(0.5, {10, 0}), 3); }, none, 90,
         with([](Probe& p) { p.pos = {130, 100}; }), false},
        {"repeatForever keeps going", [] { return act::repeatForever(act::rotateBy(0.5, 90)); }, none, 75,
         with([](Probe& p) { p.rot = 225; }), true},
        {"sequence of move then hide", [] { return act::sequence({act::moveBy(0.5, {0, 20}), act::hide()}); }, none,
         30, with([](Probe& p) { p.pos = {100, 120}, p.visible = false; }), false},
        {"instant opacity", [] { return act::setOpacity(7); }, none, 1, with([](Probe& p) { p.opacity = 7; }), false},
        {"show", [] { return act::show(); }, [](Node& n) { n.setVisible(false); }, 1, Probe{}, false},
    };
    for (const auto& c : cases) {
        auto n = addNode({100, 100});
        c.setup(*n);
        n->runAction(c.make());
        frames(c.frames);
        expectProbe(probe(*n), c.want, c.name);
        // One action was started, so the count is 1 until it finishes and 0 in the very frame it
        // completes; a late finish fails here even when the position is already right.
        EXPECT_EQ(n->runningActionCount(), c.stillRunning ? 1u : 0u) << c.name;
        n->removeFromParent();
    }
}

// At t = 0.5 easeIn gives t^rate and easeOut gives 1 - (1 - t)^rate, scaled here by the 100 units
// of the move. Rate 3 yields 12.5 and 87.5, rate 1 is linear, and a rate below 1 turns easeIn into
// a fast start: 0.5^0.5 = 0.7071.
TEST_F(ActionTiming, EasesAtHalfTime) {
    struct EaseCase {
        bool in;
        float rate;
        float wantX;
    };
    for (const EaseCase& c : {EaseCase{true, 2, 25}, EaseCase{false, 2, 75}, EaseCase{true, 3, 12.5f},
                              EaseCase{false, 3, 87.5f}, EaseCase{true, 1, 50},
                              EaseCase{true, 0.5f, 70.7107f}, EaseCase{false, 2.5f, 82.3223f}}) {
        auto n = addNode();
        ActionPtr move = act::moveBy(1.0, {100, 0});
        n->runAction(c.in ? act::easeIn(move, c.rate) : act::easeOut(move, c.rate));
        frames(30);
        EXPECT_NEAR(n->position().x, c.wantX, 1e-3) << (c.in ? "in " : "out ") << c.rate;
        frames(30);
        // Exact equality, unlike the check at half time: the curve must land on the full distance
        // with no rounding residue.
        EXPECT_EQ(n->position().x, 100.f);
        EXPECT_EQ(n->runningActionCount(), 0u);
        n->removeFromParent();
    }
}

TEST_F(ActionTiming, EaseDrivesASequenceAlongEasedTime) {
    auto n = addNode();
    int calls = 0;
    // Eased time reaches the halfway callback at t = sqrt(0.5) of the span.
    n->runAction(act::easeIn(
        act::sequence({act::moveBy(0.5, {50, 0}), act::call([&] { ++calls; }), act::moveBy(0.5, {50, 0})}), 2));
    frames(42);  // 0.7 s: eased 0.49 of 1 s
    EXPECT_EQ(calls, 0);
    frames(1);  // 0.7167 s: eased 0.5136
    EXPECT_EQ(calls, 1);
    // Completes 60 frames: easing bends time inside the span but does not alter the total of 1 s.
    frames(17);
    EXPECT_EQ(n->position().x, 100.f);
    EXPECT_EQ(n->runningActionCount(), 0u);
}

// Twenty steps whose lengths are not whole frames: only carrying the
// leftover of each step into the next ends on the exact frame.
TEST_F(ActionTiming, TwentyStepSequenceEndsExactlyOnTime) {
    auto n = addNode({0, 0});
    std::vector<ActionPtr> steps;
    for (int i = 0; i < 20; ++i) steps.push_back(act::moveBy(0.07, {1, 0.5f}));
    // Stays -1 until the callback runs, so the check after 83 frames can tell "not yet called"
    // from any real frame number.
    int doneFrame = -1;
    steps.push_back(act::call([&] { doneFrame = static_cast<int>(Director::get().frameCount()); }));
    n->runAction(act::sequence(std::move(steps)));
    // 83 frames are 1.3833 s, which is 19 full steps and about three quarters of the last. A step
    // takes 4.2 frames, so rounding each one up to 5 would need 100 frames instead of 84.
    frames(83);
    EXPECT_EQ(doneFrame, -1);
    EXPECT_LT(n->position().x, 20.f);
    frames(1);  // 20 * 0.07 s = 1.4 s = frame 84
    EXPECT_EQ(doneFrame, 84);
    EXPECT_EQ(n->position(), Vec2(20, 10));
}

// Each delay is exactly three frames long, so every callback falls right on a frame boundary.
// Rounding error building up over the twenty steps would show as a callback one frame late, which
// is why each frame number is checked and not just the last.
TEST_F(ActionTiming, TwentyDelaysOfThreeFramesEndOnFrameSixty) {
    auto n = addNode();
    std::vector<ActionPtr> steps;
    std::vector<int> at;
    for (int i = 0; i < 20; ++i) {
        steps.push_back(act::delay(0.05));
        steps.push_back(act::call([&] { at.push_back(static_cast<int>(Director::get().frameCount())); }));
    }
    n->runAction(act::sequence(std::move(steps)));
    frames(61);
    ASSERT_EQ(at.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(at[i], 3 * (i + 1)) << i;
}

// The first frame must run through the callback, the empty delay, the zero-length move and the
// second callback, then stop inside the 0.5 s delay. A zero duration also must still apply the
// whole move, so x is 5 at once.
TEST_F(ActionTiming, ZeroDurationStepsCompleteInTheFrameTheyStart) {
    auto n = addNode();
    std::vector<std::string> log;
    n->runAction(act::sequence({act::call([&] { log.push_back("a"); }), act::delay(0), act::moveBy(0, {5, 0}),
                                act::call([&] { log.push_back("b"); }), act::delay(0.5),
                                act::call([&] { log.push_back("c"); })}));
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(n->position().x, 5.f);
    frames(29);  // the instants took no time, so the delay ends on frame 30
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ActionTiming, CallbacksDueInOneFrameRunInScheduledOrder) {
    std::vector<int> order;
    // Node a is added first but b gets the first action, and b's two actions enclose a's. Running
    // callbacks node by node would give 2, 1, 3 or 1, 3, 2, so only the order of the runAction
    // calls yields 1, 2, 3.
    auto a = addNode(), b = addNode();
    b->runAction(act::sequence({act::delay(0.5), act::call([&] { order.push_back(1); })}));
    a->runAction(act::sequence({act::delay(0.5), act::call([&] { order.push_back(2); })}));
    b->runAction(act::sequence({act::delay(0.5), act::call([&] { order.push_back(3); })}));
    frames(29);
    EXPECT_TRUE(order.empty());
    frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(ActionTiming, ActionStartedDuringAFrameFirstAdvancesInTheNext) {
    auto n = addNode({0, 0});
    // The callback starts a two-frame move from within frame 1. The move must not use up any of
    // that frame: x stays 0, then goes to 5 and 10 in the next two frames.
    n->runAction(act::call([&] { n->runAction(act::moveBy(2 * coretest::kFrame, {10, 0})); }));
    frames(1);
    EXPECT_EQ(n->position().x, 0.f);
    frames(1);
    EXPECT_EQ(n->position().x, 5.f);
    frames(1);
    EXPECT_EQ(n->position().x, 10.f);
}

// A block falls onto its cell while a shock wave nudges it up and back:
// the increments of both moves add up and it ends exactly on the cell.
TEST_F(ActionTiming, ConcurrentRelativeMovesAddUp) {
    struct FallCase {
        float startY, fall, push;
        double fallTime, pushTime;
        int pushStartFrame;
    };
    // The push starts at different points of the fall. In the first case it lasts from frame 4 to
    // 10 of an 18-frame fall; in the last it starts after frame 11 of a 12-frame fall and runs on
    // to frame 29, long after the block has landed.
    for (const FallCase& c : {FallCase{1000, -154, 12, 0.3, 0.05, 4}, FallCase{713.5f, -462.5f, 7.25f, 0.45, 0.1, 0},
                              FallCase{77, -77, 30, 0.2, 0.15, 11}}) {
        auto n = addNode({250.5f, c.startY});
        n->runAction(act::moveBy(c.fallTime, {0, c.fall}));
        frames(c.pushStartFrame);
        n->runAction(act::sequence({act::moveBy(c.pushTime, {c.push * 0.5f, c.push}),
                                    act::moveBy(c.pushTime, {-c.push * 0.5f, -c.push})}));
        n->runAction(act::rotateBy(c.pushTime, 3.3f));
        // Turns back by the same angle over twice the time, so the two rotations overlap, end at
        // different frames and still must cancel out.
        n->runAction(act::rotateBy(c.pushTime * 2, -3.3f));
        frames(60);
        // Compared exactly: the out and back moves have to cancel without leaving float drift in
        // the sum, or the block would rest slightly off its cell.
        EXPECT_EQ(n->position().y, c.startY + c.fall) << c.startY;
        EXPECT_EQ(n->position().x, 250.5f);
        EXPECT_NEAR(n->rotation(), 0.f, 1e-6);
        EXPECT_EQ(n->runningActionCount(), 0u);
        n->removeFromParent();
    }
}

TEST_F(ActionTiming, OneActionRunOnTwoNodesMovesBoth) {
    auto a = addNode({0, 0}), b = addNode({0, 0});
    ActionPtr move = act::moveBy(0.5, {30, 0});
    move->setTag(3);
    a->runAction(move);
    frames(15);
    // The move is still halfway through on a, so b must get a separate object with its own
    // progress. The copy keeps the tag, which is how it is found on b.
    Action* second = b->runAction(move);
    EXPECT_NE(second, move.get()) << "the busy action is copied";
    EXPECT_EQ(b->getActionByTag(3), second);
    // a needs 15 more frames and b the full 30, so both are finished afterwards and move is free
    // to be run again.
    frames(30);
    EXPECT_EQ(a->position().x, 30.f);
    EXPECT_EQ(b->position().x, 30.f);
    // A finished action may be run again as it is.
    EXPECT_EQ(a->runAction(move), move.get());
}

TEST_F(ActionTiming, StopByTagAndStopAll) {
    auto n = addNode({0, 0});
    ActionPtr tagged = act::moveBy(1.0, {60, 0});
    tagged->setTag(7);
    n->runAction(tagged);
    n->runAction(act::moveBy(1.0, {0, 60}));
    EXPECT_EQ(n->getActionByTag(7), tagged.get());
    frames(30);
    // Stopping leaves the node where the action had brought it: x stays at 30 after half of the
    // move, while the untagged move carries y on to 60.
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->runningActionCount(), 1u);
    frames(30);
    EXPECT_EQ(n->position(), Vec2(30, 60));
    // Stopped before any frame is stepped, so this move must leave no trace in the position.
    n->runAction(act::moveBy(1.0, {60, 0}));
    n->stopAllActions();
    frames(10);
    EXPECT_EQ(n->position(), Vec2(30, 60));
}

TEST_F(ActionTiming, FinishedActionsGiveTheirMemoryToTheNextOnesOfTheirSize) {
    auto n = addNode({0, 0});
    // A burst of moves run to the end and dropped, then another burst.
    auto burst = [&] {
        std::vector<const void*> blocks;
        for (int i = 0; i < 40; ++i) blocks.push_back(n->runAction(act::moveBy(0.1, {1, 0})));
        frames(10);
        return blocks;
    };
    const std::vector<const void*> first = burst();
    EXPECT_EQ(n->runningActionCount(), 0u);
    const std::vector<const void*> next = burst();
    // The second runs as the first did, in the first one's memory.
    EXPECT_EQ(n->position(), Vec2(80, 0));
    // Only membership is checked, since freed blocks may be handed out in a different order.
    for (const void* p : next) EXPECT_NE(std::find(first.begin(), first.end(), p), first.end());
}

}  // namespace
