// Touch dispatch order, swallowing, claimed-touch routing, listener
// lifetimes, and key releases.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/input.h"

namespace {

using namespace eng;
using coretest::CoreTest;

// Queues touches and key releases, steps a frame, and checks which listeners heard what. Queued
// events are delivered only inside a frame, so a test that skips the step sees nothing. The
// listeners made by recorder() all append to the shared `log`, and comparing the whole log proves
// both the order and that nobody else was called. What onBegan returns decides whether a listener
// claims the touch and hears its later phases.
class InputTest : public CoreTest {
protected:
    EventDispatcher& events() { return Director::get().events(); }

    // A listener that logs "<name>:<phase>" and accepts its began if told to.
    RefPtr<TouchListener> recorder(const std::string& name, bool accept, bool swallow = true) {
        auto l = TouchListener::create();
        l->swallowTouches = swallow;
        // `name` is captured by value because the listener lives on after recorder() returns.
        // `this` stays valid, since the fixture's TearDown resets the director before the fixture
        // is destroyed.
        l->onBegan = [this, name, accept](const Touch&) {
            log.push_back(name + ":began");
            return accept;
        };
        l->onMoved = [this, name](const Touch&) { log.push_back(name + ":moved"); };
        l->onEnded = [this, name](const Touch&) { log.push_back(name + ":ended"); };
        l->onCancelled = [this, name](const Touch&) { log.push_back(name + ":cancelled"); };
        return l;
    }

    // A whole touch in a single frame. The positions differ by a point each time, so the phases do
    // not share a location, and the id is free for reuse after the ended phase.
    void tap(Vec2 at = {10, 10}, int id = 1) {
        events().queueTouch(TouchPhase::Began, id, at);
        events().queueTouch(TouchPhase::Moved, id, at + Vec2{1, 1});
        events().queueTouch(TouchPhase::Ended, id, at + Vec2{2, 2});
        frames(1);
    }

