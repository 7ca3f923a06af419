/*
 * Checks what goes into the key-value store and in what form: cell keys, the millisecond clock
 * value, the first-run defaults, the high score and the number that stands for one board cell.
 * Values in memory and flushed values are looked at separately, because first-run values stay
 * unflushed while a new high score is flushed at once.
 */
#include "persist/stored_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/store.h"
#include "persist/saved_cell.h"

namespace {

// Deletes any file left from an earlier run, so the store starts empty.
std::string freshStorePath(const char* name) {
    std::string p = ::testing::TempDir() + name;
    std::remove(p.c_str());
    return p;
}

TEST(StoredKeys, CellKeysAreTheTagsAsText) {
    EXPECT_EQ(keys::cellKey(1), "1001");
    EXPECT_EQ(keys::cellKey(10), "1010");
    EXPECT_EQ(keys::cellKey(100), "1100");
}

TEST(StoredKeys, WallClockMillisTruncatesMicroseconds) {
    // The last three digits are microseconds: 999 of them are dropped, not rounded up to the next
    // millisecond.
    EXPECT_EQ(keys::wallClockMillis(1'700'000'000'123'999), 1'700'000'000'123.0);
    EXPECT_EQ(keys::wallClockMillis(0), 0.0);
}

TEST(StoredKeys, FirstRunValuesAndNoFlush) {
    eng::KeyValueStore s(freshStorePath("first_run_test.json"));
    EXPECT_TRUE(keys::isFirstRun(s));
    keys::writeFirstRunValues(s, 1234.0);
    EXPECT_FALSE(keys::isFirstRun(s));
    // Each default passed to a getter differs from the expected value, so a key that was never
    // written fails the check.
    EXPECT_EQ(s.getInt("high_score", -1), 0);
    EXPECT_EQ(s.getInt("gold_num", -1), 10);
    for (const char* k : {"item1_num", "item2_num", "item3_num"}) EXPECT_EQ(s.getInt(k, -1), 0) << k;
    EXPECT_EQ(s.getInt("life_now", -1), 5);
    EXPECT_EQ(s.getInt("level_now", -1), 1);
    EXPECT_TRUE(s.getBool("music_on", false));
    EXPECT_TRUE(s.getBool("sound_on", false));
    EXPECT_FALSE(s.getBool("double_on", true));
    EXPECT_EQ(s.getDouble("time_last", 0), 1234.0);
    EXPECT_FALSE(s.getBool("issave", true));
    EXPECT_FALSE(s.getBool("is_patterns_guided", true));
    EXPECT_FALSE(s.getBool("is_tribble_guided", true));
    // 1000 is the code of an empty cell, so a first run holds a blank board.
    for (int n = 1; n <= 100; ++n) ASSERT_EQ(s.getInt(keys::cellKey(n), 0), 1000) << n;
    // The saved level's scalar keys stay absent until a save.
    EXPECT_EQ(s.values().count("score"), 0u);
    EXPECT_EQ(s.values().count("rune_0"), 0u);
    EXPECT_TRUE(s.flushedValues().empty()) << "the first-run values are not flushed";
}

TEST(StoredKeys, HighScoreRisesOnlyWhenBeatenAndIsFlushed) {
    eng::KeyValueStore s(freshStorePath("high_score_test.json"));
    // A score of 0 does not beat the 0 read for an absent key, so nothing is written.
    EXPECT_FALSE(keys::raiseHighScore(s, 0)) << "an absent high score reads 0";
    EXPECT_EQ(s.values().count("high_score"), 0u);
    EXPECT_TRUE(keys::raiseHighScore(s, 740));
    EXPECT_EQ(std::get<int64_t>(s.flushedValues().at("high_score")), 740);
    // An equal score is not a new record and returns false.
    EXPECT_FALSE(keys::raiseHighScore(s, 740));
    EXPECT_FALSE(keys::raiseHighScore(s, 300));
    EXPECT_EQ(s.getInt("high_score", 0), 740);
}

TEST(SavedCell, EncodingRoundTripsAndDamagedValuesGiveEmptyCells) {
    struct Case {
        int value;
        bool block;
        int colour, variant;
    };
    // A block is stored as colour * 10 + variant, so 41 is colour 4, variant 1. Variants other
    // than 0 and 1, colours above 4 and negative numbers decode to no block, as 1000 does.
    const Case cases[] = {
        {1000, false, 0, 0}, {0, true, 0, 0},    {1, true, 0, 1},    {41, true, 4, 1},
        {30, true, 3, 0},    {2, false, 0, 0},   {50, false, 0, 0},  {-10, false, 0, 0},
        {999, false, 0, 0},  {1001, false, 0, 0}, {19, false, 0, 0},
    };
    for (const auto& c : cases) {
        auto cell = saved::decodeCell(c.value);
        // An assertion rather than an expectation, since the lines below read the cell's contents.
        ASSERT_EQ(cell.has_value(), c.block) << c.value;
        if (!cell) continue;
        EXPECT_EQ(cell->colour, c.colour) << c.value;
        EXPECT_EQ(cell->variant, c.variant) << c.value;
        EXPECT_EQ(saved::encodeCell(cell), c.value);
    }
    EXPECT_EQ(saved::encodeCell(std::nullopt), 1000);
}

}  // namespace
