/*
 * Drives a scroll view from a loaded layout through a running scene and checks where its content
 * ends up. Movement comes from two sides, timed scrolls advanced by director steps and drags sent
 * as queued touches, and both act on one content offset. The tests cover the limits of that
 * offset, which of the two wins when they meet, and how a drag is shared with a button inside the
 * content. The last test checks that children added to the view land in the moving content and can
 * still be found from outside.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/scroll_view.h"
#include "ui_test_env.h"

namespace {

using namespace eng;
using uitest::UiTest;

// full.csb's "ScrollView": a 1536 x 2800 view on 5600 points of content, so
// the content's y runs from -2800 (top showing) to 0 (bottom showing).
class Scroll : public UiTest {
protected:
    // The base set-up has to come first: it resets the director and sets the asset root that
    // loadLayout reads from. A failed ASSERT here keeps the test body from running, so the tests
    // use scroll_ without checking it.
    void SetUp() override {
        UiTest::SetUp();
        auto r = loadLayout("layouts/full.csb");
        ASSERT_TRUE(r.ok()) << r.error;
        root_ = r.value;
        scroll_ = root_->getChildByName<ScrollView>("ScrollView");
        ASSERT_NE(scroll_, nullptr);
        // The layout's full-screen touch panel lies in front; drags are for the scroll here.
        root_->getChildByName("Panel_1")->removeFromParent();
        runScene()->addChild(root_);
    }
    static void step(double dt) { Director::get().step(dt); }
    // A queued touch reaches the widgets during the step that follows. That step also moves
    // running scrolls on by 1/60 s.
    static void touch(TouchPhase phase, Vec2 at) {
        Director::get().events().queueTouch(phase, 1, at);
        step(1.0 / 60);
    }

    // root_ keeps the tree alive; scroll_ is a plain pointer into it and is good only as long as
    // root_ is.
    RefPtr<LayoutRoot> root_;
    ScrollView* scroll_ = nullptr;
};

TEST_F(Scroll, ScrollToTopSlowsDownAndArrivesOnTime) {
    EXPECT_FLOAT_EQ(scroll_->topOffset(), -2800);
    // Offset 0 shows the bottom, so the scroll has the full 2800 points to travel.
    scroll_->setContentOffset(0);
    scroll_->scrollToTop(0.2);
    step(0.1);
    // Ease out: three quarters of the way at half the time.
    EXPECT_NEAR(scroll_->contentOffset(), -2100, 1);
    step(0.05);
    EXPECT_LT(scroll_->contentOffset(), -2100);
    EXPECT_GT(scroll_->contentOffset(), -2800);
    step(0.05);
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800);
    // Stepping well past the end shows that the scroll neither overshoots nor starts again.
    step(0.5);
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800);
}

TEST_F(Scroll, ScrollToTopWithoutAttenuationMovesEvenly) {
    scroll_->setContentOffset(0);
    scroll_->scrollToTop(0.2, false);
    step(0.1);
    // Even movement covers half the way in half the time: 2800 * 0.5 = 1400.
    EXPECT_NEAR(scroll_->contentOffset(), -1400, 1);
    step(0.1);
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800);
    scroll_->setContentOffset(-1000);
    scroll_->scrollToTop(0);
    // There is no step between the call and this check, so the jump has to happen inside
    // scrollToTop itself.
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800) << "zero duration jumps at once";
}

TEST_F(Scroll, DraggingMovesTheContentOnlyWhenEnabledAndStaysInRange) {
    ASSERT_FALSE(scroll_->isScrollEnabled());
    int beneath = 0;
    // This listener counts the touches that the scroll lets through. It returns true to claim
    // them, so each one is counted once, at its start.
    auto fixed = TouchListener::create();
    fixed->onBegan = [&](const Touch&) { return ++beneath, true; };
    Director::get().events().addFixedPriority(fixed, 1);

    touch(TouchPhase::Began, {700, 500});
    touch(TouchPhase::Moved, {700, 900});
    touch(TouchPhase::Ended, {700, 900});
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800);
    EXPECT_EQ(beneath, 1) << "a scroll that is off takes no touches";

    scroll_->setScrollEnabled(true);
    // World y grows upwards, so moving the finger from 500 to 900 lifts the content by 400: -2800
    // + 400 = -2400. Going back down to 400 would give -2900, which is held at -2800.
    touch(TouchPhase::Began, {700, 500});
    touch(TouchPhase::Moved, {700, 900});
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2400);
    touch(TouchPhase::Moved, {700, 400});
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800) << "no gap above the content";
    touch(TouchPhase::Moved, {700, 2700});
    touch(TouchPhase::Moved, {700, 2800});
    // The view covers y 0 to 2800, so this point is far outside it. The drag still belongs to the
    // scroll, and the offset stops at 0.
    touch(TouchPhase::Moved, {700, 2800 + 4000});
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), 0) << "nor below it";
    touch(TouchPhase::Ended, {700, 2800});
    EXPECT_EQ(beneath, 1);
}

TEST_F(Scroll, ADragStopsAScrollToTop) {
    scroll_->setScrollEnabled(true);
    scroll_->setContentOffset(0);
    scroll_->scrollToTop(1.0);
    step(0.1);
    touch(TouchPhase::Began, {700, 500});
    // Read after the touch, because the step inside touch() may still have moved the content. The
    // scroll had most of its second left, so the offset would change below if it went on.
    float held = scroll_->contentOffset();
    step(0.5);
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), held);
}

TEST_F(Scroll, ADragStartedOnAButtonInsideScrollsAndCancelsTheButton) {
    // A 32 x 32 button in the content at (700, 3000): world (700, 200) while the top shows.
    auto button = Button::create("ui/red.png", ImageSource::Frame);
    button->setPosition(700, 3000);
    scroll_->addChild(button);
    std::vector<TouchPhase> got;
    button->setTouchCallback([&](Node*, TouchPhase p) { got.push_back(p); });

    scroll_->setScrollEnabled(true);
    touch(TouchPhase::Began, {700, 200});
    touch(TouchPhase::Moved, {700, 210});  // within the slop: still the button's
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2800);
    // The finger is now 100 points from its start. The whole distance counts, including the 10
    // points spent within the slop, so the content goes from -2800 to -2700.
    touch(TouchPhase::Moved, {700, 300});
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2700) << "the content follows from where the finger started";
    touch(TouchPhase::Moved, {700, 350});
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2650);
    touch(TouchPhase::Ended, {700, 350});
    // Once the scroll takes over, the button gets one Cancelled and nothing for the later move and
    // release, so it does not act as if pressed.
    EXPECT_EQ(got, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Cancelled}));

    // With scrolling off the same drag stays with the button.
    scroll_->setScrollEnabled(false);
    got.clear();
    // The content has moved up by 150, so the button's centre is worked out again from its own 32
    // x 32 box instead of reusing (700, 200).
    Vec2 at = button->convertToWorld({16, 16});
    touch(TouchPhase::Began, at);
    touch(TouchPhase::Moved, {at.x, at.y + 100});
    // Coming back to the start before the release makes the button report Ended rather than
    // Cancelled.
    touch(TouchPhase::Moved, at);
    touch(TouchPhase::Ended, at);
    EXPECT_FLOAT_EQ(scroll_->contentOffset(), -2650);
    EXPECT_EQ(got, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Moved,
                                            TouchPhase::Ended}));
}

TEST_F(Scroll, ChildrenAddedByTheGameGoIntoTheScrolledContent) {
    auto mascot = Node::create();
    scroll_->addChild(mascot, 1, 418);
    EXPECT_EQ(mascot->parent(), scroll_->innerContainer());
    EXPECT_EQ(scroll_->getChildByTag(418), mascot.get());
    Vec2 before = mascot->convertToWorld({0, 0});
    scroll_->setContentOffset(-2000);
    EXPECT_FLOAT_EQ(mascot->convertToWorld({0, 0}).y - before.y, 800) << "it moves with the content";
    // The same through plain Node pointers, as screens find the scroll area by name.
    Node* area = root_->getChildByName("ScrollView");
    // The calls go through a Node pointer, so they reach the content only if the scroll view
    // overrides them virtually. Its own child list holds just the container.
    EXPECT_EQ(area->getChildByTag(418), mascot.get());
    // The path names the child directly under the scroll view; the container in between is not
    // part of it.
    EXPECT_EQ(findNodeByPath(root_.get(), "ScrollView/morlo"), scroll_->getChildByName("morlo"));
    auto light = Node::create();
    area->addChild(light, 0, std::string("bonus_light"));
    EXPECT_EQ(light->parent(), scroll_->innerContainer());
    area->removeChildByTag(418);
    EXPECT_EQ(scroll_->getChildByTag(418), nullptr);
    light->removeFromParent();
    EXPECT_EQ(area->getChildByName("bonus_light"), nullptr);
    EXPECT_EQ(area->children().size(), 1u) << "only the content container itself";
}

}  // namespace
