#pragma once
// A seedable generator with its own mapping onto ranges, so a seed gives the
// same draws on every platform and standard library.
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint64_t next64();
    // Uniform over [lo, hi] inclusive; lo > hi swaps them.
    int intInRange(int lo, int hi);
    // Uniform in [0, 1).
    double unit();
    float floatInRange(float lo, float hi);

private:
    uint64_t s_[4];
};

}  // namespace eng
