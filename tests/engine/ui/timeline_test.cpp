/*
 * Plays the timelines of a layout on node trees and samples the nodes as time goes on.
 * playTimeline applies the first pose at once and leaves an action on the node it was given;
 * director steps then drive that action, and the track paths are looked up from that node. The
 * tests check values on and between keys, looping, restarting, reports for names that cannot be
 * played, and playing on a tree other than the layout's own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scroll_view.h"
#include "engine/timeline.h"
#include "ui_test_env.h"

namespace {

using namespace eng;
using uitest::UiTest;

class TimelinePlay : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto r = loadLayout("layouts/full.csb");
        ASSERT_TRUE(r.ok()) << r.error;
        root_ = r.value;
        runScene()->addChild(root_);
    }
    // Moves to an absolute time in steps of 0.05 s, so targets should be multiples of 0.05 and
    // must not go back. Summing 0.05 leaves small rounding errors; without the 1e-9 a sum just
    // under the target would cost one step too many.
    void advanceTo(double seconds) {
        while (played_ < seconds - 1e-9) {
            eng::Director::get().step(0.05);
            played_ += 0.05;
        }
    }
    Node* at(const char* path) { return findTimelineTarget(root_.get(), path); }

    RefPtr<LayoutRoot> root_;
    // Counts from the start of the test and is not reset when a timeline is played again.
    double played_ = 0;
};

TEST_F(TimelinePlay, OnceHitsKeyValuesAndEasesBetweenThem) {
    ASSERT_TRUE(playTimeline(root_.get(), "show"));
    Node* ok = at("Panel_1/btn_ok");
    Node* gold = at("Panel_1/num_gold");
    Node* icon = at("Panel_1/icon");
    Node* morlo = at("ScrollView/morlo");
    ASSERT_TRUE(ok && gold && icon && morlo);

    // The first pose shows as soon as it is played; a track before its first key holds it.
    EXPECT_FLOAT_EQ(ok->scale(), 0.2f);
    EXPECT_EQ(gold->position(), Vec2(0, 0));
    EXPECT_EQ(root_->opacity(), 0);

    struct Sample {
        double t;
        float scale;
        Vec2 gold;
        int opacity;
        float morloX;
        bool iconVisible;
    };
    // Worked values: the scale goes from 0.2 to 1.2 in the first 0.2 s, so at 0.1 it is 0.2 + 0.75
    // * 1.0 = 0.95. Opacity runs evenly from 0 to 255 over 0.4 s and is rounded: 63.75 gives 64
    // and 191.25 gives 191. Visibility does not blend; it flips at 0.2.
    const Sample samples[] = {
        {0.1, 0.95f, {0, 0}, 64, 10, false},      // ease out: 1 - (1 - 0.5)^2 = 0.75 of the way
        {0.2, 1.2f, {50, 25}, 128, 20, true},     // exactly on the key
        {0.3, 1.1f, {100, 50}, 191, 30, true},
        {0.4, 1.0f, {100, 50}, 255, 40, true},    // the end pose
        {1.0, 1.0f, {100, 50}, 255, 40, true},    // and it stays there
    };
    for (const Sample& s : samples) {
        advanceTo(s.t);
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(ok->scaleX(), s.scale, 1e-4);
        EXPECT_NEAR(ok->scaleY(), s.scale, 1e-4);
        EXPECT_NEAR(gold->position().x, s.gold.x, 1e-3);
        EXPECT_NEAR(gold->position().y, s.gold.y, 1e-3);
        EXPECT_EQ(root_->opacity(), s.opacity);
        EXPECT_NEAR(morlo->position().x, s.morloX, 1e-3);
        EXPECT_EQ(icon->isVisible(), s.iconVisible);
    }
    EXPECT_EQ(root_->getActionByTag(TimelineAction::kTag), nullptr) << "a finished timeline leaves no action behind";
}

TEST_F(TimelinePlay, LoopingWrapsExactly) {
    ASSERT_TRUE(playTimeline(root_.get(), "loop", true));
    Node* holder = root_->getChildByName("morlo_holder");
    // One turn takes one second, so the rotation is 360 times the fraction of the time: 0.95 gives
    // 342 and 10.75 gives 270. At exactly 1.0 it is 0 and not 360. The late samples would show any
    // drift built up over many loops.
    const std::pair<double, float> samples[] = {
        {0.25, 90}, {0.5, 180}, {0.95, 342}, {1.0, 0}, {1.25, 90}, {2.5, 180}, {10.75, 270},
    };
    for (auto [t, rotation] : samples) {
        advanceTo(t);
        EXPECT_NEAR(holder->rotation(), rotation, 1e-3) << "at " << t;
    }
    EXPECT_NE(root_->getActionByTag(TimelineAction::kTag), nullptr);
}

TEST_F(TimelinePlay, PlayingAgainRestartsInsteadOfStacking) {
    ASSERT_TRUE(playTimeline(root_.get(), "show"));
    advanceTo(0.3);
    ASSERT_TRUE(playTimeline(root_.get(), "show"));
    // The second play replaces the first action. Two at once would both write to the same nodes.
    EXPECT_EQ(root_->runningActionCount(), 1u);
    // The first pose is back before any step has run.
    EXPECT_FLOAT_EQ(at("Panel_1/btn_ok")->scale(), 0.2f);
    advanceTo(0.5);  // 0.2 s into the second play
    EXPECT_NEAR(at("Panel_1/btn_ok")->scale(), 1.2f, 1e-4);
}

TEST_F(TimelinePlay, UnknownNamesAreReportedOnceNotPlayed) {
    auto plain = Node::create();
    // A dialog opened again and again plays the same broken name each time.
    for (int open = 0; open < 3; ++open) {
        EXPECT_FALSE(playTimeline(root_.get(), "cube_show"));
        // This node was made by hand and has no layout behind it, so even a name that exists in
        // full.csb cannot be played on it.
        EXPECT_FALSE(playTimeline(plain.get(), "show"));
        EXPECT_FALSE(playTimeline(nullptr, "show"));
    }
    EXPECT_TRUE(reportedContains("layouts/full.csb"));
    EXPECT_EQ(root_->runningActionCount(), 0u);
    for (const char* needle : {"\"cube_show\"", "not a loaded layout"}) {
        int lines = 0;
        // Adds 1 for each reported line that contains the needle. Three rounds must leave exactly
        // one line for each problem.
        for (const auto& l : eng::log::reported()) lines += l.find(needle) != std::string::npos;
        EXPECT_EQ(lines, 1) << needle;
    }
}

TEST_F(TimelinePlay, ALayoutsTimelinesPlayOnAnotherNode) {
    // The game plays a layout's animation on the screen that holds the layout.
    auto timelines = loadTimelines("layouts/full.csb");
    ASSERT_TRUE(timelines.ok()) << timelines.error;
    auto holder = Node::create();
    auto spinner = Node::create();
    // Tracks find their nodes by name, so a hand-made child with the right name is enough to be
    // animated.
    holder->addChild(spinner, 0, std::string("morlo_holder"));
    // The holder has to hang in the running scene, or director steps would not reach its action.
    scene_->addChild(holder);
    ASSERT_TRUE(playTimeline(holder.get(), timelines.value, "layouts/full.csb", "loop", true));
    advanceTo(0.5);
    EXPECT_NEAR(spinner->rotation(), 180, 1e-3);
    spinner->setTag(2301);
    // "#" followed by a number looks a node up by tag. The whole rest must be a number, so
    // "#2301x" finds nothing, and an empty path means the starting node itself.
    EXPECT_EQ(findTimelineTarget(holder.get(), "#2301"), spinner.get());
    EXPECT_EQ(findTimelineTarget(holder.get(), "#2301x"), nullptr);
    EXPECT_EQ(findTimelineTarget(holder.get(), ""), holder.get());
    EXPECT_FLOAT_EQ(root_->getChildByName("morlo_holder")->rotation(), 0) << "the layout's own tree is not touched";
}

}  // namespace
