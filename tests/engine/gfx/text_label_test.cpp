#include "engine/text_label.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/software_renderer.h"
#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

class TextLabelTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        TrueTypeFont::clearCache();
        GlyphAtlas::clearCache();
        if (!TrueTypeFont::load("default").ok()) GTEST_SKIP() << "no system CJK font installed";
    }
    // Counts pixels that the label's glyphs covered on a black image (row 0 at the top).
    static int inkedPixels(TextLabel& l, int* minX = nullptr, int* maxX = nullptr, int* minY = nullptr) {
        RenderList list;
        l.collectQuads(list, Affine{}, 255);
        Size cs = l.contentSize();
        Image img(int(cs.width) + 2, int(cs.height) + 2, {0, 0, 0, 255});
        rasterize(list, img);
        int n = 0;
        if (minX) *minX = img.width;
        if (maxX) *maxX = -1;
        if (minY) *minY = img.height;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y).r > 128) {
                    ++n;
                    if (minX) *minX = std::min(*minX, x);
                    if (maxX) *maxX = std::max(*maxX, x);
                    if (minY) *minY = std::min(*minY, y);
                }
        return n;
    }
};

TEST_F(TextLabelTest, RendersChineseText) {
    auto l = TextLabel::create("紫色", "default", 60);
    EXPECT_STREQ(l->kind(), "label");
    ASSERT_EQ(l->lines().size(), 1u);
    EXPECT_EQ(l->lines()[0], "紫色");
    Size cs = l->contentSize();
    EXPECT_NEAR(cs.width, 120, 12);  // two full-width characters
    EXPECT_GT(cs.height, 60);
    int ink = inkedPixels(*l);
    // Two dense ideographs cover a good share of their 120 x 60 cells.
    EXPECT_GT(ink, 600);
    EXPECT_LT(ink, int(cs.width * cs.height));

    nlohmann::json j;
    l->describe(j);
    EXPECT_EQ(j["text"], "紫色");
    EXPECT_EQ(j["font"], "default");
    EXPECT_EQ(j["size"], 60);
}

TEST_F(TextLabelTest, SizeFollowsTextAndFontSize) {
    auto l = TextLabel::create("ab", "default", 40);
    float two = l->contentSize().width;
    l->setText("abab");
    EXPECT_NEAR(l->contentSize().width, 2 * two, 2);
    float h40 = l->contentSize().height;
    l->setFontSize(80);
    EXPECT_NEAR(l->contentSize().height, 2 * h40, 2);
    l->setText("ab\nab");
    EXPECT_NEAR(l->contentSize().height, 4 * h40, 3);
    EXPECT_EQ(l->lines().size(), 2u);
}

TEST_F(TextLabelTest, WrapsAtTheBoxWidthBetweenWordsAndCjkCharacters) {
    auto l = TextLabel::create("", "default", 30);
    l->setText("one two three four");
    float full = l->contentSize().width;
    l->setBoxSize({full * 0.6f, 0});
    auto lines = l->lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "one two");
    EXPECT_EQ(l->contentSize().width, full * 0.6f);
    for (const auto& line : lines) EXPECT_NE(line.back(), ' ');

    // Ideographs break anywhere: five of them at 30 points in a 100-point box.
    l->setText("达到五千分");
    l->setBoxSize({100, 300});
    lines = l->lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "达到五");
    EXPECT_EQ(lines[1], "千分");
    EXPECT_EQ(l->contentSize(), Size(100, 300));
}

// Several lines come out even: the box's line count is kept, the width
// narrowed, so no word or one or two characters are left alone at the end;
// and a comma or closing mark never begins a line.
TEST_F(TextLabelTest, WrappedLinesAreBalancedAndKeepPunctuationOffTheLineStart) {
    auto l = TextLabel::create("", "default", 30);
    const float cjk = TextLabel::create("中", "default", 30)->contentSize().width;
    l->setText("one two three four five");
    const float fiveWords = l->contentSize().width;
    struct Case {
        const char* text;
        float boxWidth;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // greedy: 16 characters, then "空哟" alone
        {"用炸弹放烟花没试过吧，可以闪耀星空哟", 16.5f * cjk, {"用炸弹放烟花没试过", "吧，可以闪耀星空哟"}},
        // greedy: "one two three four five" / "six"
        {"one two three four five six", fiveWords + 2, {"one two three", "four five six"}},
        // the comma may not start the second line, so "五" goes down with it
        {"一二三四五，六七八九", 5.5f * cjk, {"一二三四", "五，六七", "八九"}},
        // one line stays one line, a short text is not spread out
        {"达到五千分", 10 * cjk, {"达到五千分"}},
    };
    for (const auto& c : cases) {
        l->setText(c.text);
        l->setBoxSize({c.boxWidth, 0});
        EXPECT_EQ(l->lines(), c.lines) << c.text;
        EXPECT_EQ(l->contentSize().width, c.boxWidth) << "the box keeps its width";
    }
}

