// Shrinking premultiplied pictures by area: the weights of texels an output
// texel covers in part, rows fed one at a time, and premultiplied edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/box_filter.h"
#include "engine/random.h"
#include "engine/render_list.h"

using eng::BoxShrink;
using eng::boxShrink;
using Bytes = std::vector<uint8_t>;

namespace {

// Grey texels (all four channels equal), one value each: easy tables.
Bytes greys(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values)
        for (int c = 0; c < 4; ++c) out.push_back(uint8_t(v));
    return out;
}

}  // namespace

TEST(BoxShrink, AreaWeightsForSizesThatDoAndDoNotDivide) {
    struct Case {
        const char* what;
        int w, h, dw, dh;
        Bytes in, want;
    };
    const Case cases[] = {
        {"halves", 4, 1, 2, 1, greys({0, 100, 200, 250}), greys({50, 225})},
        // 3 -> 2: each output covers one texel whole and half of the middle
        // one: (2 * 30 + 90) / 3 = 50, (90 + 2 * 210) / 3 = 170.
        {"three to two", 3, 1, 2, 1, greys({30, 90, 210}), greys({50, 170})},
        // 5 -> 2: 2.5 texels each: (10 + 20 + 15) / 2.5 = 18, (15 + 40 + 50) / 2.5 = 42.
        {"five to two", 5, 1, 2, 1, greys({10, 20, 30, 40, 50}), greys({18, 42})},
        {"to one texel: the mean", 3, 2, 1, 1, greys({0, 30, 60, 90, 120, 150}), greys({75})},
        // The centre texel of 3x3 falls a quarter into each of the 2x2
        // outputs, each 2.25 texels large: 255 / 9 = 28.3.
        {"centre of three by three", 3, 3, 2, 2, greys({0, 0, 0, 0, 255, 0, 0, 0, 0}), greys({28, 28, 28, 28})},
        {"one pixel stays", 1, 1, 1, 1, greys({77}), greys({77})},
        {"same size copies", 2, 1, 2, 1, greys({1, 2}), greys({1, 2})},
        {"a column", 1, 4, 1, 2, greys({0, 10, 20, 30}), greys({5, 25})},
        // Means of .5 round up.
        {"rounding", 2, 1, 1, 1, greys({0, 1}), greys({1})},
    };
    for (const Case& c : cases) EXPECT_EQ(boxShrink(c.in.data(), c.w, c.h, c.dw, c.dh), c.want) << c.what;
}

TEST(BoxShrink, PremultipliedEdgesStayPremultipliedAndFlatAreasFlat) {
    // Opaque red beside transparent: half the colour and half the alpha,
    // never colour from the transparent side.
    const Bytes edge = {255, 0, 0, 255, 0, 0, 0, 0};
    EXPECT_EQ(boxShrink(edge.data(), 2, 1, 1, 1), (Bytes{128, 0, 0, 128}));

    // Random premultiplied pictures at sizes that do not divide: no channel
    // above its alpha, and a flat picture shrinks to the same texel.
    eng::Random rnd(11);
    for (int round = 0; round < 20; ++round) {
        const int w = rnd.intInRange(1, 37), h = rnd.intInRange(1, 29);
        const int dw = rnd.intInRange(1, w), dh = rnd.intInRange(1, h);
        Bytes px(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            const int a = rnd.intInRange(0, 255);
            px[i + 3] = uint8_t(a);
            for (size_t c = 0; c < 3; ++c) px[i + c] = uint8_t(rnd.intInRange(0, a));
        }
        Bytes out = boxShrink(px.data(), w, h, dw, dh);
        ASSERT_EQ(out.size(), size_t(dw) * size_t(dh) * 4);
        for (size_t i = 0; i < out.size(); i += 4)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_LE(out[i + c], out[i + 3]) << w << "x" << h << " -> " << dw << "x" << dh << " at " << i / 4;

        Bytes flat(size_t(w) * size_t(h) * 4);
        for (size_t i = 0; i < flat.size(); i += 4) flat[i] = 40, flat[i + 1] = 80, flat[i + 2] = 120, flat[i + 3] = 200;
        Bytes shrunk = boxShrink(flat.data(), w, h, dw, dh);
        for (size_t i = 0; i < shrunk.size(); i += 4)
            ASSERT_EQ(Bytes(shrunk.begin() + long(i), shrunk.begin() + long(i) + 4), (Bytes{40, 80, 120, 200}));
    }
}

