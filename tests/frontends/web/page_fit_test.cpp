// Where the game sits on the page: the frame chosen at start, fitted whole
// into later viewports, and page points mapped to frame pixels and back.
#include "page_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using web::PageRect;
using web::PixelSize;

TEST(PageFit, TheFrameFillsPortraitViewportsAndStaysNarrowerThanTheDesignOnWideOnes) {
    struct Case {
        double w, h, ratio;
        int frameW, frameH;
    } cases[] = {
        {390, 844, 3, 1170, 2532},   // a tall phone: all of it
        {360, 740, 3, 1080, 2220},
        {412, 915, 2.625, 1082, 2402},
        {1536, 2800, 1, 1536, 2800},  // exactly the design's shape
        {1920, 1080, 1, 592, 1080},   // a desktop window: a portrait column as high as the window
        {740, 360, 3, 592, 1080},     // a phone held sideways at start
        {390, 844, 0, 390, 844},      // no usable ratio: 1
        {390, 844, std::numeric_limits<double>::quiet_NaN(), 390, 844},
        {0, 844, 3, 1, 1},            // nothing to draw into yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " at " + std::to_string(c.ratio));
        PixelSize f = web::chooseFrame(c.w, c.h, c.ratio);
        EXPECT_EQ(f.width, c.frameW);
        EXPECT_EQ(f.height, c.frameH);
    }
}

TEST(PageFit, ALaterViewportGetsTheWholeFrameScaledToFitAndCentred) {
    const PixelSize frame = web::chooseFrame(390, 844, 3);
    struct Case {
        double w, h;
        PageRect want;
    } cases[] = {
        {390, 844, {0, 0, 390, 844}},            // unchanged
        {390, 760, {19.41, 0, 351.18, 760}},      // browser bars came in: narrower, centred
        {844, 390, {331.9, 0, 180.2, 390}},       // turned sideways
        {500, 844, {55, 0, 390, 844}},            // wider: bars at the sides
        {390, 1000, {0, 78, 390, 844}},           // taller: bars above and below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PageRect r = web::fitFrame(frame, c.w, c.h);
        EXPECT_NEAR(r.x, c.want.x, 0.1);
        EXPECT_NEAR(r.y, c.want.y, 0.1);
        EXPECT_NEAR(r.width, c.want.width, 0.1);
        EXPECT_NEAR(r.height, c.want.height, 0.1);
        // Never cut off, and the frame's shape kept.
        EXPECT_LE(r.x + r.width, c.w + 1e-9);
        EXPECT_LE(r.y + r.height, c.h + 1e-9);
        EXPECT_NEAR(r.width / r.height, double(frame.width) / frame.height, 1e-9);
    }
}

TEST(PageFit, TheBackingStoreFollowsThePixelRatioWithinTheLargestCanvas) {
    PixelSize b = web::backingStore({0, 0, 390, 844}, 3);
    EXPECT_EQ(b.width, 1170);
    EXPECT_EQ(b.height, 2532);
    // 8K-ish: halved in both directions until it fits, shape kept.
    b = web::backingStore({0, 0, 2000, 4000}, 2);
    EXPECT_EQ(b.width, 2048);
    EXPECT_EQ(b.height, web::kMaxCanvasSide);
    b = web::backingStore({0, 0, 0, 0}, 2);
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(b.height, 1);
}

TEST(PageFit, PagePointsAndFramePixelsRoundTripThroughAScaledCanvas) {
    const PixelSize frame{1170, 2532};
    const PageRect canvas = web::fitFrame(frame, 844, 390);
    for (web::PagePoint px : {web::PagePoint{0, 0}, web::PagePoint{1170, 2532}, web::PagePoint{585, 1266},
                              web::PagePoint{13.5, 2000.25}}) {
        web::PagePoint page = web::frameToPage(canvas, frame, px);
        EXPECT_GE(page.x, canvas.x - 1e-9);
        EXPECT_LE(page.x, canvas.x + canvas.width + 1e-9);
        web::PagePoint back = web::pageToFrame(canvas, frame, page);
        EXPECT_NEAR(back.x, px.x, 1e-6);
        EXPECT_NEAR(back.y, px.y, 1e-6);
    }
    // The canvas's top-left corner is the frame's origin.
    web::PagePoint corner = web::pageToFrame(canvas, frame, {canvas.x, canvas.y});
    EXPECT_NEAR(corner.x, 0, 1e-9);
    EXPECT_NEAR(corner.y, 0, 1e-9);
}

}  // namespace
