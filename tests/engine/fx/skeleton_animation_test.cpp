#include "engine/skeleton_animation.h"

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render_list.h"
#include "fx_test_env.h"

namespace {

using eng::RefPtr;
using eng::SkeletonAnimation;
using eng::SkeletonData;

class SkeletonAnimationTest : public fxtest::FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        auto r = SkeletonData::load("skel/skeleton.json", "skel/skeleton.atlas");
        ASSERT_TRUE(r.ok()) << r.error;
        data = r.value;
    }
    RefPtr<SkeletonAnimation> added() {
        auto a = SkeletonAnimation::createWithData(data);
        scene->addChild(a);
        return a;
    }
    RefPtr<SkeletonData> data;
};

struct Pose {
    const char* animation;
    float time;
    const char* bone;
    float x, y;
};

// Hand in setup: arm at (10, 0) turned 90 degrees, hand 20 along it: (10, 20).
const Pose kPoses[] = {
    {"swing", 0.0f, "hand", 10, 20},
    {"swing", 0.5f, "hand", 10 + 20 * std::cos(0.785398f), 20 * std::sin(0.785398f)},
    {"swing", 1.5f, "hand", 30, 0},  // not looping: holds the last pose
    {"swing", 0.5f, "arm", 10, 0},
    // Ease "in" at half time is a quarter of the way; the linear scale is
    // half way, and scales everything under the root.
    {"move", 1.0f, "root", 25, 0},
    {"move", 1.0f, "hand", 25 + 10 * 1.5f, 20 * 2},
    {"move", 2.0f, "hand", 100 + 10 * 2, 20 * 3},
    // Stepped keys hold the previous value until the key's time. The offset
    // is in the parent's frame: the arm's +y points along world -x.
    {"hop", 0.99f, "hand", 10, 20},
    {"hop", 1.0f, "hand", 10 - 50, 20},
};

TEST_F(SkeletonAnimationTest, BoneTransformsAtChosenTimes) {
    for (const auto& p : kPoses) {
        SCOPED_TRACE(std::string(p.animation) + " at " + std::to_string(p.time) + " " + p.bone);
        auto a = SkeletonAnimation::createWithData(data);
        ASSERT_TRUE(a->setAnimation(0, p.animation, false));
        a->update(p.time);
        eng::Vec2 at = a->bonePosition(p.bone);
        EXPECT_NEAR(at.x, p.x, 1e-3);
        EXPECT_NEAR(at.y, p.y, 1e-3);
    }
}

TEST_F(SkeletonAnimationTest, LoopingWrapsTimeAndSlotTimelinesDriveColourAndAttachment) {
    auto a = SkeletonAnimation::createWithData(data);
    ASSERT_TRUE(a->setAnimation(0, "swing", true));
    a->update(1.25f);
    EXPECT_NEAR(a->trackTime(0), 0.25f, 1e-4);
    EXPECT_NEAR(a->bonePosition("hand").x, 10 + 20 * std::cos(67.5f * 3.14159265f / 180), 1e-3);

    auto b = SkeletonAnimation::createWithData(data);
    EXPECT_EQ(b->slotAttachment("hand"), "hand");
    EXPECT_EQ(b->slotColor("hand").a, 200);  // setup colour before any animation
    ASSERT_TRUE(b->setAnimation(0, "blink", false));
    b->update(0.3f);
    EXPECT_EQ(b->slotAttachment("hand"), "fist");
    EXPECT_EQ(b->slotColor("hand"), (eng::Color4{255, 102, 102, 102}));
    b->update(0.15f);
    EXPECT_EQ(b->slotAttachment("hand"), "");  // a null key hides the slot
}

