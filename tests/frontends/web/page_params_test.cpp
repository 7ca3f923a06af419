// The page's URL parameters: seed=N as the desktop's --seed.
#include "page_params.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Seed and warning are checked together, so an absent key (no seed, no warning) stays distinct
// from a key with an unusable value (no seed, but a warning). The largest 64-bit unsigned number
// is accepted, and one above it is refused rather than wrapped round. With repeated keys the last
// one decides alone: abc then 9 gives 9 without a warning, while 9 then abc drops the 9.
TEST(PageParams, SeedIsAWholeNumberAndAnythingElseGetsANewSeedWithAWarning) {
    struct Case {
        const char* query;
        std::optional<uint64_t> seed;
        bool warned;
    } cases[] = {
        {"", std::nullopt, false},
        {"?", std::nullopt, false},
        {"?seed=7", 7, false},
        {"seed=7", 7, false},
        {"?x=1&seed=42&y", 42, false},
        {"?seed=0", 0, false},
        {"?seed=18446744073709551615", 18446744073709551615ull, false},
        {"?seedling=3", std::nullopt, false},           // another parameter
        {"?seed=18446744073709551616", std::nullopt, true},  // one too many
        {"?seed=-1", std::nullopt, true},
        {"?seed=", std::nullopt, true},
        {"?seed", std::nullopt, true},
        {"?seed=12abc", std::nullopt, true},
        {"?seed=+5", std::nullopt, true},
        {"?seed=abc&seed=9", 9, false},                  // the last one counts
        {"?seed=9&seed=abc", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Declared inside the loop so that a warning from one query can't count for the next.
        std::string warning;
        web::PageParams p = web::parsePageParams(c.query, warning);
        EXPECT_EQ(p.seed, c.seed);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
    }
}

// Unlike a bad seed, an odd stats value is quietly taken as off. Here too the last of two keys
// decides.
TEST(PageParams, TheFrameRateCornerShowsOnlyForStatsEqualsOne) {
    struct Case {
        const char* query;
        bool stats;
    } cases[] = {{"", false}, {"?stats=1", true}, {"?seed=3&stats=1", true}, {"?stats=0", false},
                 {"?stats", false}, {"?stats=yes", false}, {"?stats=1&stats=0", false}};
    for (const auto& c : cases) {
        std::string warning;
        EXPECT_EQ(web::parsePageParams(c.query, warning).stats, c.stats) << c.query;
        EXPECT_TRUE(warning.empty()) << c.query;
    }
}

TEST(PageParams, TheWarningNamesTheBadValueShortAndPrintable) {
    std::string warning;
    web::parsePageParams("?seed=ab\x01" + std::string(100, 'z'), warning);
    EXPECT_EQ(warning.find('\x01'), std::string::npos);
    // The control character comes out as a question mark, and the text after it is kept.
    EXPECT_NE(warning.find("seed=ab?zzz"), std::string::npos) << warning;
    EXPECT_LT(warning.size(), 160u);
    EXPECT_NE(warning.find("new seed"), std::string::npos);
}

}  // namespace
