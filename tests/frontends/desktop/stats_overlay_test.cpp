// The corner text: frame rate over half-second periods and the draw calls.
#include <gtest/gtest.h>

#include "stats_overlay.h"

namespace {

TEST(StatsOverlay, CountsTheFramesOfEachHalfSecond) {
    desktop::StatsOverlay s;
    // Before a period is over, the frames so far give the rate.
    s.frameDrawn(10.0, 3);
    EXPECT_EQ(s.text(), "0.0 fps  3 draws");
    for (int i = 1; i <= 12; ++i) s.frameDrawn(10.0 + i / 60.0, 4);
    EXPECT_EQ(s.text(), "60.0 fps  4 draws");
    for (int i = 13; i <= 30; ++i) s.frameDrawn(10.0 + i / 60.0, 5);
    EXPECT_EQ(s.text(), "60.0 fps  5 draws");
    // The next period runs at half the rate.
    for (int i = 1; i <= 15; ++i) s.frameDrawn(10.5 + i / 30.0, 7);
    EXPECT_EQ(s.text(), "30.0 fps  7 draws");
}

TEST(StatsOverlay, SitsInTheTopLeftCornerOverAPlate) {
    desktop::StatsOverlay s;
    eng::RenderList empty;
    s.collect(empty, 2731);
    EXPECT_TRUE(empty.quads.empty()) << "nothing before the first frame";
    s.frameDrawn(1.0, 9);
    eng::RenderList list;
    s.collect(list, 2731);
    ASSERT_GE(list.quads.size(), 2u) << "the plate and at least one glyph";
    const eng::Quad& plate = list.quads.front();
    EXPECT_EQ(plate.texture, nullptr);
    EXPECT_EQ(plate.corner[0].x, 0);
    EXPECT_EQ(plate.corner[2].y, 2731);
    for (size_t i = 1; i < list.quads.size(); ++i)
        for (const auto& c : list.quads[i].corner) {
            EXPECT_GE(c.x, plate.corner[0].x);
            EXPECT_LE(c.x, plate.corner[2].x);
            EXPECT_GE(c.y, plate.corner[0].y);
            EXPECT_LE(c.y, plate.corner[2].y);
        }
}

}  // namespace