TEST_F(SkeletonAnimationTest, HigherTracksOverrideLowerOnesOnlyWhereTheyHaveTimelines) {
    auto a = SkeletonAnimation::createWithData(data);
    ASSERT_TRUE(a->setAnimation(0, "swing", true));
    ASSERT_TRUE(a->setAnimation(1, "lift", true));
    a->update(0.5f);
    // Track 0 still turns the arm (45 degrees), track 1 moves it up by 5.
    EXPECT_NEAR(a->bonePosition("arm").y, 5, 1e-3);
    EXPECT_NEAR(a->bonePosition("hand").x, 10 + 20 * std::cos(0.785398f), 1e-3);
    EXPECT_NEAR(a->bonePosition("hand").y, 5 + 20 * std::sin(0.785398f), 1e-3);

    // On the same timeline the higher track wins, whichever was set first.
    ASSERT_TRUE(a->setAnimation(2, "lower", true));
    EXPECT_NEAR(a->bonePosition("arm").y, -5, 1e-3);
    ASSERT_TRUE(a->setAnimation(1, "lift", true));
    EXPECT_NEAR(a->bonePosition("arm").y, -5, 1e-3);
    a->clearTrack(2);
    EXPECT_NEAR(a->bonePosition("arm").y, 5, 1e-3);

    a->clearTrack(1);
    EXPECT_NEAR(a->bonePosition("arm").y, 0, 1e-3);
    a->clearTracks();
    EXPECT_NEAR(a->bonePosition("hand").x, 10, 1e-3);  // back to the setup pose
    EXPECT_EQ(a->currentAnimation(0), "");
}

TEST_F(SkeletonAnimationTest, TwoNodesFromOneDataPlayIndependentlyAndLeaveTheDataIntact) {
    auto a = added();
    auto b = added();
    ASSERT_TRUE(a->setAnimation(0, "swing", false));
    ASSERT_TRUE(b->setAnimation(0, "move", true));
    b->setTimeScale(2);
    run(0.5);
    EXPECT_EQ(a->currentAnimation(0), "swing");
    EXPECT_EQ(b->currentAnimation(0), "move");
    EXPECT_NEAR(a->trackTime(0), 0.5f, 1e-3);
    EXPECT_NEAR(b->trackTime(0), 1.0f, 1e-3);
    EXPECT_NEAR(a->bonePosition("root").x, 0, 1e-4);

    const int refsWithNodes = data->refCount();
    a->removeFromParent();
    b->removeFromParent();
    a = nullptr;
    b = nullptr;
    EXPECT_EQ(data->refCount(), refsWithNodes - 2);
    EXPECT_EQ(data->bones().size(), 3u);
    ASSERT_NE(data->findAnimation("swing"), nullptr);
    auto c = SkeletonAnimation::createWithData(data);
    EXPECT_TRUE(c->setAnimation(0, "swing", false));
}

TEST_F(SkeletonAnimationTest, TimeAdvancesOnlyInTheRunningScene) {
    auto loose = SkeletonAnimation::createWithData(data);
    ASSERT_TRUE(loose->setAnimation(0, "swing", true));
    run(0.5);
    EXPECT_FLOAT_EQ(loose->trackTime(0), 0);
    scene->addChild(loose);
    run(0.25);
    EXPECT_NEAR(loose->trackTime(0), 0.25f, 1e-3);
    loose->removeFromParent();
    scene->addChild(loose);  // re-added after cleanup: it runs again
    run(0.25);
    EXPECT_NEAR(loose->trackTime(0), 0.5f, 1e-3);
}

TEST_F(SkeletonAnimationTest, QueuedAnimationsFollowAndTheCompleteHookFiresPerPass) {
    auto a = added();
    std::vector<std::string> completed;
    a->setCompleteListener([&](int track, const std::string& name) {
        completed.push_back(std::to_string(track) + ":" + name);
    });
    ASSERT_TRUE(a->setAnimation(0, "lift", false));  // 0.5 s
    ASSERT_TRUE(a->addAnimation(0, "swing", true));  // 1.0 s, looping
    run(0.4);
    EXPECT_EQ(a->currentAnimation(0), "lift");
    EXPECT_TRUE(completed.empty());
    run(0.2);
    EXPECT_EQ(a->currentAnimation(0), "swing");
    EXPECT_NEAR(a->trackTime(0), 0.1f, 1e-3);  // the leftover time carries over
    run(2.0);
    EXPECT_EQ(completed, (std::vector<std::string>{"0:lift", "0:swing", "0:swing"}));

    // A queued entry after a looping one waits for the end of the current loop.
    ASSERT_TRUE(a->addAnimation(0, "lift", false));
    run(0.5);  // swing is 0.6 s into its loop
    EXPECT_EQ(a->currentAnimation(0), "swing");
    run(0.5);
    EXPECT_EQ(a->currentAnimation(0), "lift");
    EXPECT_EQ(completed.back(), "0:swing");
    run(1.0);
    EXPECT_EQ(completed.back(), "0:lift");
    EXPECT_EQ(a->currentAnimation(0), "lift");  // ended, holding its last pose
    EXPECT_NEAR(a->bonePosition("arm").y, 5, 1e-3);
    size_t before = completed.size();
    run(1.0);
    EXPECT_EQ(completed.size(), before);  // a held animation completes once
}

