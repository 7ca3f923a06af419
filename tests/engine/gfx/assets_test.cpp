/*
 * Checks that Assets reads text, bytes and JSON by name under a root folder, and that it refuses
 * bad names, odd file types and huge files with an error naming the asset. Tests that need files
 * of their own call useScratchRoot first, then writeFile. Failures are also counted through
 * reportedCount, since asking again for the same bad name must not report it twice.
 */
#include "engine/assets.h"

#include <sys/stat.h>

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
    // A PNG file starts with an 8 byte signature whose second byte is 'P'.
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
    // The text read and the byte read both failed on this name, yet they share a single report.
    EXPECT_EQ(gfxtest::reportedCount("nope/missing.txt"), 1);

    for (const char* bad : {"", "/etc/passwd"}) {
        auto r = Assets::get().readText(bad);
        EXPECT_FALSE(r.ok()) << bad;
    }
}

TEST_F(AssetsTest, JsonErrorsCarryTheLine) {
    useScratchRoot();
    // The value is absent after "b", on the third line of the text.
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

TEST_F(AssetsTest, NamesThatLeaveTheRootAreRefusedOnceAndNeverOpened) {
    useScratchRoot();
    // This also creates the folder "inside", so the climbing names below go through a folder that
    // exists.
    writeFile("inside/ok.txt", "fine");
    // A file beside the root that a climbing name would reach.
    std::ofstream(std::filesystem::path(scratch_).parent_path() / "outside-morlo-asset.txt") << "secret";
    const char* refused[] = {
        "../outside-morlo-asset.txt", "inside/../../outside-morlo-asset.txt", "..", "inside/..",
        "../../../../../etc/hostname", "/etc/hostname",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        auto a = Assets::get().readText(name);
        auto b = Assets::get().readBytes(name);
        EXPECT_FALSE(a.ok());
        EXPECT_FALSE(b.ok());
        EXPECT_TRUE(a.value.empty());
        EXPECT_EQ(a.error.rfind(std::string("asset ") + name + ": ", 0), 0u) << a.error;
        EXPECT_FALSE(Assets::get().exists(name));
        // Two reads and an exists call make one report. The "asset " in front tells ".." apart
        // from "inside/..".
        EXPECT_EQ(gfxtest::reportedCount(std::string("asset ") + name + ": "), 1);
    }
    // Dots that stay inside are ordinary names.
    for (const char* name : {"inside/ok.txt", "./inside/ok.txt", "inside/./ok.txt"}) {
        auto r = Assets::get().readText(name);
        EXPECT_TRUE(r.ok()) << name << ": " << r.error;
        EXPECT_EQ(r.value, "fine");
    }
    // The file lies beside the scratch folder, not in it, so it is removed by hand.
    std::filesystem::remove(std::filesystem::path(scratch_).parent_path() / "outside-morlo-asset.txt");
}

TEST_F(AssetsTest, FifoFolderAndHugeFilesAreRefusedByName) {
    useScratchRoot();
    // Opening a FIFO for reading normally waits for a writer, so a reader that did not check the
    // type first would hang here.
    ASSERT_EQ(::mkfifo((scratch_ + "/pipe.png").c_str(), 0600), 0);
    std::filesystem::create_directory(scratch_ + "/dir.plist");
    writeFile("huge.png", "x");
    // Sets the length to 64 GiB, 1024 times the limit, without writing that data. The shift needs
    // a 64 bit type because the result does not fit in an int.
    std::filesystem::resize_file(scratch_ + "/huge.png", uint64_t{64} << 30);
    struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"pipe.png", "asset pipe.png: is a FIFO, not a file"},
        {"dir.plist", "asset dir.plist: is a folder, not a file"},
        {"huge.png", "asset huge.png: is larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        auto r = Assets::get().readBytes(c.name);
        EXPECT_EQ(r.error, c.reason);
        EXPECT_TRUE(r.value.empty());
        EXPECT_EQ(gfxtest::reportedCount(c.reason), 1);
    }
}
