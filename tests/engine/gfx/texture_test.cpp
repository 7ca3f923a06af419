/*
 * Checks PNG decoding and the texture cache: pixel layout, sharing by name, rejection of broken
 * data, and release of textures that nothing holds any more. The texture and sprite frame caches
 * are singletons, and the last test counts exact entries, so it needs the texture cache to start
 * empty. A load gives either a texture or an error text, so ok() is asserted before the value is
 * read.
 */
#include "engine/texture_cache.h"

#include <algorithm>

#include "engine/sprite.h"
#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

class TextureTest : public GfxTest {};

TEST_F(TextureTest, DecodesRgbaAndRgbPngs) {
    auto atlas = TextureCache::get().load("atlas.png");
    ASSERT_TRUE(atlas.ok()) << atlas.error;
    EXPECT_EQ(atlas.value->width(), 12);
    EXPECT_EQ(atlas.value->height(), 4);
    // Four bytes a pixel, row by row: (5, 1) starts at byte (1 * 12 + 5) * 4 = 68, so its green is
    // byte 69.
    const auto& px = atlas.value->pixels();
    // Pixel (5, 1) is in the green square; (9, 3) in the blue one.
    EXPECT_EQ(px[(1 * 12 + 5) * 4 + 1], 255);
    EXPECT_EQ(px[(1 * 12 + 5) * 4 + 0], 0);
    EXPECT_EQ(px[(3 * 12 + 9) * 4 + 2], 255);

    auto rgb = TextureCache::get().load("rgb.png");
    ASSERT_TRUE(rgb.ok()) << rgb.error;
    EXPECT_EQ(rgb.value->width(), 3);
    EXPECT_EQ(rgb.value->height(), 5);
    EXPECT_EQ(rgb.value->pixels()[0], 10);
    EXPECT_EQ(rgb.value->pixels()[3], 255);  // opaque alpha added
}

TEST_F(TextureTest, CacheSharesOneTexturePerName) {
    auto a = TextureCache::get().load("white.png");
    auto b = TextureCache::get().load("white.png");
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a.value.get(), b.value.get());
    EXPECT_TRUE(TextureCache::get().contains("white.png"));
}

TEST_F(TextureTest, BrokenPngsGiveErrorsNotCrashes) {
    auto bytes = Assets::get().readBytes("atlas.png").value;
    ASSERT_GT(bytes.size(), 40u);
    struct Case { const char* what; std::vector<uint8_t> data; };
    std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + 40);
    std::vector<uint8_t> badSig = bytes;
    badSig[1] = 'X';
    std::vector<uint8_t> badData = bytes;
    // The first 40 bytes hold the 8-byte signature and the 25-byte IHDR chunk, and the last 12 are
    // the size of an IEND chunk, so the damage falls between them.
    for (size_t i = 40; i < badData.size() - 12; ++i) badData[i] ^= 0x5A;
    // An image-data chunk claiming 2 GB: the decoder must not try to allocate it.
    std::vector<uint8_t> hugeChunk = bytes;
    auto idat = std::search(hugeChunk.begin(), hugeChunk.end(), std::begin("IDAT"), std::begin("IDAT") + 4);
    ASSERT_NE(idat, hugeChunk.end());
    // A PNG chunk stores its length big-endian in the four bytes before its type; 0x7FFFFFF0 is
    // 2,147,483,632.
    idat[-4] = 0x7F, idat[-3] = 0xFF, idat[-2] = 0xFF, idat[-1] = 0xF0;
    for (const Case& c : {Case{"empty", {}}, Case{"truncated", truncated}, Case{"signature", badSig},
                          Case{"garbled data", badData}, Case{"text", {'h', 'i', '\n'}},
                          Case{"huge chunk", hugeChunk}}) {
        auto r = decodePng(c.data, std::string("broken-") + c.what + ".png");
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.value) << c.what;
        EXPECT_NE(r.error.find("broken-"), std::string::npos) << r.error;
    }
    auto missing = TextureCache::get().load("no/such.png");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(TextureCache::get().contains("no/such.png"));
}

TEST_F(TextureTest, RemoveUnusedDropsOnlyTexturesNothingHolds) {
    auto& cache = TextureCache::get();
    ASSERT_EQ(SpriteFrameCache::get().addAtlas("atlas.plist"), "");
    RefPtr<Sprite> sprite = Sprite::createWithFile("rgb.png");
    ASSERT_TRUE(sprite->hasImage());
    ASSERT_TRUE(cache.load("white.png").ok());  // loaded and then let go
    // atlas.png came with the frames, rgb.png with the sprite, white.png with the direct load.
    ASSERT_EQ(cache.size(), 3u);

    EXPECT_EQ(cache.removeUnused(), 1u);
    EXPECT_FALSE(cache.contains("white.png"));
    EXPECT_TRUE(cache.contains("atlas.png"));  // a cached frame keeps its texture
    EXPECT_TRUE(cache.contains("rgb.png"));    // a sprite shows it

    // Both holders must let go first, or removeUnused would keep rgb.png and atlas.png.
    sprite = nullptr;
    SpriteFrameCache::get().removeAll();
    EXPECT_EQ(cache.removeUnused(), 2u);
    EXPECT_EQ(cache.size(), 0u);
}
