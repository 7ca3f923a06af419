// The desktop command line: what each option sets, and a one-line reason
// for each wrong one.
#include <gtest/gtest.h>

#include "options.h"

namespace {

using desktop::parseOptions;

// Argument lists go straight into parseOptions, which returns a result that tests false on refusal
// and puts the reason in the string passed alongside. The tests cover three kinds of list: an
// empty one that must give the defaults, a long one whose values must each reach their own field,
// and a table of wrong ones that must each be refused.
TEST(DesktopOptions, DefaultsAreAPortraitWindowWithoutStats) {
    std::string error;
    auto o = parseOptions({}, error);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->width, 450);
    EXPECT_EQ(o->height, 800);
    EXPECT_FALSE(o->stats);
    EXPECT_EQ(o->renderer, desktop::RendererChoice::Auto);
    EXPECT_FALSE(o->fullscreen);
    EXPECT_FALSE(o->seed);
    EXPECT_FALSE(o->quitAfter);
    EXPECT_TRUE(o->storePath.empty());
}

TEST(DesktopOptions, EveryOptionLandsInItsField) {
    std::string error;
    // The list holds no program name. "--screenshot" is accepted here because "--quit-after" is
    // also given; alone it is refused, as the table of wrong options below shows.
    auto o = parseOptions({"--size", "720x1280", "--fullscreen", "--stats", "--renderer", "software", "--store", "s.json", "--seed", "42",
                           "--clock-ms", "1700000000000", "--script", "play.txt", "--quit-after", "6.5",
                           "--screenshot", "out.png", "--assets", "a", "--analytics-log", "a.jsonl", "--verbose"},
                          error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->width, 720);
    EXPECT_EQ(o->height, 1280);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_TRUE(o->stats);
    EXPECT_EQ(o->renderer, desktop::RendererChoice::Software);
    EXPECT_EQ(o->storePath, "s.json");
    EXPECT_EQ(o->seed, 42u);
    // This value does not fit in 32 bits, so the field has to stay a 64-bit integer.
    EXPECT_EQ(o->clockMs, 1700000000000);
    EXPECT_EQ(o->scriptPath, "play.txt");
    EXPECT_EQ(o->quitAfter, 6.5);
    EXPECT_EQ(o->screenshotPath, "out.png");
    EXPECT_EQ(o->assetsDir, "a");
    EXPECT_EQ(o->analyticsLog, "a.jsonl");
    EXPECT_TRUE(o->verbose);
}

TEST(DesktopOptions, WrongOptionsAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        // Matched as a substring, so "--seed needs" holds however the rest of the message is
        // worded.
        const char* reason;
    };
    // Several cases begin with something valid: "450x800x2", "7a" and "2s" must fail on what
    // follows the number. "nan" is a value the standard number parsers accept, so it needs its own
    // refusal.
    const Case cases[] = {
        {{"--size", "450"}, "--size needs WxH"},
        {{"--size", "0x800"}, "--size needs WxH"},
        {{"--size", "450x800x2"}, "--size needs WxH"},
        {{"--size"}, "--size needs WxH"},
        {{"--seed", "-3"}, "--seed needs"},
        {{"--renderer", "vulkan"}, "--renderer needs gl or software"},
        {{"--renderer"}, "--renderer needs gl or software"},
        {{"--seed", "7a"}, "--seed needs"},
        {{"--clock-ms", "-1"}, "--clock-ms needs"},
        {{"--quit-after", "nan"}, "--quit-after needs"},
        {{"--quit-after", "-1"}, "--quit-after needs"},
        {{"--quit-after", "2s"}, "--quit-after needs"},
        {{"--store"}, "--store needs a file"},
        {{"--script", ""}, "--script needs a file"},
        {{"--screenshot", "a.png"}, "--screenshot needs --quit-after"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"script.txt"}, "unknown option script.txt"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so that a reason left by the previous one cannot satisfy
        // the search.
        std::string error;
        EXPECT_FALSE(parseOptions(c.args, error)) << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.args[0] << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

}  // namespace
