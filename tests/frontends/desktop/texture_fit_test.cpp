// Oversized textures are halved until they fit the GL limit.
#include <gtest/gtest.h>

#include "texture_fit.h"

namespace {

std::vector<uint8_t> image(int w, int h, auto&& pixel) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) px[(static_cast<size_t>(y) * w + x) * 4 + c] = pixel(x, y, c);
    return px;
}

TEST(TextureFit, ATextureThatFitsIsLeftAlone) {
    auto px = image(8, 4, [](int, int, int) { return uint8_t(9); });
    EXPECT_TRUE(desktop::fitTexture(px.data(), 8, 4, 8).rgba.empty());
    EXPECT_TRUE(desktop::fitTexture(px.data(), 8, 4, 0).rgba.empty()) << "unknown limit: upload as is";
}

TEST(TextureFit, HalvesUntilBothSidesFitAveragingEachBlock) {
    // 2048 x 4386 under a 4096 limit (common on phones): one halving gives 1024 x 2193.
    auto big = image(2048, 4386, [](int x, int, int c) { return uint8_t(c == 3 ? 255 : (x % 2) * 200); });
    auto f = desktop::fitTexture(big.data(), 2048, 4386, 4096);
    EXPECT_EQ(f.width, 1024);
    EXPECT_EQ(f.height, 2193);
    ASSERT_EQ(f.rgba.size(), size_t(1024) * 2193 * 4);
    EXPECT_EQ(f.rgba[0], 100) << "0 and 200 average to 100";
    EXPECT_EQ(f.rgba[3], 255);
    // 9 x 3 under a limit of 2: halved twice, odd edges kept.
    auto odd = image(9, 3, [](int x, int y, int) { return uint8_t(x * 10 + y); });
    auto g = desktop::fitTexture(odd.data(), 9, 3, 2);
    EXPECT_EQ(g.width, 2) << "9 -> 5 -> 3 -> 2";
    EXPECT_EQ(g.height, 1);
}

TEST(TextureFit, AlphaTexturesHalveByteByByte) {
    // One byte a texel: 4 x 2 -> 2 x 1, each texel the average of its block.
    const std::vector<uint8_t> a = {0, 100, 10, 20, 200, 100, 30, 40};
    auto f = desktop::fitTexture(a.data(), 4, 2, 2, 1);
    EXPECT_EQ(f.width, 2);
    EXPECT_EQ(f.height, 1);
    EXPECT_EQ(f.rgba, (std::vector<uint8_t>{100, 25}));
}

}  // namespace
