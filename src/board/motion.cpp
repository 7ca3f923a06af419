/*
 * Works out timings, heights and shifts for the board's animations from block positions and counts
 * alone. No state is kept, so calls may come in any order.
 */
#include "board/motion.h"

#include <algorithm>
#include <cmath>

namespace board {

double entranceHeight(int s, int col, int row) {
    return 30.0 * row * std::sin(3 * kPi * (s + row) / 20.0 + 3 * kPi * (col - 1) / 20.0) + 5 * std::pow(1.5, row);
}

int entranceBounce(int row, double height) {
    const int i = std::clamp(row - 1, 0, static_cast<int>(kEntranceBounce.size()) - 1);
    return static_cast<int>(kEntranceBounce[i] * height);
}

// For 3 rows at depth 1, the drop takes 0.23 * 1.1 = 0.253 and the bounce is 15 * 2 = 30.
Fall fallOf(int rowsFallen, int depth) {
    Fall f;
    if (rowsFallen <= 0) return f;
    f.rows = rowsFallen;
    const int ti = std::min(rowsFallen, static_cast<int>(kFallTime.size()) - 1);
    const int hi = std::min(rowsFallen - 1, static_cast<int>(kLandingHeight.size()) - 1);
    const int di = std::clamp(depth, 0, static_cast<int>(kLandingFactor.size()) - 1);
    f.fallTime = kFallTime[ti] * 1.1;
    f.stepTime = kFallTime[ti] * 0.35 * 1.1;
    f.bounce = kLandingHeight[hi] * kLandingFactor[di];
    return f;
}

// k counts from 1, so the first block of a big group goes at once.
double clearDelay(int k, int n) { return n > 4 ? 0.1 * std::pow(k - 1, 0.7) : 0.0; }

float anchorShift(int col) {
    switch (col) {
        case 1: return -227;
        case 2: return -87;
        case 9: return 87;
        case 10: return 227;
        default: return 0;
    }
}

}  // namespace board
