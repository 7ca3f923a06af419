/*
 * Takes atlas JSON through three levels: parseAtlas turns text into frame rectangles and a texture
 * path, loadAtlas also loads the textures and checks the rectangles against them, and
 * SpriteFrameCache keeps loaded frames by name. Errors come back as text in the result, or
 * directly from addAtlas, where an empty string means success. The cache is reached through get()
 * and shared, so its test empties it before checking that an atlas can be loaded again.
 */
#include "engine/sprite_frame_cache.h"

#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

class AtlasTest : public GfxTest {};

TEST_F(AtlasTest, ParsesFramesAndResolvesTheTextureBesideTheAtlas) {
    auto text = Assets::get().readText("atlas.plist").value;
    // The text comes from atlas.plist, but the parser is told it is ui/atlas.plist. The texture
    // path follows the name given, so atlas.png becomes ui/atlas.png.
    auto r = parseAtlas(text, "ui/atlas.plist");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.texture, "ui/atlas.png");
    ASSERT_EQ(r.value.frames.size(), 3u);
    // Looked up by name so that the test does not depend on the order of the frames.
    auto blue = std::find_if(r.value.frames.begin(), r.value.frames.end(),
                             [](const auto& f) { return f.name == "sq/blue.png"; });
    ASSERT_NE(blue, r.value.frames.end());
    EXPECT_EQ(blue->x, 8);
    EXPECT_EQ(blue->h, 2);
}

TEST_F(AtlasTest, MalformedAtlasesNameTheProblemAndLine) {
    struct Case { const char* text; const char* expect; };
    const Case cases[] = {
        {"", "invalid JSON"},
        {"{\"format\": \"morlo-atlas 1\",\n \"texture\": \"a.png\",\n \"frames\": {", "invalid JSON"},
        {"[1, 2]", "top level must be a JSON object"},
        {"{\"texture\": \"a.png\", \"frames\": {}}", "\"format\" must be"},
        {"{\"format\": \"morlo-layout 1\", \"texture\": \"a.png\", \"frames\": {}}", "\"format\" must be"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": 7, \"frames\": {}}", "\"texture\" must be"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": \"a.png\", \"frames\": []}", "\"frames\" must be"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": \"a.png\", \"frames\": {\"f\": 3}}", "frame \"f\" must be"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": \"a.png\",\n\"frames\": {\n\"f\": {\"x\": \"0\", \"y\": 0, "
         "\"w\": 1, \"h\": 1}}}",
         ":3: frame \"f\" needs"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": \"a.png\", \"frames\": {\"f\": {\"x\": -1, \"y\": 0, \"w\": "
         "1, \"h\": 1}}}",
         "needs non-negative"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": \"a.png\", \"frames\": {\"f\": {\"x\": 0, \"y\": 0, \"w\": 1}}}",
         "needs non-negative integers"},
        {"{\"format\": \"morlo-atlas 1\", \"texture\": \"a.png\", \"frames\": {\"f\": {\"x\": 0, \"y\": 0, \"w\": 0, "
         "\"h\": 1}}}",
         "empty rectangle"},
    };
    for (const auto& c : cases) {
        auto r = parseAtlas(c.text, "bad.plist");
        EXPECT_FALSE(r.ok()) << c.text;
        // The prefix stops before the colon because either a line number or the message may follow
        // it.
        EXPECT_EQ(r.error.rfind("asset bad.plist", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << "got: " << r.error;
    }
}

TEST_F(AtlasTest, LoadingChecksTextureAndFrameBounds) {
    useScratchRoot();
    // Frame "wide" ends at 10 + 4 = 14, beyond the 12 pixel wide texture. The frame "ok" fits, but
    // one bad frame fails the whole load.
    writeFile("out.plist", R"({"format": "morlo-atlas 1", "texture": "atlas.png",
      "frames": {"ok": {"x": 0, "y": 0, "w": 4, "h": 4}, "wide": {"x": 10, "y": 0, "w": 4, "h": 4}}})");
    // With no frames in it, this atlas can fail only on its texture.
    writeFile("notex.plist", R"({"format": "morlo-atlas 1", "texture": "gone.png", "frames": {}})");
    auto out = loadAtlas("out.plist");
    EXPECT_FALSE(out.ok());
    EXPECT_NE(out.error.find("frame \"wide\" lies outside its 12x4 texture"), std::string::npos) << out.error;
    auto notex = loadAtlas("notex.plist");
    EXPECT_FALSE(notex.ok());
    EXPECT_NE(notex.error.find("gone.png"), std::string::npos);
    EXPECT_TRUE(gfxtest::reportedContains("asset gone.png: not found"));

    auto good = loadAtlas("atlas.plist");
    ASSERT_TRUE(good.ok()) << good.error;
    SpriteFrame* green = good.value.find("sq/green.png");
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->size(), Size(4, 4));
    // The frame covers x 4 to 8 of a texture 12 wide, and u is that position divided by the width.
    EXPECT_FLOAT_EQ(green->u0(), 4.f / 12.f);
    EXPECT_FLOAT_EQ(green->u1(), 8.f / 12.f);
    EXPECT_EQ(good.value.find("nope"), nullptr);
}

