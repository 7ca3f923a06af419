// The engine's own picture format and textures that decode when first used.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/texture_cache.h"
#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;
using namespace gfxtest::mpix;

// Checks the picture format and its textures from the bytes up. The first tests hand byte strings
// straight to decodePixPixels and compare pixels or error text. Later ones write files under
// scratch_ and load them through the shared TextureCache, so useScratchRoot must run before the
// writing and the loading. From there they follow a texture's life: size known at load, pixels
// decoded on the first pixels() call, released, and decoded again from the file. The last two
// cover the row ranges reported after edits in place and the release of pictures no longer drawn.
class PictureTest : public GfxTest {};

TEST_F(PictureTest, EachCodeMakesItsPixels) {
    struct Case {
        const char* what;
        uint32_t w, h;
        // What follows the header. The low bits of a code hold its pixel count minus one: kLit | 1
        // is followed by two pixels of four bytes each, while a plain kLit brings one.
        Bytes codes;
        // The whole decoded picture, w * h * 4 bytes in row order.
        Bytes want;
    };
    const Case cases[] = {
        {"literal", 2, 1, {kLit | 1, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"repeat starts from transparent", 2, 1, {kRep | 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"repeat of the previous pixel", 3, 1, {kLit, 9, 8, 7, 255, kRep | 1}, {9, 8, 7, 255, 9, 8, 7, 255, 9, 8, 7, 255}},
        {"above copies the row before", 2, 2, {kLit | 1, 1, 2, 3, 4, 5, 6, 7, 8, kAbove | 1},
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}},
        // A run longer than a row copies what it has itself just written.
        {"above longer than a row", 1, 3, {kLit, 1, 2, 3, 4, kAbove | 1}, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
        // Nibbles are deltas + 8: 0x9F -> +1, +7; 0x08 -> -8, 0 (wrapping below 0).
        {"delta", 2, 1, {kLit, 10, 20, 5, 200, kDelta, 0x9F, 0x08}, {10, 20, 5, 200, 11, 27, 253, 200}},
    };
    for (const Case& c : cases) {
        auto r = decodePixPixels(cat(header(c.w, c.h), c.codes), "case.mpix");
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error;
        EXPECT_EQ(r.value, c.want) << c.what;
    }
}

// The width is part of the check: the decoder rejects both too few pixels and too many, so a count
// read as anything but 193 fails here instead of giving a shorter result.
TEST_F(PictureTest, LongRunsCarryTheirCountInFollowingBytes) {
    // 63 + 0x81 0x01 (= 1 + 128) + 1 = 193 pixels of one repeat.
    auto r = decodePixPixels(cat(header(193, 1), {kRep | 63, 0x81, 0x01}), "long.mpix");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.size(), 193u * 4);
}

TEST_F(PictureTest, BrokenFilesAreReportedByNameAndDecodeNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    Bytes wrongVersion = header(1, 1);
    // Byte 4 comes right after the four letters MPIX and holds the version; the rest of the header
    // stays valid, so only the version can be the reason.
    wrongVersion[4] = 9;
    // Each case breaks one rule. "ends early" makes one pixel of four, "run past the end" asks for
    // three where two fit, "literal cut off" promises eight bytes and brings four, and in "count
    // never ends" both count bytes have the high bit that announces another.
    const Case cases[] = {
        {"short", {'M', 'P', 'I', 'X', 1}, "too short"},
        {"version", cat(wrongVersion, {kRep}), "version 9"},
        {"zero size", cat(header(0, 4), {}), "out of range"},
        {"huge size", cat(header(100000, 100000), {kRep}), "out of range"},
        {"ends early", cat(header(2, 2), {kRep}), "data ends early"},
        {"run past the end", cat(header(2, 1), {kRep | 2}), "past the end"},
        {"literal cut off", cat(header(2, 1), {kLit | 1, 1, 2, 3, 4}), "literal pixels cut off"},
        {"delta cut off", cat(header(2, 1), {kDelta | 1, 0x88}), "delta pixels cut off"},
        {"above in the first row", cat(header(2, 2), {kAbove}), "first row"},
        {"count never ends", cat(header(2, 1), {kRep | 63, 0x80, 0x80}), "cut off or too long"},
        {"trailing bytes", cat(header(1, 1), {kRep, kRep}), "after the last pixel"},
    };
    for (const Case& c : cases) {
        auto r = decodePixPixels(c.bytes, std::string("broken-") + c.what + ".mpix");
        EXPECT_FALSE(r.ok()) << c.what;
        // Holds even where some pixels were made before the fault, as in "ends early": a failed
        // decode hands back no partial picture.
        EXPECT_TRUE(r.value.empty()) << c.what;
        EXPECT_NE(r.error.find(std::string("asset broken-") + c.what + ".mpix: "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST_F(PictureTest, PngsDecodePremultiplied) {
    // The fixture's atlas has a half-transparent pixel in no square: use a made one.
    useScratchRoot();
    Image img(2, 1, {200, 100, 50, 128});
    // Overwrites the second pixel only; the first keeps the half-transparent fill.
    img.rgba[4] = 10, img.rgba[5] = 20, img.rgba[6] = 30, img.rgba[7] = 255;
    ASSERT_EQ(savePng(img, scratch_ + "/half.png"), "");
    auto t = TextureCache::get().load("half.png");
    ASSERT_TRUE(t.ok()) << t.error;
    // Colour is scaled by alpha / 255: 200 * 128 / 255 gives 100, and likewise 100 gives 50 and 50
    // gives 25. The opaque pixel comes through unchanged.
    const Bytes want = {100, 50, 25, 128, 10, 20, 30, 255};
    EXPECT_EQ(t.value->pixels(), want);
}

TEST_F(PictureTest, ALoadedPictureDecodesOnFirstUseAndAgainAfterRelease) {
    useScratchRoot();
    {
        // The inner block closes the stream, so the bytes are on disk before load reads them.
        std::ofstream f(scratch_ + "/two.mpix", std::ios::binary);
        Bytes b = cat(header(2, 1), {kLit | 1, 1, 2, 3, 4, 5, 6, 7, 8});
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    auto t = TextureCache::get().load("two.mpix");
    ASSERT_TRUE(t.ok()) << t.error;
    EXPECT_EQ(t.value->width(), 2);
    EXPECT_EQ(t.value->height(), 1);
    EXPECT_FALSE(t.value->resident());  // only the size was read
    EXPECT_TRUE(t.value->reloadable());
    // Asking for the pixels is what decodes them, so the check that they are not resident has to
    // come before this call.
    EXPECT_EQ(t.value->pixels().size(), 8u);
    EXPECT_TRUE(t.value->resident());
    t.value->releasePixels();
    EXPECT_FALSE(t.value->resident());
    EXPECT_EQ(t.value->pixels()[4], 5);  // decoded anew from the file

    // Pixels made in memory have nowhere to come back from: release keeps them.
    auto mem = makeRef<Texture>("memory", 1, 1, Bytes{1, 2, 3, 4});
    EXPECT_FALSE(mem->reloadable());
    mem->releasePixels();
    EXPECT_TRUE(mem->resident());
}

TEST_F(PictureTest, DataBrokenBehindAGoodHeaderIsReportedOnFirstUseOnce) {
    useScratchRoot();
    {
        std::ofstream f(scratch_ + "/cut.mpix", std::ios::binary);
        // A sound header for 16 pixels followed by a run of only four: load succeeds, and the
        // fault shows up when the pixels are decoded.
        Bytes b = cat(header(4, 4), {kRep | 3});
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    auto t = TextureCache::get().load("cut.mpix");
    ASSERT_TRUE(t.ok()) << t.error;  // the header is fine
    EXPECT_TRUE(t.value->pixels().empty());
    EXPECT_TRUE(t.value->pixels().empty());  // not tried again
    // One report for two calls: the failure is remembered, so a broken picture drawn every frame
    // does not fill the log.
    EXPECT_EQ(gfxtest::reportedCount("asset cut.mpix: corrupt picture: data ends early"), 1);

    // A file of another kind is turned away by load itself, unlike the damaged picture above,
    // which got through on its header.
    auto notPicture = TextureCache::get().load("font.fnt");
    EXPECT_FALSE(notPicture.ok());
    EXPECT_NE(notPicture.error.find("not a PNG or MPIX picture"), std::string::npos) << notPicture.error;
}

TEST_F(PictureTest, InPlaceChangesNameTheirRows) {
    auto t = makeRef<Texture>("page", 4, 8, Bytes(4 * 8 * 4, 0));
    const uint64_t seen = t->version();
    EXPECT_EQ(t->changedRowsSince(seen), (std::pair<int, int>{0, 0}));
    // Rows are 4 pixels * 4 bytes = 16 bytes, so this is the first byte of row 2.
    t->editPixels()[2 * 16] = 255;
    t->markChanged(2, 3);
    // Ranges are half open: {2, 3} is row 2 alone, and {0, 0} above means no rows.
    EXPECT_EQ(t->changedRowsSince(seen), (std::pair<int, int>{2, 3}));
    t->markChanged(5, 99);  // clamped to the texture
    // Each markChanged raises the version by one, so seen + 1 stands for a copy that already has
    // the first change and lacks only the second.
    EXPECT_EQ(t->changedRowsSince(seen + 1), (std::pair<int, int>{5, 8}));
    // A copy two changes behind cannot tell which rows: all of them.
    EXPECT_EQ(t->changedRowsSince(seen), (std::pair<int, int>{0, 8}));
}

TEST_F(PictureTest, PicturesNotDrawnForAWhileLetTheirPixelsGo) {
    useScratchRoot();
    for (const char* n : {"a.mpix", "b.mpix", "ahead.mpix"}) {
        std::ofstream f(scratch_ + "/" + n, std::ios::binary);
        Bytes b = cat(header(1, 1), {kLit, 1, 2, 3, 4});
        f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    auto a = TextureCache::get().load("a.mpix").value;
    auto b = TextureCache::get().load("b.mpix").value;
    auto ahead = TextureCache::get().load("ahead.mpix").value;  // decoded ahead, not drawn yet
    auto memory = makeRef<Texture>("memory", 1, 1, Bytes{1, 2, 3, 4});
    // Decodes all four up front, so that a texture found not resident later must have been
    // released.
    for (const auto& t : {a, b, ahead, memory}) t->pixels();
    // Builds a frame whose quads carry nothing but a texture, which is all that counts as being
    // drawn here.
    auto listOf = [](std::initializer_list<Texture*> ts) {
        RenderList l;
        for (Texture* t : ts) {
            Quad q;
            q.texture = t;
            l.add(q);
        }
        return l;
    };
    IdlePictureRelease idle;
    idle.frameDrawn(listOf({a.get(), b.get(), memory.get()}));
    // release() closes a span: it returns how many textures it let go, and drawing is counted
    // afresh for the next call.
    EXPECT_EQ(idle.release(), 0u);  // all drawn in this span
    idle.frameDrawn(listOf({a.get(), memory.get()}));
    // Only b goes: it was drawn in the span before and not in this one. The picture decoded ahead
    // has never been drawn, so it does not count as idle and stays.
    EXPECT_EQ(idle.release(), 1u);
    EXPECT_TRUE(a->resident());
    EXPECT_FALSE(b->resident());  // drawn before, not since
    EXPECT_TRUE(ahead->resident());
    EXPECT_TRUE(memory->resident());
    // Drawn again: decoded anew, and kept while it is drawn.
    EXPECT_EQ(b->pixels()[0], 1);
    idle.frameDrawn(listOf({b.get()}));
    idle.release();
    EXPECT_TRUE(b->resident());
    // Now a is the one drawn in the last span and missing from this one.
    EXPECT_FALSE(a->resident());
}
