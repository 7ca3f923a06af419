// Skeletons and particles through the software renderer: the quads they
// emit land where the nodes are, with the right texels and blending.
#include <gtest/gtest.h>

#include "engine/particle_system.h"
#include "engine/skeleton_animation.h"
#include "engine/software_renderer.h"
#include "fx_test_env.h"

namespace {

class FxRenderTest : public fxtest::FxTest {
protected:
    // Design point (x, y) to the image pixel holding it.
    static eng::Color4 pixel(const eng::Image& img, float x, float y) {
        return img.at(int(x), img.height - 1 - int(y));
    }
};

TEST_F(FxRenderTest, SkeletonSlotsShowTheirRegionsOnTheirBones) {
    auto data = eng::SkeletonData::load("skel/skeleton.json", "skel/skeleton.atlas");
    ASSERT_TRUE(data.ok()) << data.error;
    auto a = eng::SkeletonAnimation::createWithData(data.value);
    a->setPosition(100, 100);
    scene->addChild(a);
    eng::RasterOptions nearest;
    nearest.sampling = eng::Sampling::Nearest;
    eng::Image img = eng::renderScene(scene.get(), 200, 200, nearest);
    // Body: the red region stretched to 40x20 around (100, 100).
    EXPECT_EQ(pixel(img, 85, 95), (eng::Color4{255, 0, 0, 255}));
    EXPECT_EQ(pixel(img, 115, 105), (eng::Color4{255, 0, 0, 255}));
    EXPECT_EQ(pixel(img, 100, 85), (eng::Color4{0, 0, 0, 255}));
    // Hand: the blue region at (110, 120), added at alpha 200.
    eng::Color4 hand = pixel(img, 110, 120);
    EXPECT_EQ(hand.r, 0);
    EXPECT_NEAR(hand.b, 200, 2);

    // After "swing" the arm points along +x: the hand is at (130, 100), over nothing.
    ASSERT_TRUE(a->setAnimation(0, "swing", false));
    run(1.1);
    img = eng::renderScene(scene.get(), 200, 200, nearest);
    EXPECT_NEAR(pixel(img, 130, 100).b, 200, 2);
    EXPECT_EQ(pixel(img, 110, 120), (eng::Color4{0, 0, 0, 255}));
}

TEST_F(FxRenderTest, ParticlesDrawAdditiveSquaresAtTheirPositions) {
    auto ps = eng::ParticleSystem::create("particle/burst.plist");
    ps->setPosition(50, 50);
    scene->addChild(ps);
    run(1.0 / 60);
    eng::Image img = eng::renderScene(scene.get(), 100, 100);
    // Two overlapping particles of (255, 120, 180) added onto black.
    eng::Color4 c = pixel(img, 50, 50);
    EXPECT_EQ(c.r, 255);
    EXPECT_GT(c.g, 200);  // 120 twice, clamped near the top
    EXPECT_EQ(pixel(img, 50, 70), (eng::Color4{0, 0, 0, 255}));
}

}  // namespace
