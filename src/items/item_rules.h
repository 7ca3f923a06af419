#pragma once
// The item economy as plain numbers: the price of each use, what arming
// needs, what one use takes from stock or gold, and the brush's colour offer.
#include <array>

namespace items {

inline constexpr int kHammer = 1;
inline constexpr int kBrush = 2;
inline constexpr int kBomb = 3;
inline constexpr int kItemCount = 3;

// Gold price of item 1..3 after `uses` uses in the run; stock uses count
// too. Three uses or more pay the top price; a damaged negative count the
// first.
int price(int item, int uses);

// An item can be armed with a unit in stock, or else with gold for its price.
// A stock below zero (a damaged store) holds nothing.
bool affordable(int stock, int gold, int price);

// The stock and gold one use leaves, and whether it took a unit of stock.
struct Payment {
    bool fromStock = false;
    int stock = 0;
    int gold = 0;
};
Payment pay(int stock, int gold, int price);

// The four colours other than `colour` (0..4), in increasing order.
std::array<int, 4> otherColours(int colour);

// Counters and gold sums that stop at the int range instead of wrapping.
int countUp(int n);
int addClamped(int a, int b);

}  // namespace items
