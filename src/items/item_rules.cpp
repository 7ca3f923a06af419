/*
 * Pure functions over plain numbers: the game asks affordable before it arms an item and calls pay
 * once the effect has run, and both look at stock first and gold second.
 */
#include "items/item_rules.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace items {

namespace {

constexpr int kPrices[kItemCount][4] = {
    {5, 8, 10, 15},   // hammer
    {5, 8, 10, 15},   // brush
    {10, 15, 20, 30}, // bomb
};

}  // namespace

int price(int item, int uses) { return kPrices[std::clamp(item, 1, kItemCount) - 1][std::clamp(uses, 0, 3)]; }

bool affordable(int stock, int gold, int price) { return stock >= 1 || gold >= price; }

Payment pay(int stock, int gold, int price) {
    if (stock >= 1) return {true, stock - 1, gold};
    return {false, stock, addClamped(gold, -price)};
}

std::array<int, 4> otherColours(int colour) {
    std::array<int, 4> out{};
    int i = 0;
    for (int c = 0; c < 5 && i < 4; ++c)
        if (c != colour) out[i++] = c;
    return out;
}

int countUp(int n) { return n == INT_MAX ? n : n + 1; }

int addClamped(int a, int b) {
    // The sum is formed in 64 bits before clamping, so INT_MAX plus 1 gives INT_MAX.
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT_MIN, INT_MAX));
}

}  // namespace items