TEST(BoxShrink, RowsFedOneAtATimeGiveTheShrunkPictureOnlyWhenAllAreIn) {
    const Bytes px = greys({0, 30, 60, 90, 120, 150});  // 2 x 3
    BoxShrink shrink(2, 3, 1, 2);
    shrink.addRow(px.data());
    shrink.addRow(px.data() + 8);
    EXPECT_FALSE(shrink.complete());
    EXPECT_TRUE(shrink.take().empty());
    shrink.addRow(px.data() + 16);
    shrink.addRow(px.data());  // one too many: ignored
    ASSERT_TRUE(shrink.complete());
    // Rows 0 and half of 1: (15 + 75 / 2) / 1.5 = 35; the other half and 2: (37.5 + 135) / 1.5 = 115.
    EXPECT_EQ(shrink.take(), greys({35, 115}));
}

namespace {

// The definition, texel by texel in whole numbers: each source texel counts
// by the area it shares with the output texel (in units of 1 / (dstW dstH)
// of a source texel), and the sum is divided by the output texel's area,
// rounding halves up.
Bytes referenceShrink(const Bytes& px, int w, int h, int dw, int dh) {
    auto overlap = [](int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0)); };
    Bytes out(size_t(dw) * size_t(dh) * 4);
    const uint64_t total = uint64_t(w) * uint64_t(h);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 4; ++c) {
                uint64_t sum = 0;
                for (int sy = int(int64_t(y) * h / dh); sy < h && int64_t(sy) * dh < int64_t(y + 1) * h; ++sy) {
                    const int64_t wy = overlap(int64_t(sy) * dh, int64_t(sy + 1) * dh, int64_t(y) * h, int64_t(y + 1) * h);
                    for (int sx = int(int64_t(x) * w / dw); sx < w && int64_t(sx) * dw < int64_t(x + 1) * w; ++sx) {
                        const int64_t wx = overlap(int64_t(sx) * dw, int64_t(sx + 1) * dw, int64_t(x) * w, int64_t(x + 1) * w);
                        sum += uint64_t(wx * wy) * px[(size_t(sy) * size_t(w) + size_t(sx)) * 4 + size_t(c)];
                    }
                }
                out[(size_t(y) * size_t(dw) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + total / 2) / total);
            }
    return out;
}

}  // namespace

// Odd sizes at every density level a picture is kept at, random
// premultiplied texels with transparent rows and columns among them.
TEST(BoxShrink, GivesTheExactAreaMeanAtEveryDensityLevel) {
    eng::Random rnd(5);
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 7}, {17, 5}, {33, 31}, {64, 9}, {101, 67}, {250, 3}};
    for (auto [w, h] : sizes) {
        Bytes px(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (y % 4 == 1 || x % 5 == 2) continue;  // transparent
                uint8_t* t = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                t[3] = uint8_t(rnd.intInRange(0, 255));
                for (int c = 0; c < 3; ++c) t[c] = uint8_t(rnd.intInRange(0, t[3]));
            }
        for (int step = 0; step <= 8; ++step) {
            const float density = float(std::exp2(-step / 4.0));
            const int dw = eng::storedSide(w, density), dh = eng::storedSide(h, density);
            const Bytes want = referenceShrink(px, w, h, dw, dh);
            for (auto vectors : {BoxShrink::Vectors::Widest, BoxShrink::Vectors::Plain})
                ASSERT_EQ(boxShrink(px.data(), w, h, dw, dh, vectors), want)
                    << w << "x" << h << " -> " << dw << "x" << dh << (vectors == BoxShrink::Vectors::Plain ? " plain" : "");
        }
    }
}

// The largest pictures: sums up to 255 x 4096 x 4112 still fit 32 bits,
// one row more takes the 64-bit sums. Shrunk to one texel, columns that
// alternate give means of exactly .5 above a whole number, which round up
// only if the division is exact, on either side of that line.
TEST(BoxShrink, MeansOfTheLargestPicturesRoundExactlyOnEitherSideOfThe32BitLimit) {
    for (auto [w, h] : {std::pair{4096, 4112}, std::pair{4096, 4113}}) {
        Bytes row(size_t(w) * 4);
        for (size_t i = 0; i < row.size(); i += 4) {
            const uint8_t odd = (i / 4) % 2;
            row[i] = odd, row[i + 1] = uint8_t(254 + odd), row[i + 2] = 100, row[i + 3] = 255;
        }
        BoxShrink shrink(w, h, 1, 1);
        for (int y = 0; y < h; ++y) shrink.addRow(row.data());
        EXPECT_EQ(shrink.take(), (Bytes{1, 255, 100, 255})) << w << "x" << h;
    }
}
