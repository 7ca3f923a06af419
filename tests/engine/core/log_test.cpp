// Reports are single lines, and the record keeps only the latest ones.
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

namespace {

// Checks the record that error() and warning() fill; it is shared by the whole program, so the
// fixture empties it before and after each test.
struct LogTest : ::testing::Test {
    void SetUp() override {
        eng::log::setQuiet(true);
        eng::log::clearReported();
    }
    void TearDown() override {
        eng::log::clearReported();
        eng::log::setQuiet(false);
    }
};

TEST_F(LogTest, AReportIsOneLineWithItsKind) {
    // The line break inside the text becomes a space, which keeps the report to one line.
    eng::log::error("asset a.png:\nbroken");
    eng::log::warning("store: set aside");
    ASSERT_EQ(eng::log::reported().size(), 2u);
    EXPECT_EQ(eng::log::reported()[0], "error: asset a.png: broken");
    EXPECT_EQ(eng::log::reported()[1], "warning: store: set aside");
}

TEST_F(LogTest, ALongSessionKeepsOnlyTheLatestReports) {
    // Several times over the limit: with a limit of 10, 37 reports would leave numbers 27 to 36.
    const std::size_t many = eng::log::kKeptReports * 3 + 7;
    for (std::size_t i = 0; i < many; ++i) eng::log::warning("report " + std::to_string(i));
    const auto& kept = eng::log::reported();
    ASSERT_EQ(kept.size(), eng::log::kKeptReports);
    EXPECT_EQ(kept.front(), "warning: report " + std::to_string(many - eng::log::kKeptReports));
    EXPECT_EQ(kept.back(), "warning: report " + std::to_string(many - 1));
}

}  // namespace