    std::vector<std::string> log;
    using V = std::vector<std::string>;
};

TEST_F(InputTest, BeganOrderNegativeFixedThenFrontMostNodeThenPositiveFixed) {
    auto back = addNode(), front = addNode();
    back->setZOrder(-1);
    auto nested = Node::create();  // drawn above `front`'s own content
    front->addChild(nested, 1);
    // Registered in an order unlike the expected one, so the result can come only from priorities
    // and the tree. Everyone declines, which lets the began travel through all six and leaves no
    // moved or ended entries.
    events().addFixedPriority(recorder("pos2", false), 2);
    events().addFixedPriority(recorder("pos1", false), 1);
    events().addSceneGraph(recorder("back", false), back.get());
    events().addSceneGraph(recorder("front", false), front.get());
    events().addWidgetListener(recorder("nested", false), nested.get());
    events().addFixedPriority(recorder("neg", false), -5);
    tap();
    EXPECT_EQ(log, (V{"neg:began", "nested:began", "front:began", "back:began", "pos1:began", "pos2:began"}));
}

TEST_F(InputTest, SwallowingClaimantGetsTheWholeTouch) {
    auto board = addNode(), button = addNode();
    // Positive fixed priorities come after the scene graph, so the board is asked only if the
    // button lets the touch pass.
    events().addFixedPriority(recorder("board", true), 1, board.get());
    events().addSceneGraph(recorder("button", true), button.get());
    tap();
    EXPECT_EQ(log, (V{"button:began", "button:moved", "button:ended"}));

    // A declining front listener passes the touch on.
    log.clear();
    // recorder() gave the test nothing to keep, so the old listener is removed through the node it
    // belongs to.
    events().removeListenersOf(button.get());
    events().addSceneGraph(recorder("button", false), button.get());
    tap();
    EXPECT_EQ(log, (V{"button:began", "board:began", "board:moved", "board:ended"}));
}

TEST_F(InputTest, NonSwallowingClaimantsShareTheTouch) {
    // Claims without swallowing, so "b" is asked as well. "b" swallows, and "c" never hears of the
    // touch.
    events().addFixedPriority(recorder("a", true, false), -1);
    events().addFixedPriority(recorder("b", true), 1);
    events().addFixedPriority(recorder("c", true), 2);
    events().queueTouch(TouchPhase::Began, 3, {1, 1});
    // Later phases go to each claimant in the order in which they claimed.
    events().queueTouch(TouchPhase::Cancelled, 3, {1, 1});
    frames(1);
    EXPECT_EQ(log, (V{"a:began", "b:began", "a:cancelled", "b:cancelled"}));
}

TEST_F(InputTest, MovesOfUnclaimedOrUnknownTouchesGoNowhere) {
    events().addFixedPriority(recorder("x", false), 1);
    tap();
    // Id 9 never began, so there is no claimant to send its end to.
    events().queueTouch(TouchPhase::Ended, 9, {0, 0});
    frames(1);
    EXPECT_EQ(log, (V{"x:began"}));
}

TEST_F(InputTest, ListenersOfNodesOutsideTheSceneGetNothing) {
    auto gone = addNode();
    auto never = Node::create();
    events().addSceneGraph(recorder("gone", true), gone.get());
    // Having a fixed priority does not exempt a listener: once it is tied to a node, that node
    // must be in the running scene.
    events().addFixedPriority(recorder("never", true), -1, never.get());
    gone->removeFromParent();
    tap();
    EXPECT_TRUE(log.empty());
    // A node destroyed with its listener registered leaves nothing behind.
    never = nullptr;
    gone = nullptr;
    EXPECT_EQ(events().listenerCount(), 0u);
}

// The claimant's node leaves mid-touch (a dialog closes itself on began).
TEST_F(InputTest, ClaimantRemovedDuringTheTouchGetsNoMore) {
    auto dialog = addNode();
    // The test's own reference keeps the listener, and with it the running callback, alive while
    // the node's destruction unregisters it.
    auto l = recorder("dialog", true);
    l->onBegan = [&](const Touch&) {
        log.push_back("dialog:began");
        dialog->removeFromParent();
        dialog = nullptr;  // destroys the node inside its own handler
        // The touch is claimed even though the node is gone, so the missing moved and ended
        // entries are due to the removal and not to a refusal.
        return true;
    };
    events().addSceneGraph(l, dialog.get());
    tap();
    EXPECT_EQ(log, (V{"dialog:began"}));
}

TEST_F(InputTest, ListenerRemovingItselfAndOthersWhileDispatching) {
    auto first = recorder("first", false);
    auto second = recorder("second", true);
    first->onBegan = [&](const Touch&) {
        log.push_back("first:began");
        events().removeListener(first.get());
        // "second" has not had its turn yet. It must be passed over in the dispatch already under
        // way, not just in the next one.
        events().removeListener(second.get());
        return false;
    };
    events().addFixedPriority(first, -2);
    events().addFixedPriority(second, -1);
    tap();
    // The log is not cleared between the taps, so a single entry means that both listeners stayed
    // away the second time.
    tap();
    EXPECT_EQ(log, (V{"first:began"}));
}

// A dropped listener whose callback owns a node that has listeners of its
// own: that node unregisters while the dispatcher is pruning.
TEST_F(InputTest, DroppingAListenerThatOwnsNodesIsSafe) {
    Node* raw = nullptr;
    {
        auto owned = Node::create();
        raw = owned.get();
        events().addFixedPriority(recorder("owned", true), 1, raw);
        events().addKeyListener(KeyListener::create(), raw);
        auto owner = TouchListener::create();
        // The capture by value becomes the node's only owner when the block ends, so `raw` stays
        // valid exactly as long as this listener does.
        owner->onBegan = [owned](const Touch&) { return owned != nullptr; };
        events().addFixedPriority(owner, 2);
    }
    EXPECT_EQ(events().listenerCount(), 3u);
    // Dropping `owner` destroys its callback, which destroys the node, which in turn removes its
    // own two listeners while this call is still at work.
    events().removeAllGameListeners();
    EXPECT_EQ(events().listenerCount(), 0u);
}

TEST_F(InputTest, RemoveAllGameListenersKeepsWidgets) {
    auto scroll = addNode();
    events().addWidgetListener(recorder("scroll", true), scroll.get());
    // Would be first in the log if it were still registered: it has a negative priority and does
    // not swallow.
    events().addFixedPriority(recorder("game", true, false), -1);
    auto key = KeyListener::create();
    key->onReleased = [&](KeyCode) { log.push_back("key"); };
    events().addKeyListener(key);
    events().removeAllGameListeners();
    EXPECT_EQ(events().listenerCount(), 1u);
    tap();
    events().queueKeyRelease(KeyCode::Back);
    frames(1);
    EXPECT_EQ(log, (V{"scroll:began", "scroll:moved", "scroll:ended"}));
}

TEST_F(InputTest, KeyReleaseReachesEveryKeyListenerInOrder) {
    auto owner = Node::create();  // not in the scene
    std::vector<std::string> got;
    for (const char* name : {"one", "two", "three"}) {
        auto k = KeyListener::create();
        // Copying the pointer is enough for `name`, because it points to a string literal that
        // outlives the listener.
        k->onReleased = [&got, name](KeyCode c) { got.push_back(std::string(name) + (c == KeyCode::Back ? "-back" : "")); };
        // Only "two" is tied to a node. That node is outside the scene, so the release skips it
        // and still goes on to "three".
        events().addKeyListener(k, std::string(name) == "two" ? owner.get() : nullptr);
    }
    events().queueKeyRelease(KeyCode::Back);
    frames(1);
    EXPECT_EQ(got, (V{"one-back", "three-back"}));
}

// As with touch listeners, registering one key listener twice is refused,
// so it never hears one key release twice; after removal it may come back.
TEST_F(InputTest, KeyListenerAddedTwiceHearsEachReleaseOnce) {
    // In front of `::` only namespaces and types are looked up, so this means eng::log and not the
    // fixture's member `log`.
    log::setQuiet(true);
    int heard = 0;
    auto k = KeyListener::create();
    k->onReleased = [&](KeyCode) { ++heard; };
    events().addKeyListener(k);
    events().addKeyListener(k);
    EXPECT_EQ(log::reported().size(), 1u);
    events().queueKeyRelease(KeyCode::Back);
    frames(1);
    EXPECT_EQ(heard, 1);
    // After this removal the same listener object may be registered again, which takes the count
    // from 1 to 2.
    events().removeAllGameListeners();
    events().addKeyListener(k);
    events().queueKeyRelease(KeyCode::Back);
    frames(1);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(events().listenerCount(), 1u);
}

TEST_F(InputTest, TouchTracksStartAndPreviousLocations) {
    // Holds copies, so each entry keeps the locations as they were when its handler ran.
    std::vector<Touch> seen;
    auto l = TouchListener::create();
    l->onBegan = [&](const Touch& t) {
        seen.push_back(t);
        return true;
    };
    l->onMoved = [&](const Touch& t) { seen.push_back(t); };
    l->onEnded = [&](const Touch& t) { seen.push_back(t); };
    events().addFixedPriority(l, 1);
    events().queueTouch(TouchPhase::Began, 4, {10, 20});
    events().queueTouch(TouchPhase::Moved, 4, {15, 25});
    events().queueTouch(TouchPhase::Ended, 4, {30, 40});
    frames(1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].id, 4);
    EXPECT_EQ(seen[2].location, Vec2(30, 40));
    // The previous location is that of the event before, here the move to (15, 25), while the
    // start location stays at the began point (10, 20) for the whole touch.
    EXPECT_EQ(seen[2].previousLocation, Vec2(15, 25));
    EXPECT_EQ(seen[2].startLocation, Vec2(10, 20));
    EXPECT_EQ(seen[1].previousLocation, Vec2(10, 20));
}

