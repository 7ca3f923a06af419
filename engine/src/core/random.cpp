// xoshiro256** seeded through splitmix64, with range mappings written out here
// so that a seed reproduces the same draws on every standard library.
#include "engine/random.h"

namespace eng {

namespace {

uint64_t splitmix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

__extension__ typedef unsigned __int128 Wide;  // g++ and clang both have it

}  // namespace

void Random::reseed(uint64_t seed) {
    // splitmix64 never yields four zero words, so the state is always valid.
    uint64_t sm = seed;
    for (uint64_t& word : s_) word = splitmix64(sm);
}

uint64_t Random::next64() {
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

int Random::intInRange(int lo, int hi) {
    if (lo > hi) {
        const int t = lo;
        lo = hi;
        hi = t;
    }
    // Span fits in 33 bits at most; computed in 64 bits so INT_MIN..INT_MAX is fine.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    // Lemire's multiply-shift with rejection: take the high 64 bits of
    // x * span, rejecting the few low products that would bias the result.
    Wide m = static_cast<Wide>(next64()) * span;
    uint64_t low = static_cast<uint64_t>(m);
    if (low < span) {
        const uint64_t threshold = (0 - span) % span;  // 2^64 mod span
        while (low < threshold) {
            m = static_cast<Wide>(next64()) * span;
            low = static_cast<uint64_t>(m);
        }
    }
    const uint64_t offset = static_cast<uint64_t>(m >> 64);
    return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(offset));
}

double Random::unit() {
    // Top 53 bits fill a double's mantissa exactly: multiples of 2^-53 in [0, 1).
    return static_cast<double>(next64() >> 11) * 0x1.0p-53;
}

float Random::floatInRange(float lo, float hi) {
    const double v = static_cast<double>(lo) + (static_cast<double>(hi) - lo) * unit();
    const float f = static_cast<float>(v);
    // Rounding to float can land on hi; keep the range half-open.
    if (lo < hi && f >= hi) return lo;
    return f;
}

}  // namespace eng
