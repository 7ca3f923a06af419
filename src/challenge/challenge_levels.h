#pragma once
// The sixteen challenge levels: goal, time limit, texts and counted colour.

namespace challenge_levels {

inline constexpr int kFirst = 1;
inline constexpr int kLast = 16;

enum class Goal { Score, Patterns, Colour };

struct Level {
    Goal goal;
    int value;               // score to reach, patterns to collect, or blocks of the colour
    int seconds;             // time limit
    const char* selectText;  // the level window's goal text
    const char* bannerText;  // the level banner's text in play
    int colour;              // counted colour (colour levels), else -1
    const char* picture;     // the counted colour's block picture, else null
};

// Level n (1..16); a number outside that range gets level 1's entry.
const Level& level(int n);

inline bool isPatternLevel(int n) { return level(n).goal == Goal::Patterns; }

}  // namespace challenge_levels
