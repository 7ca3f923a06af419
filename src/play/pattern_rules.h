#pragma once
// The pattern flags a saved level keeps: those lit now and those a clear
// under way is about to light. A full set is spent at once on a
// triple-score period, which is not kept, so it is saved as no pattern.
#include <array>

namespace play {

inline constexpr int kPatternCount = 5;

// `pending` has bit c set for a colour c that a clear under way will light.
inline std::array<int, kPatternCount> settledPatterns(const int (&flags)[kPatternCount], int pending) {
    std::array<int, kPatternCount> out{};
    bool full = true;
    for (int c = 0; c < kPatternCount; ++c) {
        out[c] = (pending >> c & 1) ? 1 : flags[c];
        full = full && out[c] == 1;
    }
    if (full) out.fill(0);
    return out;
}

}  // namespace play
