#include "engine/assets.h"

#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

class AssetsTest : public GfxTest {};

TEST_F(AssetsTest, ReadsFilesByNameUnderTheRoot) {
    auto text = Assets::get().readText("atlas.plist");
    ASSERT_TRUE(text.ok()) << text.error;
    EXPECT_NE(text.value.find("morlo-atlas 1"), std::string::npos);
    auto bytes = Assets::get().readBytes("white.png");
    ASSERT_TRUE(bytes.ok());
    ASSERT_GE(bytes.value.size(), 8u);
    EXPECT_EQ(bytes.value[1], 'P');
    EXPECT_TRUE(Assets::get().exists("font.fnt"));
    EXPECT_FALSE(Assets::get().exists("Font.fnt"));  // names are exact, case included
}

TEST_F(AssetsTest, MissingAndBadNamesAreReportedOnceWithTheName) {
    auto a = Assets::get().readText("nope/missing.txt");
    auto b = Assets::get().readBytes("nope/missing.txt");
    EXPECT_FALSE(a.ok());
    EXPECT_FALSE(b.ok());
    EXPECT_EQ(a.error.rfind("asset nope/missing.txt: not found", 0), 0u) << a.error;
    EXPECT_EQ(gfxtest::reportedCount("nope/missing.txt"), 1);

    for (const char* bad : {"", "/etc/passwd"}) {
        auto r = Assets::get().readText(bad);
        EXPECT_FALSE(r.ok()) << bad;
    }
}

TEST_F(AssetsTest, JsonErrorsCarryTheLine) {
    useScratchRoot();
    writeFile("broken.json", "{\n  \"a\": 1,\n  \"b\": ,\n}\n");
    auto r = Assets::get().readJson("broken.json");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error.rfind("asset broken.json:3: invalid JSON", 0), 0u) << r.error;
    writeFile("good.json", "{\"a\": [1, 2]}");
    auto g = Assets::get().readJson("good.json");
    ASSERT_TRUE(g.ok()) << g.error;
    EXPECT_EQ(g.value["a"][1], 2);
}

TEST_F(AssetsTest, SiblingPathsAndLineOffsets) {
    EXPECT_EQ(assetSibling("ui/ui.plist", "ui.png"), "ui/ui.png");
    EXPECT_EQ(assetSibling("Plist.plist", "Plist.png"), "Plist.png");
    EXPECT_EQ(assetSibling("a/b/c.fnt", "p/q.png"), "a/b/p/q.png");
    EXPECT_EQ(lineOfOffset("ab\ncd\nef", 0), 1);
    EXPECT_EQ(lineOfOffset("ab\ncd\nef", 3), 2);
    EXPECT_EQ(lineOfOffset("ab\ncd\nef", 7), 3);
    EXPECT_EQ(lineOfOffset("ab\ncd\nef", 999), 3);
}
