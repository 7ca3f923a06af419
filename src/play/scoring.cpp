/*
 * Computes points, targets, prices and explosion values from the arguments alone, keeping no state
 * between calls. Short of the int limits, the points of blocks 1 to n add up to those of their
 * group, so both formulas must change together: 5 + 15 + 25 = 45 = 5 * 3 * 3. Points and targets
 * are widened before the arithmetic and clamped on the way back to int.
 */
#include "play/scoring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "board/motion.h"

namespace play {
namespace {

// Colour-collection levels score one point per block of their goal colour.
bool collectsColour(int challengeLevel) { return challengeLevel >= 12 && challengeLevel <= 16; }

int clampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int tripled(int64_t v, bool triple) { return clampToInt(triple ? v * 3 : v); }

}  // namespace

int blockPoints(int k, int colour, const ScoreRules& rules) {
    int64_t p;
    if (collectsColour(rules.challengeLevel))
        p = colour == rules.challengeLevel - 12 ? 1 : 0;
    else
        p = 10 * int64_t{k} - 5;
    return tripled(p, rules.triple);
}

// The collection rule is tested before `n == 0`, so those levels give 0 instead of the gift;
// elsewhere `triple` applies to the gift too.
int groupPoints(int n, int colour, const ScoreRules& rules, int target, int previousTarget) {
    int64_t p;
    if (collectsColour(rules.challengeLevel))
        p = colour == rules.challengeLevel - 12 ? n : 0;
    else if (n == 0)
        p = reviveGift(target, previousTarget);
    else
        p = 5 * int64_t{n} * n;
    return tripled(p, rules.triple);
}

int reviveGift(int target, int previousTarget) {
    // In double, a difference of two ints is exact and the product fits; the
    // truncation is then clamped instead of overflowing.
    const double gift = std::trunc((static_cast<double>(target) - previousTarget) * 0.3);
    return clampToInt(static_cast<int64_t>(gift));
}

int revivePrice(int used) {
    static constexpr int kPrices[] = {5, 8, 10, 15, 20};
    return kPrices[std::clamp(used, 0, 4)];
}

// From level 2 on, each step is 20 larger than the last: 2500, 4500, 6520, 8560.
int levelTarget(int level) {
    if (level <= 1) return 900;
    if (level == 2) return 2500;
    const int64_t l = std::min<int64_t>(level, 1'000'000);  // beyond this it is clamped anyway
    return clampToInt(2000 * (l - 2) + 2500 + 10 * (l - 2) * (l - 3));
}

// Falls from 2000 with no blocks left to 380 with nine, then drops to 0.
int levelEndBonus(int m) { return m >= 0 && m <= 9 ? 2000 - 20 * m * m : 0; }

BoomTier boomTier(int n) {
    if (n >= 10) return {300, 1.2f, true};
    if (n >= 8) return {200, 0.6f, false};
    return {100, 0.45f, false};
}

// Each cell of distance turns the cosine by 15 degrees; a push whose sign flips becomes 0, without
// jitter. With amplitude 100, rho 0 and a block two rows and one column past the centre, y is 100
// * cos(15°) * 0.7, about 67.6, and x is -100 * cos(30°) * 0.9, about -77.9.
ShockPush shockPush(int row, int col, int row0, int col0, float amplitude, int rho) {
    auto factor = [](int d) { return kPushFactor[std::clamp(d, 0, 9)]; };
    ShockPush s;
    double vy = 0;
    int dRow = 0;
    if (row > row0) {
        vy = amplitude * std::cos((col - col0) * board::kPi / 12) * factor(row - row0);
        vy = vy < 0 ? 0 : vy + rho;
        dRow = row - row0;
    }
    double vx;
    if (col > col0) {
        vx = -amplitude * std::cos((row - row0) * board::kPi / 12) * factor(col - col0);
        vx = vx > 0 ? 0 : vx - rho;
    } else {
        vx = amplitude * std::cos((row - row0) * board::kPi / 12) * factor(col0 - col);
        vx = vx < 0 ? 0 : vx + rho;
    }
    const int dCol = std::abs(col - col0);
    s.push = {static_cast<float>(vx), static_cast<float>(vy)};
    // The smaller distance sets the delay, the larger the swell. `dRow` stays 0 unless `row >
    // row0`, so the other blocks start at once.
    s.delay = std::min(dRow, dCol) * 0.03;
    s.swell = static_cast<float>(kSwell[std::clamp(std::max(dRow, dCol), 0, 9)]);
    return s;
}

}  // namespace play
