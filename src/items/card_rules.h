#pragma once
// The nine-card bonus as plain numbers: which card shows which amount for a
// pick, when each card is turned over, and the coin pile an amount shows.
#include <array>
#include <utility>

namespace cards {

inline constexpr int kCards = 9;
inline constexpr std::array<int, kCards> kAmounts{1, 2, 3, 4, 10, 50, 80, 100, 150};

// Entry j - 1 is the j-th reveal: card `positions[j - 1]` (1..9) shows
// `amounts[j - 1]`. The first reveal is the picked card with the prize.
struct Deal {
    std::array<int, kCards> positions{};
    std::array<int, kCards> amounts{};
    int prize() const { return amounts[0]; }
};

// The deal for a pick of card n (1..9). `draw(lo, hi)` is a uniform integer
// in [lo, hi]; it is called once for the prize, then ten times for the shuffle.
template <class Draw>
Deal deal(int n, Draw&& draw) {
    Deal d;
    for (int i = 0; i < kCards; ++i) d.positions[i] = i + 1;
    d.amounts = kAmounts;
    // The picked card goes first.
    std::swap(d.positions[0], d.positions[n - 1]);
    // Only the four small amounts can be won.
    const int k = draw(0, 3);
    std::swap(d.amounts[0], d.amounts[k]);
    // The rest are shuffled; entry 0 stays where it is.
    for (int i = 1; i <= 5; ++i) {
        std::swap(d.positions[i], d.positions[draw(1, 8)]);
        std::swap(d.amounts[i], d.amounts[draw(1, 8)]);
    }
    return d;
}

// Seconds from the pick to the j-th reveal: the prize at once, the others
// from 2.1 s on, a tenth of a second apart.
inline float revealDelay(int j) { return static_cast<float>((j - 1) * 0.1 + (j == 1 ? 0.0 : 2.0)); }

// The coin pile frame for an amount on a turned card.
inline const char* coinPile(int amount) {
    if (amount >= 80) return "UI/shop_gold_4.png";
    if (amount >= 10) return "UI/shop_gold_2.png";
    return "UI/shop_gold_1.png";
}

}  // namespace cards