TEST_F(TextLabelTest, AlignmentMovesTheInkInsideTheBox) {
    auto l = TextLabel::create("i", "default", 40);
    l->setBoxSize({200, 0});
    int lMin, lMax, cMin, cMax, rMin, rMax;
    l->setHorizontalAlign(HAlign::Left);
    inkedPixels(*l, &lMin, &lMax);
    l->setHorizontalAlign(HAlign::Center);
    inkedPixels(*l, &cMin, &cMax);
    l->setHorizontalAlign(HAlign::Right);
    inkedPixels(*l, &rMin, &rMax);
    EXPECT_LT(lMax, 40);
    EXPECT_GT(cMin, 80);
    EXPECT_LT(cMax, 120);
    EXPECT_GT(rMin, 160);

    l->setBoxSize({200, 300});
    int top, bottom;
    l->setVerticalAlign(VAlign::Top);
    inkedPixels(*l, nullptr, nullptr, &top);
    l->setVerticalAlign(VAlign::Bottom);
    inkedPixels(*l, nullptr, nullptr, &bottom);
    EXPECT_LT(top, 30);
    EXPECT_GT(bottom, 240);
}

TEST_F(TextLabelTest, NamedFontFileFallsBackToTheDefault) {
    auto l = TextLabel::create("紫", "fonts/missing.ttf", 40);
    EXPECT_GT(l->contentSize().width, 30);
    EXPECT_TRUE(gfxtest::reportedContains("fonts/missing.ttf: not in the asset root"));
}

// Glyph pages hold coverage alone (A8). Drawn, a label must look exactly as
// it did from the white RGBA page it used to be: every texel (a, a, a, a).
TEST_F(TextLabelTest, AnAlphaGlyphPageDrawsAsItsWhiteRgbaPage) {
    auto l = TextLabel::create("紫色 Ag,", "default", 37);
    RenderList list;
    l->collectQuads(list, Affine{}, 255);
    ASSERT_FALSE(list.quads.empty());
    const Texture* page = list.quads[0].texture;
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->format(), PixelFormat::A8);
    const int side = GlyphAtlas::kPageSize;
    EXPECT_EQ(page->pixels().size(), size_t(side) * side) << "a byte a texel";

    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (size_t i = 0; i < page->pixels().size(); ++i) std::fill_n(&rgba[i * 4], 4, page->pixels()[i]);
    auto white = makeRef<Texture>("white page", side, side, std::move(rgba));

    // Tints, opacities, both blends, scaled and rotated (bilinear across
    // rows), and nearest sampling: every way a span reads texels.
    struct Case {
        const char* what;
        Color4 color;
        BlendMode blend;
        float scale, angle;
        Sampling sampling;
    };
    const Case cases[] = {
        {"plain white", {255, 255, 255, 255}, BlendMode::Normal, 1, 0, Sampling::Bilinear},
        {"tinted and faded", {250, 120, 30, 140}, BlendMode::Normal, 1, 0, Sampling::Bilinear},
        {"additive", {90, 200, 255, 200}, BlendMode::Additive, 1, 0, Sampling::Bilinear},
        {"enlarged and rotated", {255, 255, 255, 255}, BlendMode::Normal, 2.3f, 0.4f, Sampling::Bilinear},
        {"shrunk, rotated, tinted", {200, 255, 90, 255}, BlendMode::Additive, 0.6f, -1.1f, Sampling::Bilinear},
        {"nearest", {255, 40, 160, 220}, BlendMode::Normal, 1.7f, 0.2f, Sampling::Nearest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float cs = std::cos(c.angle) * c.scale, sn = std::sin(c.angle) * c.scale;
        RenderList alpha, reference;
        l->collectQuads(alpha, Affine{cs, sn, -sn, cs, 120, 90}, 255);
        for (Quad& q : alpha.quads) {
            q.color = c.color;
            q.blend = c.blend;
        }
        reference = alpha;
        for (Quad& q : reference.quads) q.texture = white.get();
        RasterOptions ro;
        ro.sampling = c.sampling;
        // A coloured backdrop, so blending shows as well as coverage.
        Image a(420, 300, {30, 60, 90, 255}), b(420, 300, {30, 60, 90, 255});
        rasterize(alpha, a, ro);
        rasterize(reference, b, ro);
        EXPECT_NE(a.rgba, Image(420, 300, {30, 60, 90, 255}).rgba) << "the label drew nothing";
        EXPECT_EQ(a.rgba, b.rgba);
    }
}
