/*
 * Builds blocks with a seeded random source and the real atlas, then checks what creation derives
 * from the tag and the colour level, and what a later recolouring leaves alone. The fixture sets
 * up the shared director, asset root and frame cache before each test. Random properties are
 * checked by sampling: many blocks are made and the set of values seen is compared with the
 * expected one.
 */
#include "board/cube.h"

#include <set>

#include <gtest/gtest.h>

#include "engine/action.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/sprite_frame_cache.h"

namespace {

class CubeTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::log::setQuiet(true);
        eng::Director::reset();
        eng::Director::get().seed(3);
        eng::Assets::get().setRoot(MORLO_SOURCE_DIR "/assets");
        // The atlas is given by a bare file name, so the asset root has to be set first.
        eng::SpriteFrameCache::get().addAtlas("Plist.plist");
    }
};

TEST_F(CubeTest, CellFromTagAndPlaceWithinItsOffset) {
    struct Case { int tag, row, col; };
    std::set<int> offsets;
    for (int i = 0; i < 200; ++i)
        for (auto c : {Case{1001, 1, 1}, Case{1010, 10, 1}, Case{1091, 1, 10}, Case{1100, 10, 10}}) {
            auto b = cube::create(300, 500, c.tag, 3);
            EXPECT_EQ(b->tag(), c.tag);
            EXPECT_EQ(b->getRow(), c.row);
            EXPECT_EQ(b->getCol(), c.col);
            EXPECT_FALSE(b->getAutoAdd());
            EXPECT_FLOAT_EQ(b->scale(), 2.0f);
            EXPECT_EQ(b->position().x, 300);
            offsets.insert(static_cast<int>(b->position().y) - 500);
            EXPECT_EQ(b->frameName(), cube::frameFor(b->getNum(), b->getRd()));
        }
    // With 800 blocks made, a lowest offset of 0, a highest of 15 and sixteen distinct values
    // together mean that each whole step in between turned up.
    EXPECT_EQ(*offsets.begin(), 0);
    EXPECT_EQ(*offsets.rbegin(), 15);
    EXPECT_EQ(offsets.size(), 16u);
}

TEST_F(CubeTest, ColourLevelOneLeavesOutWhite) {
    for (int level : {1, 2, 7}) {
        std::set<int> colours, looks;
        for (int i = 0; i < 300; ++i) {
            auto b = cube::create(0, 0, 1001, level);
            colours.insert(b->getNum());
            looks.insert(b->getRd());
        }
        EXPECT_EQ(colours.size(), level == 1 ? 4u : 5u) << level;
        EXPECT_EQ(colours.count(4), level == 1 ? 0u : 1u) << level;
        EXPECT_EQ(looks, (std::set<int>{0, 1}));
    }
}

TEST_F(CubeTest, ChangeColorSwitchesOnlyTheImage) {
    auto b = cube::create(100, 200, 1057, 5);
    // A running action gives the recolouring something to disturb; its count and the block's
    // position must come through unchanged.
    b->runAction(eng::act::moveBy(1.0, {10, 0}));
    const auto pos = b->position();
    b->changeColor(3, 1);
    EXPECT_EQ(b->getNum(), 3);
    EXPECT_EQ(b->getRd(), 1);
    EXPECT_EQ(b->frameName(), "cube/cube_green_2.png");
    EXPECT_TRUE(b->hasImage());
    EXPECT_EQ(b->position(), pos);
    EXPECT_EQ(b->tag(), 1057);
    EXPECT_EQ(b->runningActionCount(), 1u);
    // Out-of-range numbers keep the block a real colour and look.
    b->changeColor(9, 7);
    // Colour 9 stops at the highest colour, 4, but look 7 falls back to 0, not to the nearest
    // valid look, 1.
    EXPECT_EQ(b->getNum(), 4);
    EXPECT_EQ(b->getRd(), 0);
    b->changeColor(-2, 1);
    EXPECT_EQ(b->getNum(), 0);
}

}  // namespace
