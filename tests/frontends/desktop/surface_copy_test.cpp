// Frame rows copied into window surfaces' byte orders match what SDL's own
// converter makes of them, on both builds of the copy.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "surface_copy.h"

namespace {

using desktop::ByteOrder;
using desktop::CopyVectors;

// byteOrderOf turns an SDL format into a byte order, and copyInOrder uses that order to rearrange
// RGBA rows. The first test pins the orders themselves and the formats that have none. The second
// runs both variants of the copy against SDL_ConvertPixels on the same block.
TEST(SurfaceCopy, OrdersOfFourByteFormats) {
    // Memory order on a little-endian machine (SDL names packed values).
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    // Entry i of from is the source byte that lands in destination byte i. ARGB8888 lies in
    // little-endian memory as B, G, R, A, hence {2, 1, 0, 3}; a big-endian machine stores the same
    // packed value reversed.
    auto mem = [&](ByteOrder o) { return little ? o : ByteOrder{{o.from[3], o.from[2], o.from[1], o.from[0]}}; };
    struct Case {
        uint32_t format;
        ByteOrder order;
    };
    const Case cases[] = {
        {SDL_PIXELFORMAT_ARGB8888, mem({{2, 1, 0, 3}})}, {SDL_PIXELFORMAT_RGB888, mem({{2, 1, 0, 3}})},
        {SDL_PIXELFORMAT_ABGR8888, mem({{0, 1, 2, 3}})}, {SDL_PIXELFORMAT_BGR888, mem({{0, 1, 2, 3}})},
        {SDL_PIXELFORMAT_RGBA8888, mem({{3, 2, 1, 0}})}, {SDL_PIXELFORMAT_RGBX8888, mem({{3, 2, 1, 0}})},
        {SDL_PIXELFORMAT_BGRA8888, mem({{3, 0, 1, 2}})}, {SDL_PIXELFORMAT_BGRX8888, mem({{3, 0, 1, 2}})},
    };
    for (const Case& c : cases) {
        auto order = desktop::byteOrderOf(c.format);
        ASSERT_TRUE(order) << SDL_GetPixelFormatName(c.format);
        EXPECT_EQ(*order, c.order) << SDL_GetPixelFormatName(c.format);
    }
    // None of these can be made by moving whole bytes within four-byte pixels. ARGB2101010 has the
    // right size, but its channels are ten bits wide.
    for (uint32_t other : {SDL_PIXELFORMAT_RGB565, SDL_PIXELFORMAT_RGB24, SDL_PIXELFORMAT_ARGB2101010,
                           SDL_PIXELFORMAT_YUY2, SDL_PIXELFORMAT_UNKNOWN})
        EXPECT_FALSE(desktop::byteOrderOf(other)) << SDL_GetPixelFormatName(other);
}

TEST(SurfaceCopy, MatchesSdlsConverterForEveryOrderAndWidth) {
    // A block inside padded rows on both sides: widths around the eight
    // pixels of a vector step, rows that start off any alignment.
    constexpr int kSrcWidth = 41, kHeight = 3, kX = 3, kY = 1, kDstPad = 12;
    std::vector<uint8_t> src(size_t(kSrcWidth) * 4 * kHeight);
    // 37 is odd, so the values repeat only after 256 bytes and a byte taken from a nearby wrong
    // place shows up.
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 37 + 11);
    const size_t srcPitch = size_t(kSrcWidth) * 4;
    for (uint32_t format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ABGR8888,
                            SDL_PIXELFORMAT_RGBA8888, SDL_PIXELFORMAT_BGRA8888, SDL_PIXELFORMAT_BGRX8888}) {
        const auto order = desktop::byteOrderOf(format);
        ASSERT_TRUE(order);
        Uint32 r, g, b, a;
        int bpp;
        SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a);
        const Uint32 compared = r | g | b | a;  // an unused byte is anyone's
        // The widest case ends exactly at the source row's end: 3 + 38 = 41 pixels.
        for (int width : {1, 7, 8, 9, 16, 23, 38}) {
            const int height = kHeight - kY;
            const size_t dstPitch = size_t(width) * 4 + kDstPad;
            std::vector<uint8_t> theirs(dstPitch * height), ours[2];
            // Starts one row and three pixels in, at byte 164 + 12 = 176.
            const uint8_t* block = &src[size_t(kY) * srcPitch + kX * 4];
            // SDL_PIXELFORMAT_RGBA32 means R, G, B, A in memory on either endianness, unlike the
            // packed names.
            ASSERT_EQ(0, SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGBA32, block, int(srcPitch), format,
                                           theirs.data(), int(dstPitch)));
            int k = 0;
            for (CopyVectors v : {CopyVectors::Widest, CopyVectors::Portable}) {
                // The fill marks bytes the copy must not touch. Each row has 12 spare bytes, which
                // the loop below visits as three extra pixels.
                ours[k].assign(theirs.size(), 0xee);
                desktop::copyInOrder(block, srcPitch, ours[k].data(), dstPitch, width, height, *order, v);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < int(dstPitch / 4); ++x) {
                        Uint32 o, t;
                        std::memcpy(&o, &ours[k][y * dstPitch + x * 4], 4);
                        std::memcpy(&t, &theirs[y * dstPitch + x * 4], 4);
                        if (x >= width) {
                            ASSERT_EQ(o, 0xeeeeeeeeu) << "wrote past the block's row";
                            continue;
                        }
                        ASSERT_EQ(o & compared, t & compared)
                            << SDL_GetPixelFormatName(format) << " width " << width << " at " << x << "," << y
                            << (v == CopyVectors::Widest ? " (widest)" : " (portable)");
                    }
                ++k;
            }
            // Compares whole buffers, so the unused byte that the mask hid from the comparison
            // with SDL must still agree between the two variants.
            EXPECT_EQ(ours[0], ours[1]) << "the builds differ in an unused byte";
        }
    }
}

}  // namespace
