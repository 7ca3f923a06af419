/*
 * Sends touches through the director to a button lying on a panel and records which of them hears
 * which phase. A touch goes to the frontmost widget that can take it and stays with that widget
 * until it ends. The tests move the point, the transforms and the enabled and visible states, then
 * compare the recorded phases. They also cover the button's images, listeners beneath the widgets,
 * and widgets that leave the scene or are removed from within their own callback.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/input.h"
#include "engine/panel.h"
#include "ui_test_env.h"

namespace {

using namespace eng;
using uitest::UiTest;
using Phases = std::vector<TouchPhase>;

// touch.csb: a full-screen touchable panel holding a 100 x 50 button
// centred at (100, 100), i.e. covering x 50..150, y 75..125.
class WidgetTouch : public UiTest {
protected:
    // The callbacks go on before the tree joins the running scene, and each checks that the sender
    // is the widget it was set on.
    void SetUp() override {
        UiTest::SetUp();
        auto r = loadLayout("layouts/touch.csb");
        ASSERT_TRUE(r.ok()) << r.error;
        root_ = r.value;
        panel_ = root_->getChildByName<Panel>("Panel_1");
        button_ = panel_->getChildByName<Button>("btn");
        ASSERT_TRUE(panel_ && button_);
        panel_->setTouchCallback([this](Node* sender, TouchPhase p) {
            EXPECT_EQ(sender, panel_);
            panelGot_.push_back(p);
        });
        button_->setTouchCallback([this](Node* sender, TouchPhase p) {
            EXPECT_EQ(sender, button_);
            buttonGot_.push_back(p);
        });
        runScene()->addChild(root_);
    }
    // One touch is one frame: the event is queued and the step delivers it. A tap therefore takes
    // two frames, and tests can look at the widget between them.
    static void touch(TouchPhase phase, Vec2 at) {
        Director::get().events().queueTouch(phase, 1, at);
        Director::get().step(1.0 / 60);
    }
    static void tap(Vec2 at) {
        touch(TouchPhase::Began, at);
        touch(TouchPhase::Ended, at);
    }

    // root_ owns the tree; panel_ and button_ are plain pointers into it.
    RefPtr<LayoutRoot> root_;
    Panel* panel_ = nullptr;
    Button* button_ = nullptr;
    Phases panelGot_, buttonGot_;
};

TEST_F(WidgetTouch, TapInsideTheButtonBeginsAndEndsThereAndNotOnThePanelBeneath) {
    // The point is near the button's lower left corner, 10 points in from x 50 and 5 from y 75, so
    // a hit area that is too small would miss it.
    tap({60, 80});
    EXPECT_EQ(buttonGot_, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_TRUE(panelGot_.empty());
    tap({151, 100});  // just outside: the panel takes it
    EXPECT_EQ(buttonGot_.size(), 2u);
    EXPECT_EQ(panelGot_, (Phases{TouchPhase::Began, TouchPhase::Ended}));
}

TEST_F(WidgetTouch, ReleasingOutsideCancels) {
    touch(TouchPhase::Began, {100, 100});
    EXPECT_TRUE(button_->isHighlighted());
    ASSERT_NE(button_->currentFrame(), nullptr);
    EXPECT_EQ(button_->currentFrame()->name(), "ui/red.png") << "no pressed image given: the normal one stays";
    touch(TouchPhase::Moved, {400, 400});
    // The highlight follows the finger, not the touch: it goes as soon as the finger leaves,
    // although the button still receives the move.
    EXPECT_FALSE(button_->isHighlighted());
    touch(TouchPhase::Ended, {400, 400});
    EXPECT_EQ(buttonGot_, (Phases{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Cancelled}));
    EXPECT_TRUE(panelGot_.empty()) << "the touch stays with the widget that took it";
}

TEST_F(WidgetTouch, ButtonsThatCannotTakeTouchesLetThemFallThrough) {
    // The lambdas capture nothing, so they fit plain function pointers, and the widgets are passed
    // in as arguments.
    struct Case {
        const char* label;
        void (*makeUntouchable)(Button*, Panel*);
        void (*restore)(Button*, Panel*);
    };
    const Case cases[] = {
        {"disabled", [](Button* b, Panel*) { b->setEnabled(false); }, [](Button* b, Panel*) { b->setEnabled(true); }},
        {"touch off", [](Button* b, Panel*) { b->setTouchEnabled(false); },
         [](Button* b, Panel*) { b->setTouchEnabled(true); }},
        {"invisible", [](Button* b, Panel*) { b->setVisible(false); }, [](Button* b, Panel*) { b->setVisible(true); }},
        {"parent invisible", [](Button*, Panel* p) { p->setVisible(false); },
         [](Button*, Panel* p) { p->setVisible(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        buttonGot_.clear();
        c.makeUntouchable(button_, panel_);
        tap({100, 100});
        EXPECT_TRUE(buttonGot_.empty());
        // The state is put back before the next row, and the second tap shows that the button
        // takes touches again straight away.
        c.restore(button_, panel_);
        tap({100, 100});
        EXPECT_EQ(buttonGot_, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    }
}

TEST_F(WidgetTouch, HitTestFollowsScaleAndParentTransforms) {
    root_->setPosition(1000, 0);
    button_->setScale(2);  // now covers x 0..200, y 50..150 inside the panel
    // The point needs both changes to hit: less the root's offset it is (190, 140), which lies in
    // the doubled box but outside the original one, x 50..150 and y 75..125.
    tap({1000 + 190, 140});
    EXPECT_EQ(buttonGot_, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    buttonGot_.clear();
    tap({190, 140});  // where it would be without the root's offset
    EXPECT_TRUE(buttonGot_.empty());
    // At scale 0 (the first frame of a pop-in) nothing is hit, not even at the origin.
    root_->setPosition(0, 0);
    // At scale 0 the box shrinks to the single point (100, 100) and the transform has no inverse.
    // The taps try that point and the origin, where a careless conversion could end up.
    button_->setScale(0);
    tap({100, 100});
    tap({0, 0});
    EXPECT_TRUE(buttonGot_.empty());
}

TEST_F(WidgetTouch, ATouchPanelSwallowsTapsFromListenersBeneath) {
    int fixedBegan = 0;
    auto fixed = TouchListener::create();
    fixed->onBegan = [&](const Touch&) {
        ++fixedBegan;
        return true;
    };
    // The listener claims what reaches it, so its count tells whether the panel let the touch
    // pass.
    Director::get().events().addFixedPriority(fixed, 1);
    tap({700, 700});
    EXPECT_EQ(panelGot_, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_EQ(fixedBegan, 0);
    // With touch off the panel is just a picture.
    panel_->setTouchEnabled(false);
    tap({700, 700});
    EXPECT_EQ(fixedBegan, 1);
    // Still the two phases of the first tap; the second one went past the panel.
    EXPECT_EQ(panelGot_.size(), 2u);
}

TEST_F(WidgetTouch, PressedImageShowsWhileHeldInside) {
    ASSERT_TRUE(button_->loadTexturePressed("ui/blue.png", ImageSource::Frame));
    ASSERT_TRUE(button_->loadTextureDisabled("img/plain.png", ImageSource::File));
    // The button keeps the size the layout gave it, although the new images have sizes of their
    // own.
    EXPECT_EQ(button_->contentSize(), Size(100, 50)) << "other images do not resize the button";
    touch(TouchPhase::Began, {100, 100});
    EXPECT_EQ(button_->currentFrame()->name(), "ui/blue.png");
    touch(TouchPhase::Moved, {300, 300});
    EXPECT_EQ(button_->currentFrame()->name(), "ui/red.png");
    touch(TouchPhase::Ended, {300, 300});
    // Done after the touch has ended, so the disabled image is tested without a press in progress.
    button_->setEnabled(false);
    EXPECT_EQ(button_->currentFrame()->name(), "img/plain.png");
    // A failed load returns false, reports the name and changes nothing, so the button can still
    // be drawn.
    EXPECT_FALSE(button_->loadTextureNormal("ui/none.png", ImageSource::Frame));
    EXPECT_EQ(button_->normalImage(), "ui/red.png") << "a failed load leaves the image as it was";
    EXPECT_TRUE(reportedContains("ui/none.png"));
}

TEST_F(WidgetTouch, ACallbackMayRemoveItsOwnScreen) {
    // Screens that close on the first touch remove themselves from the callback.
    button_->setTouchCallback([this](Node*, TouchPhase p) {
        buttonGot_.push_back(p);
        root_->removeFromParent();
        // This drops the fixture's own reference while the button's callback is still running. The
        // button has to outlast the call that it is making.
        root_ = nullptr;
    });
    // These would dangle once the tree is gone, so they are cleared before the first touch.
    panel_ = nullptr;
    button_ = nullptr;
    touch(TouchPhase::Began, {100, 100});
    touch(TouchPhase::Moved, {101, 100});
    touch(TouchPhase::Ended, {101, 100});
    // The move and the release find no widget: the touch dies with its owner and is not handed to
    // anything else.
    EXPECT_EQ(buttonGot_, (Phases{TouchPhase::Began}));
    EXPECT_EQ(scene_->children().size(), 0u);
}

TEST_F(WidgetTouch, WidgetsListenOnlyWhileInTheRunningScene) {
    RefPtr<LayoutRoot> keep = root_;
    root_->removeFromParent();
    // The tree still exists, held by root_ and keep, but outside the scene it hears nothing.
    tap({100, 100});
    EXPECT_TRUE(buttonGot_.empty());
    scene_->addChild(keep);
    tap({100, 100});
    EXPECT_EQ(buttonGot_, (Phases{TouchPhase::Began, TouchPhase::Ended}));
    // The game clears its own listeners between screens; widgets keep theirs.
    Director::get().events().removeAllGameListeners();
    tap({100, 100});
    // Two phases from the tap after the tree came back and two from this one.
    EXPECT_EQ(buttonGot_.size(), 4u);
}

}  // namespace
