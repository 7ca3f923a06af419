/*
 * Checks bitmap-font text from parsing through to drawing: font descriptions are parsed into
 * metrics, glyphs and kerning, and labels turn those into a content size and one quad per visible
 * glyph. The label tests load the fixture font through the asset root that the base fixture sets,
 * so their expected numbers depend on that font's advances and kerning. Missing fonts and glyphs
 * are looked for in the log's reports, which are emptied before each test.
 */
#include "engine/label.h"

#include <nlohmann/json.hpp>

#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

class LabelTest : public GfxTest {};

TEST_F(LabelTest, ParsesTheTextFormat) {
    auto text = Assets::get().readText("font.fnt").value;
    // The path passed here differs from the one read on purpose: the page name is resolved against
    // its folder, giving "text/font.png".
    auto r = parseFnt(text, "text/font.fnt");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.value.lineHeight, 8);
    EXPECT_EQ(r.value.base, 7);
    ASSERT_EQ(r.value.pages.size(), 1u);
    EXPECT_EQ(r.value.pages[0], "text/font.png");
    ASSERT_EQ(r.value.glyphs.count(66), 1u);
    EXPECT_EQ(r.value.glyphs.at(66).xoffset, 1);
    EXPECT_EQ(r.value.glyphs.at(66).xadvance, 6);
    // A kerning key holds the first character in the upper 32 bits and the second in the lower.
    // The cast must come before the shift, since a plain int cannot be shifted by 32.
    EXPECT_EQ(r.value.kerning.at((uint64_t(65) << 32) | 66), -2);
}

TEST_F(LabelTest, MalformedFontsNameTheLine) {
    const std::string common = "common lineHeight=8 base=7\n";
    const std::string page = "page id=0 file=\"font.png\"\n";
    struct Case { std::string text; const char* expect; };
    // Line numbers count from 1, so after the common and page lines a bad third line reports
    // ":3:". Faults of the file as a whole carry no line number.
    const Case cases[] = {
        {"", "no \"common\" line"},
        {page, "no \"common\" line"},
        {common, "no \"page\" line"},
        {"common lineHeight=x\n", ":1: common: lineHeight is not a whole number"},
        {"common lineHeight=0\n", ":1: common: lineHeight out of range"},
        {common + "page id=0 file=\"font.png\n", ":2: unterminated quoted value"},
        {common + "page id=0\n", ":2: page: missing file"},
        {common + page + "char x=0 y=0 width=1 height=1 xadvance=1\n", ":3: char: missing id"},
        {common + page + "char id=65 x=0 y=0 width=-1 height=1 xadvance=1\n", ":3: char: width out of range"},
        {common + page + "char id=65 x=0 y=0 width=99999999999 height=1 xadvance=1\n", "width is not a whole"},
        {common + page + "char id=65 x=0 y=0 width=1 height=1 xadvance=1 page=3\n", "on page 3"},
        {common + "page id=1 file=\"b.png\"\n", "page 0 is missing"},
        {common + page + "kerning first=65 amount=1\n", ":3: kerning: missing second"},
    };
    for (const auto& c : cases) {
        auto r = parseFnt(c.text, "bad.fnt");
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << "text: " << c.text << "\ngot: " << r.error;
    }
}

TEST_F(LabelTest, ContentSizeFollowsAdvanceKerningAndLines) {
    auto l = Label::create("AB", "font.fnt");
    EXPECT_STREQ(l->kind(), "label");
    // A(5) + kerning A,B (-2) + B(6)
    EXPECT_EQ(l->contentSize(), Size(9, 8));
    l->setText("BA");
    // Kerning depends on order: B then A gets none, so 6 + 5 = 11.
    EXPECT_EQ(l->contentSize(), Size(11, 8));
    l->setText("A\n1 1");
    // The width is that of the widest line, 11 rather than A's 5, and two lines of 8 make 16.
    EXPECT_EQ(l->contentSize(), Size(11, 16));
    l->setText("");
    // Empty text still keeps the height of one line.
    EXPECT_EQ(l->contentSize(), Size(0, 8));

    nlohmann::json j;
    l->setText("1");
    l->describe(j);
    EXPECT_EQ(j["text"], "1");
    EXPECT_EQ(j["font"], "font.fnt");
}

TEST_F(LabelTest, GlyphQuadsArePlacedFromTheTopOfTheLineAndCentred) {
    auto l = Label::create("A\nB", "font.fnt");
    RenderList list;
    l->collectQuads(list, Affine{}, 255);
    ASSERT_EQ(list.quads.size(), 2u);
    // Width is B's line (6); A (5 wide advance) is centred: start 0.5.
    // A: top line, yoffset 1 from the top at y=16, height 6 -> y 9..15.
    EXPECT_EQ(list.quads[0].corner[0], Vec2(0.5f, 9));
    EXPECT_EQ(list.quads[0].corner[2], Vec2(4.5f, 15));
    // B: second line, xoffset 1 -> x 1..5, top at 8 - 1 = 7.
    EXPECT_EQ(list.quads[1].corner[0], Vec2(1, 1));
    EXPECT_EQ(list.quads[1].corner[2], Vec2(5, 7));
    // B's picture starts 4 texels into a page 16 wide.
    EXPECT_FLOAT_EQ(list.quads[1].uv[0].x, 4.f / 16.f);

    l->setAlignment(HAlign::Left);
    // Emptied so that index 0 is A's quad under the new alignment.
    list.clear();
    l->collectQuads(list, Affine{}, 255);
    EXPECT_EQ(list.quads[0].corner[0].x, 0);
}

TEST_F(LabelTest, MissingFontsAndGlyphsAreReported) {
    auto l = Label::create("A?", "font.fnt");
    EXPECT_EQ(l->contentSize(), Size(5, 8));  // '?' is not in the font
    EXPECT_TRUE(gfxtest::reportedContains("asset font.fnt: no glyph for U+003F"));

    auto m = Label::create("11", "text/none.fnt");
    EXPECT_EQ(m->font(), nullptr);
    EXPECT_EQ(m->text(), "11");
    EXPECT_TRUE(gfxtest::reportedContains("asset text/none.fnt: not found"));
    // The text outlived the failed load, so setting a font measures it at once: two advances of 4
    // make 8.
    EXPECT_TRUE(m->setFont("font.fnt"));
    EXPECT_EQ(m->contentSize(), Size(8, 8));
}

TEST_F(LabelTest, DecodesUtf8AndReplacesBrokenSequences) {
    EXPECT_EQ(decodeUtf8("A\xC3\xA9"), (std::vector<uint32_t>{'A', 0xE9}));
    EXPECT_EQ(decodeUtf8("\xE7\xB4\xAB\xE8\x89\xB2"), (std::vector<uint32_t>{0x7D2B, 0x8272}));  // 紫色
    EXPECT_EQ(decodeUtf8("\xF0\x9F\x98\x80"), (std::vector<uint32_t>{0x1F600}));
    // Each byte of the cut sequence gets its own replacement, while the overlong pair below yields
    // just one.
    EXPECT_EQ(decodeUtf8("\xE7\xB4"), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));  // truncated
    EXPECT_EQ(decodeUtf8("\xC0\xAF"), (std::vector<uint32_t>{0xFFFD}));          // overlong
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(decodeUtf8("\xFF" "a"), (std::vector<uint32_t>{0xFFFD, 'a'}));
}
