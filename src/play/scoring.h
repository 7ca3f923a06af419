#pragma once
// Score rules of a run: per-block and per-group points, level targets, the
// level-end bonus, revive gift and price, and the explosion tiers.
#include <array>

#include "engine/geometry.h"

namespace play {

// The rules that change what a clear is worth.
struct ScoreRules {
    int challengeLevel = 0;  // 0 in a normal run
    bool triple = false;
};

// Points of the k-th block (from 1) of a group of `colour`.
int blockPoints(int k, int colour, const ScoreRules& rules);
// Points of a group of n blocks (n = 0: the revive gift from the two targets).
int groupPoints(int n, int colour, const ScoreRules& rules, int target, int previousTarget);
// (target - previous target) * 0.3, truncated; defined for any pair of ints.
int reviveGift(int target, int previousTarget);
// Gold price of the next revive after `used` revives.
int revivePrice(int used);
// Score to reach in level L (L >= 1); clamped to the int range for huge L.
int levelTarget(int level);
// Bonus for m blocks left when no move remains.
int levelEndBonus(int m);

// Explosion tier of a group of n >= 5.
struct BoomTier {
    float amplitude;
    float burstScale;
    bool fixedWord;  // "zi_diao" with its three sounds; else a random word
};
BoomTier boomTier(int n);

inline constexpr std::array<double, 10> kPushFactor{1.2, 0.9, 0.7, 0.5, 0.2, 0.15, 0.1, 0.05, 0, 0};
inline constexpr std::array<double, 10> kSwell{1.0, 0.4, 0.2, 0.1, 0.05, 0.01, 0, 0, 0, 0};

// One block's part of the shock wave.
struct ShockPush {
    eng::Vec2 push;   // S: moved out by S, then back
    double delay = 0;
    float swell = 0;  // added to the block's normal scale
};
// Block at (row, col), centre at (row0, col0), amplitude A, jitter rho 0..10.
ShockPush shockPush(int row, int col, int row0, int col0, float amplitude, int rho);

}  // namespace play
