/*
 * Pins the arithmetic of buying and using items: the price by number of uses, payment from stock
 * or gold, the colours a brush offers, and sums that stop at the int limits. Each test walks a
 * small table of inputs, damaged stored values among them.
 */
#include "items/item_rules.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ItemPrices, RiseWithEachUseAndStopAtTheFourth) {
    struct Case { int item, uses, price; };
    // Use counts outside the ladder take its nearest end: 40 and INT_MAX cost the fourth price, -7
    // the first.
    for (auto c : {Case{1, 0, 5}, Case{1, 1, 8}, Case{1, 2, 10}, Case{1, 3, 15}, Case{1, 40, 15},
                   Case{2, 0, 5}, Case{2, 3, 15}, Case{3, 0, 10}, Case{3, 1, 15}, Case{3, 2, 20},
                   Case{3, 3, 30}, Case{3, INT_MAX, 30}, Case{3, -7, 10}})
        EXPECT_EQ(items::price(c.item, c.uses), c.price) << c.item << " after " << c.uses;
}

TEST(ItemPayment, StockFirstThenGold) {
    struct Case { int stock, gold, price; bool affordable, fromStock; int stockAfter, goldAfter; };
    // With 2 in stock the purchase works although 3 gold is below the price of 5, and the gold
    // stays untouched.
    for (auto c : {Case{2, 3, 5, true, true, 1, 3}, Case{1, 0, 10, true, true, 0, 0},
                   Case{0, 12, 10, true, false, 0, 2}, Case{0, 10, 10, true, false, 0, 0},
                   Case{0, 9, 10, false, false, 0, 9},
                   // A damaged negative stock holds nothing; it is not a unit to spend.
                   Case{-3, 4, 5, false, false, -3, 4}, Case{-3, 5, 5, true, false, -3, 0}}) {
        EXPECT_EQ(items::affordable(c.stock, c.gold, c.price), c.affordable) << c.stock << "/" << c.gold;
        // Payment is tried only for cases that can be afforded.
        if (!c.affordable) continue;
        const auto p = items::pay(c.stock, c.gold, c.price);
        EXPECT_EQ(p.fromStock, c.fromStock) << c.stock << "/" << c.gold;
        EXPECT_EQ(p.stock, c.stockAfter);
        EXPECT_EQ(p.gold, c.goldAfter);
    }
}

TEST(BrushOffer, TheFourOtherColoursInOrder) {
    using A = std::array<int, 4>;
    EXPECT_EQ(items::otherColours(0), (A{1, 2, 3, 4}));
    EXPECT_EQ(items::otherColours(1), (A{0, 2, 3, 4}));
    EXPECT_EQ(items::otherColours(2), (A{0, 1, 3, 4}));
    EXPECT_EQ(items::otherColours(4), (A{0, 1, 2, 3}));
}

TEST(ItemSums, StopAtTheIntRange) {
    EXPECT_EQ(items::countUp(2), 3);
    EXPECT_EQ(items::countUp(INT_MAX), INT_MAX);
    // A plain int sum would overflow here, which is undefined behaviour in C++.
    EXPECT_EQ(items::addClamped(INT_MAX - 1, 4), INT_MAX);
    EXPECT_EQ(items::addClamped(INT_MIN + 2, -10), INT_MIN);
    EXPECT_EQ(items::addClamped(12, -10), 2);
}

}  // namespace
