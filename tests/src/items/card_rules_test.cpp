/*
 * Covers the card bonus: how a deal orders the nine cards and their amounts, which prize the
 * picked card wins, and the timing and coin picture of the reveal. The deal takes its random
 * numbers from a function passed in, so the tests use either a seeded generator, which gives the
 * same run each time, or a scripted one.
 */
#include "items/card_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/random.h"

namespace {

TEST(CardDeal, ThePickedCardGoesFirstAndEveryCardShowsOneAmount) {
    eng::Random rng(11);
    auto draw = [&](int lo, int hi) { return rng.intInRange(lo, hi); };
    for (int n = 1; n <= cards::kCards; ++n) {
        const auto d = cards::deal(n, draw);
        EXPECT_EQ(d.positions[0], n);
        // Sorting works on a copy; equality with 1 to 9 then proves that no card is lost or
        // doubled.
        auto positions = d.positions;
        std::sort(positions.begin(), positions.end());
        EXPECT_EQ(positions, (std::array<int, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << n;
        auto amounts = d.amounts;
        std::sort(amounts.begin(), amounts.end());
        EXPECT_EQ(amounts, cards::kAmounts) << n;
    }
}

TEST(CardDeal, ThePrizeIsOneToFourGoldEachAQuarterOfTheTime) {
    eng::Random rng(2024);
    auto draw = [&](int lo, int hi) { return rng.intInRange(lo, hi); };
    constexpr int kPicks = 400;
    std::map<int, int> won;
    for (int i = 0; i < kPicks; ++i) ++won[cards::deal(rng.intInRange(1, 9), draw).prize()];
    // This check comes first because won[prize] below would insert a missing prize with a count of
    // 0.
    ASSERT_EQ(won.size(), 4u) << "only 1, 2, 3 and 4 are ever won";
    for (int prize = 1; prize <= 4; ++prize) {
        // A quarter is 100; four standard deviations are about 35.
        EXPECT_GT(won[prize], 65) << prize;
        EXPECT_LT(won[prize], 135) << prize;
    }
}

TEST(CardDeal, PickingCardOneKeepsItFirst) {
    // Draws that never move anything: prize index 0, every shuffle swap the
    // entry with itself where it can.
    int calls = 0;
    auto draw = [&](int lo, int) {
        ++calls;
        return lo == 0 ? 0 : 1;
    };
    const auto d = cards::deal(1, draw);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(d.positions[0], 1);
    EXPECT_EQ(d.prize(), 1);
}

TEST(CardReveal, TimingsAndCoinPiles) {
    EXPECT_FLOAT_EQ(cards::revealDelay(1), 0.0f);
    EXPECT_FLOAT_EQ(cards::revealDelay(2), 2.1f);
    // The picked card turns at once, the second after 2.1 s and each later one 0.1 s after that:
    // 2.1 + 7 * 0.1 = 2.8 for the ninth.
    EXPECT_FLOAT_EQ(cards::revealDelay(9), 2.8f);
    struct Case { int amount; const char* pile; };
    for (auto c : {Case{1, "UI/shop_gold_1.png"}, Case{4, "UI/shop_gold_1.png"}, Case{10, "UI/shop_gold_2.png"},
                   Case{50, "UI/shop_gold_2.png"}, Case{80, "UI/shop_gold_4.png"}, Case{150, "UI/shop_gold_4.png"}})
        EXPECT_STREQ(cards::coinPile(c.amount), c.pile) << c.amount;
}

}  // namespace
