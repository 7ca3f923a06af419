#pragma once
// Numbers of the board's animations: the entrance wave, the fall and the
// clear's per-block delays. Plain functions so the timings can be checked
// without running actions.
#include <array>

namespace board {

inline constexpr double kPi = 3.1415925;  // the value the wave and shock formulas use

inline constexpr std::array<double, 10> kEntranceBounce{0, 0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4};
inline constexpr std::array<double, 11> kFallTime{0.1, 0.15, 0.2, 0.23, 0.26, 0.28, 0.3, 0.32, 0.34, 0.35, 0.36};
inline constexpr std::array<double, 10> kLandingHeight{4, 7, 15, 40, 70, 70, 70, 70, 70, 70};
inline constexpr std::array<double, 10> kLandingFactor{3, 2, 1.5, 1, 0.5, 0, 0, 0, 0, 0};

// Entrance wave height of the block at (col, row) for the board's draw s 0..9.
double entranceHeight(int s, int col, int row);
// Integer bounce of that block: rows 1 and 2 do not bounce.
int entranceBounce(int row, double height);

struct Fall {
    int rows = 0;          // rows to fall; 0 = the block stays
    double fallTime = 0;   // duration of the drop
    double stepTime = 0;   // duration of each landing bounce step
    double bounce = 0;     // landing bounce height (before its jitter)
};
// `rowsFallen` is tag row - row field (+4 for a refilled block), `depth` the
// block's distance below the top of its column. Values beyond the tables are
// clamped to their last entry so a malformed board cannot index out of range.
Fall fallOf(int rowsFallen, int depth);

// Delay before the k-th block (from 1) of a cleared group of n vanishes.
double clearDelay(int k, int n);

// Horizontal shift of a group's anchor towards the middle of the board.
float anchorShift(int col);

}  // namespace board
