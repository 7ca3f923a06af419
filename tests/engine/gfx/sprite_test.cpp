/*
 * Checks that a sprite's size, its JSON description and the quad it emits all follow the image it
 * currently shows. Frames come by name from an atlas that the fixture loads before each test,
 * while whole textures come by file name. Quads are collected straight from the sprite with a
 * hand-made transform and opacity, so no scene or rasterizer takes part.
 */
#include "engine/sprite.h"

#include <nlohmann/json.hpp>

#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

class SpriteTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        // A fatal failure here keeps the test body from running, so no test looks up frames
        // without the atlas.
        ASSERT_EQ(SpriteFrameCache::get().addAtlas("atlas.plist"), "");
    }
};

TEST_F(SpriteTest, ContentSizeAndDumpFollowTheImage) {
    auto s = Sprite::createWithFrameName("sq/blue.png");
    EXPECT_STREQ(s->kind(), "sprite");
    EXPECT_EQ(s->anchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(s->contentSize(), Size(4, 2));
    nlohmann::json j;
    s->describe(j);
    EXPECT_EQ(j["frame"], "sq/blue.png");
    EXPECT_FALSE(j.contains("file"));

    ASSERT_TRUE(s->setFrame("sq/red.png"));
    EXPECT_EQ(s->contentSize(), Size(4, 4));

    ASSERT_TRUE(s->setTexture("rgb.png"));
    EXPECT_EQ(s->contentSize(), Size(3, 5));
    EXPECT_EQ(s->frameName(), "");
    // A fresh object is needed, since j already holds a "frame" key.
    nlohmann::json k;
    s->describe(k);
    EXPECT_EQ(k["file"], "rgb.png");
    EXPECT_FALSE(k.contains("frame"));
}

TEST_F(SpriteTest, UnknownImagesLeaveTheSpriteAsItWas) {
    auto s = Sprite::createWithFrameName("sq/green.png");
    EXPECT_FALSE(s->setFrame("sq/none.png"));
    EXPECT_FALSE(s->setTexture("none.png"));
    EXPECT_EQ(s->frameName(), "sq/green.png");
    EXPECT_EQ(s->contentSize(), Size(4, 4));
    EXPECT_TRUE(gfxtest::reportedContains("frame sq/none.png: not in any loaded atlas"));

    // Creation with an unknown name still yields a sprite, but one with zero size that emits no
    // quad.
    auto empty = Sprite::createWithFrameName("sq/none.png");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->hasImage());
    EXPECT_EQ(empty->contentSize(), Size(0, 0));
    RenderList list;
    empty->collectQuads(list, Affine{}, 255);
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(SpriteTest, EmitsOneQuadWithFrameCoordinatesTintAndOpacity) {
    auto s = Sprite::createWithFrameName("sq/green.png");
    s->setColor({255, 128, 0});
    s->setBlendMode(BlendMode::Additive);
    RenderList list;
    Affine world{2, 0, 0, 2, 10, 20};  // scale 2 and move
    s->collectQuads(list, world, 128);
    ASSERT_EQ(list.quads.size(), 1u);
    const Quad& q = list.quads[0];
    EXPECT_EQ(q.texture, s->texture());
    EXPECT_EQ(q.corner[0], Vec2(10, 20));
    // The 4x4 frame's far corner: 4 * 2 + 10 = 18 and 4 * 2 + 20 = 28.
    EXPECT_EQ(q.corner[2], Vec2(18, 28));
    EXPECT_FLOAT_EQ(q.uv[0].x, 4.f / 12.f);  // bottom-left samples the frame's bottom-left
    EXPECT_FLOAT_EQ(q.uv[0].y, 1.f);
    EXPECT_FLOAT_EQ(q.uv[2].x, 8.f / 12.f);
    EXPECT_FLOAT_EQ(q.uv[2].y, 0.f);
    EXPECT_EQ(q.color, (Color4{255, 128, 0, 128}));
    EXPECT_EQ(q.blend, BlendMode::Additive);
    ASSERT_EQ(list.keepAlive.size(), 1u);

    s->setFlippedX(true);
    // Without clearing, quads[0] would still be the unflipped quad; q dangles from here on.
    list.clear();
    s->collectQuads(list, Affine{}, 255);
    EXPECT_FLOAT_EQ(list.quads[0].uv[0].x, 8.f / 12.f);
}