TEST_F(SkeletonAnimationTest, SetAnimationReplacesTheTrackAndItsQueue) {
    auto a = added();
    ASSERT_TRUE(a->setAnimation(0, "swing", false));
    ASSERT_TRUE(a->addAnimation(0, "move", true));
    run(0.5);
    ASSERT_TRUE(a->setAnimation(0, "lift", false));
    EXPECT_FLOAT_EQ(a->trackTime(0), 0);
    run(2.0);
    EXPECT_EQ(a->currentAnimation(0), "lift");  // "move" went with the replaced queue
}

TEST_F(SkeletonAnimationTest, QueueDelaysAndEmptyTracks) {
    auto a = added();
    ASSERT_TRUE(a->addAnimation(2, "swing", false, 0.5f));
    run(0.25);
    EXPECT_EQ(a->currentAnimation(2), "");
    run(0.5);
    EXPECT_EQ(a->currentAnimation(2), "swing");
    EXPECT_NEAR(a->trackTime(2), 0.25f, 1e-3);
    ASSERT_TRUE(a->addAnimation(2, "lift", false, 0.5f));
    run(1.0);  // swing ends at 0.75 s in; lift starts 0.5 s later
    EXPECT_EQ(a->currentAnimation(2), "swing");
    run(0.5);
    EXPECT_EQ(a->currentAnimation(2), "lift");
    EXPECT_NEAR(a->trackTime(2), 0.25f, 1e-3);
}

TEST_F(SkeletonAnimationTest, HookMayRemoveTheNodeOrStartAnotherAnimation) {
    auto a = added();
    ASSERT_TRUE(a->setAnimation(1, "lift", false));
    a->setCompleteListener([node = a.get()](int, const std::string& name) {
        if (name == "lift") node->setAnimation(1, "swing", false);
        else node->removeFromParent();
    });
    SkeletonAnimation* raw = a.get();
    a = nullptr;  // the scene holds the only reference now
    run(0.6);
    ASSERT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(raw->currentAnimation(1), "swing");
    run(1.0);
    EXPECT_TRUE(scene->children().empty());
}

TEST_F(SkeletonAnimationTest, UnknownNamesAreReportedAndIgnored) {
    auto a = added();
    ASSERT_TRUE(a->setAnimation(0, "swing", true));
    EXPECT_FALSE(a->setAnimation(0, "dance", false));
    EXPECT_FALSE(a->addAnimation(0, "jump", false));
    EXPECT_FALSE(a->setAnimation(-1, "swing", false));
    EXPECT_EQ(a->currentAnimation(0), "swing");
    EXPECT_TRUE(reportedContains("skeleton skel/skeleton.json: no animation \"dance\""));
    EXPECT_TRUE(reportedContains("no animation \"jump\""));
    run(1.5);
    EXPECT_EQ(a->currentAnimation(0), "swing");
}