TEST_F(InputTest, EventsQueuedByHandlersWaitForTheNextFrame) {
    auto l = recorder("l", true);
    l->onEnded = [&](const Touch&) {
        log.push_back("l:ended");
        // Must not join the batch being delivered. If it did, a handler that queues on every event
        // could keep a single frame going without end.
        events().queueTouch(TouchPhase::Began, 2, {0, 0});
    };
    events().addFixedPriority(l, 1);
    tap();
    EXPECT_EQ(log, (V{"l:began", "l:moved", "l:ended"}));
    frames(1);
    EXPECT_EQ(log.back(), "l:began");
}

TEST_F(InputTest, BadRegistrationsAreRefusedWithAnError) {
    log::setQuiet(true);
    auto l = recorder("l", true);
    // Priority 0 is refused for fixed listeners, and the failed tries leave `l` unregistered, so
    // the valid call further down still works.
    events().addFixedPriority(l, 0);
    events().addSceneGraph(l, nullptr);
    events().addFixedPriority(nullptr, 1);
    EXPECT_EQ(events().listenerCount(), 0u);
    events().addFixedPriority(l, 1);
    events().addFixedPriority(l, 2);
    EXPECT_EQ(events().listenerCount(), 1u);
    // One report each for the zero priority, the null node, the null listener and the second
    // registration of `l`.
    EXPECT_EQ(log::reported().size(), 4u);
}

}  // namespace