TEST_F(AtlasTest, FramesMayLieOnPagesOfTheirOwn) {
    useScratchRoot();
    // atlas.png is 12x4; the page is the same picture under another name.
    writeFile("paged.plist", R"({"format": "morlo-atlas 1", "texture": "atlas.png",
      "frames": {"main": {"x": 0, "y": 0, "w": 4, "h": 4},
                 "zoom": {"x": 8, "y": 0, "w": 4, "h": 4, "texture": "page.png"},
                 "zoom2": {"x": 4, "y": 0, "w": 4, "h": 4, "texture": "page.png"}}})");
    // The copy has to exist before loadAtlas runs, because two frames take their pixels from it.
    std::filesystem::copy_file(scratch_ + "/atlas.png", scratch_ + "/page.png");
    auto paged = loadAtlas("paged.plist");
    ASSERT_TRUE(paged.ok()) << paged.error;
    ASSERT_EQ(paged.value.pages.size(), 1u);  // one page, loaded once
    EXPECT_EQ(paged.value.pages[0]->name(), "page.png");
    // Pointers are compared to prove that the texture object is shared. A frame without its own
    // "texture" uses the atlas texture, which is kept apart from pages.
    EXPECT_EQ(paged.value.find("main")->texture(), paged.value.texture.get());
    EXPECT_EQ(paged.value.find("zoom")->texture(), paged.value.pages[0].get());
    EXPECT_EQ(paged.value.find("zoom2")->texture(), paged.value.pages[0].get());

    struct Case {
        const char* frame;
        const char* expect;
    };
    // An empty string and a number get the same message. In the last case the page loads, but 10 +
    // 4 = 14 exceeds its width of 12, so frames are checked against their own page.
    const Case cases[] = {
        {R"({"x": 0, "y": 0, "w": 1, "h": 1, "texture": ""})", "frame \"f\": \"texture\" must be a non-empty string"},
        {R"({"x": 0, "y": 0, "w": 1, "h": 1, "texture": 3})", "frame \"f\": \"texture\" must be a non-empty string"},
        {R"({"x": 0, "y": 0, "w": 1, "h": 1, "texture": "gone.png"})", "texture gone.png of frame \"f\" did not load"},
        {R"({"x": 10, "y": 0, "w": 4, "h": 4, "texture": "page.png"})", "frame \"f\" lies outside its 12x4 texture"},
    };
    for (const Case& c : cases) {
        // Each case supplies just the frame object; the closing braces added here end "frames" and
        // the atlas. The same file name is rewritten every round, so loadAtlas must read it anew
        // each time.
        writeFile("bad.plist", std::string(R"({"format": "morlo-atlas 1", "texture": "atlas.png", "frames": {"f": )") +
                                   c.frame + "}}");
        auto r = loadAtlas("bad.plist");
        EXPECT_FALSE(r.ok()) << c.frame;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << "got: " << r.error;
    }
}

TEST_F(AtlasTest, FrameCacheLoadsOnceAndEmpties) {
    auto& fc = SpriteFrameCache::get();
    ASSERT_EQ(fc.addAtlas("atlas.plist"), "");
    SpriteFrame* red = fc.find("sq/red.png");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(fc.size(), 3u);
    EXPECT_EQ(fc.addAtlas("atlas.plist"), "");
    EXPECT_EQ(fc.find("sq/red.png"), red);  // same frame object: the second load did nothing

    auto unknown = fc.frame("sq/purple.png");
    EXPECT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error, "frame sq/purple.png: not in any loaded atlas");

    // Emptying must also forget which atlases were loaded. Otherwise the addAtlas below would
    // count as a repeat and do nothing, and the frame would not be found. The pointer red is not
    // used after this.
    fc.removeAll();
    EXPECT_EQ(fc.size(), 0u);
    EXPECT_FALSE(fc.hasAtlas("atlas.plist"));
    EXPECT_EQ(fc.find("sq/red.png"), nullptr);
    ASSERT_EQ(fc.addAtlas("atlas.plist"), "");  // and loads again after emptying
    EXPECT_NE(fc.find("sq/red.png"), nullptr);

    // A failed load must not mark the atlas as present, or a later attempt would be skipped as
    // already done.
    EXPECT_NE(fc.addAtlas("missing.plist"), "");
    EXPECT_FALSE(fc.hasAtlas("missing.plist"));
}

TEST_F(AtlasTest, AddedFrameIsFoundByItsName) {
    auto& fc = SpriteFrameCache::get();
    // 2 x 2 pixels at 4 bytes each make the 16 bytes.
    auto tex = makeRef<Texture>("solo.png", 2, 2, std::vector<uint8_t>(16, 255));
    fc.addFrame(SpriteFrame::wholeTexture("solo/frame.png", tex));
    // The lookup key is the frame's name, not that of its texture, "solo.png".
    SpriteFrame* f = fc.find("solo/frame.png");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->texture(), tex.get());
    EXPECT_EQ(fc.find(""), nullptr);
}