TEST_F(SkeletonAnimationTest, CreateFromFilesGivesAnOwnCopyOrAnEmptyNode) {
    auto own = SkeletonAnimation::createWithFiles("skel/skeleton.json", "skel/skeleton.atlas");
    ASSERT_TRUE(own->hasSkeleton());
    EXPECT_NE(own->data(), data.get());
    EXPECT_TRUE(own->setAnimation(0, "swing", false));

    auto broken = SkeletonAnimation::createWithFiles("skel/none.json", "skel/skeleton.atlas");
    EXPECT_FALSE(broken->hasSkeleton());
    EXPECT_TRUE(reportedContains("skel/none.json"));
    EXPECT_FALSE(broken->setAnimation(0, "swing", false));
    scene->addChild(broken);
    run(0.1);
    eng::RenderList list;
    broken->collectQuads(list, {}, 255);
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(SkeletonAnimationTest, DescribeListsTheAnimationOfEachTrack) {
    auto a = SkeletonAnimation::createWithData(data);
    EXPECT_STREQ(a->kind(), "skeleton");
    ASSERT_TRUE(a->setAnimation(0, "swing", true));
    ASSERT_TRUE(a->setAnimation(3, "blink", false));
    nlohmann::json out = nlohmann::json::object();
    a->describe(out);
    EXPECT_EQ(out["animation"], (nlohmann::json{{"0", "swing"}, {"3", "blink"}}));
    EXPECT_EQ(out["skeleton"], "skel/skeleton.json");
}

TEST_F(SkeletonAnimationTest, QuadsFollowBonesSlotOrderColourAndOpacity) {
    auto a = SkeletonAnimation::createWithData(data);
    EXPECT_EQ(a->anchorPoint(), (eng::Vec2{0.5f, 0.5f}));
    EXPECT_EQ(a->contentSize(), (eng::Size{40, 38}));
    a->setPosition(100, 200);
    a->setColor({255, 128, 0});
    a->setOpacity(128);
    scene->addChild(a);
    eng::RenderList list;
    a->collectQuads(list, a->localToWorld(), a->displayedOpacity());
    ASSERT_EQ(list.quads.size(), 2u);
    // Body first (slot order), centred on the node's position: the skeleton origin.
    const eng::Quad& body = list.quads[0];
    EXPECT_NEAR(body.corner[0].x, 80, 1e-3);
    EXPECT_NEAR(body.corner[0].y, 190, 1e-3);
    EXPECT_NEAR(body.corner[2].x, 120, 1e-3);
    EXPECT_NEAR(body.corner[2].y, 210, 1e-3);
    EXPECT_EQ(body.color, (eng::Color4{255, 128, 0, 128}));
    EXPECT_EQ(body.blend, eng::BlendMode::Normal);
    EXPECT_NEAR(body.uv[2].x, 0.5f, 1e-6);  // the body region is the left half
    // The hand square sits on its bone at (10, 20), in the additive slot, alpha 200 x 128.
    const eng::Quad& hand = list.quads[1];
    float cx = (hand.corner[0].x + hand.corner[2].x) / 2, cy = (hand.corner[0].y + hand.corner[2].y) / 2;
    EXPECT_NEAR(cx, 110, 1e-3);
    EXPECT_NEAR(cy, 220, 1e-3);
    EXPECT_EQ(hand.blend, eng::BlendMode::Additive);
    EXPECT_EQ(hand.color.a, 100);

    // A hidden slot emits nothing; so does a fully transparent node.
    ASSERT_TRUE(a->setAnimation(0, "blink", false));
    a->update(0.45f);
    list.clear();
    a->collectQuads(list, a->localToWorld(), 255);
    EXPECT_EQ(list.quads.size(), 1u);
    list.clear();
    a->collectQuads(list, a->localToWorld(), 0);
    EXPECT_TRUE(list.quads.empty());
}

// An idle skeleton lets the frame loop sleep; a playing or waiting one must not.
TEST_F(SkeletonAnimationTest, IdleOnlyOnceEveryTrackHoldsItsLastPose) {
    auto a = added();
    EXPECT_TRUE(a->isIdle());  // nothing set
    ASSERT_TRUE(a->setAnimation(0, "swing", false));
    EXPECT_FALSE(a->isIdle());
    run(1.1);  // swing lasts 1 s
    EXPECT_TRUE(a->isIdle());
    ASSERT_TRUE(a->addAnimation(1, "lift", false, 0.5f));
    EXPECT_FALSE(a->isIdle());  // waiting out a delay is work
    run(0.25);
    EXPECT_FALSE(a->isIdle());
    a->clearTrack(1);
    ASSERT_TRUE(a->setAnimation(0, "swing", true));
    run(3);
    EXPECT_FALSE(a->isIdle());  // a loop never ends
    a->setTimeScale(0);
    EXPECT_TRUE(a->isIdle());
}

}  // namespace
