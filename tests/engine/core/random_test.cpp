#include "engine/random.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using eng::Random;

// These draws are the reproducibility contract: a seed must deal the same
// board on every platform. They were computed once by an independent
// reference of xoshiro256** / splitmix64 / multiply-shift mapping.
TEST(Random, FixedSeedGivesPinnedSequence) {
    Random r(20261223);
    const std::vector<uint64_t> raw = {0xdb5e6ec9e632c7c1ull, 0x1018fdeaa6b3886eull, 0x989f69e7687b9c45ull,
                                       0xbea57539d4af49c7ull};
    for (uint64_t expected : raw) EXPECT_EQ(r.next64(), expected);

    r.reseed(20261223);
    const std::vector<int> dice = {6, 1, 4, 5, 2, 4, 6, 4, 1, 4, 2, 2};
    for (int expected : dice) EXPECT_EQ(r.intInRange(1, 6), expected);
    const std::vector<int> full = {-1583013220, -2005322813, -586141754};
    for (int expected : full) EXPECT_EQ(r.intInRange(INT_MIN, INT_MAX), expected);
    const std::vector<double> units = {0.2826593151892255, 0.2653717070629228, 0.8454017812296675};
    for (double expected : units) EXPECT_EQ(r.unit(), expected);
}

TEST(Random, SameSeedAgreesAndReseedRestarts) {
    Random a(7), b(7), c(8);
    std::vector<uint64_t> first;
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const uint64_t v = a.next64();
        first.push_back(v);
        EXPECT_EQ(v, b.next64());
        differs = differs || v != c.next64();
    }
    EXPECT_TRUE(differs) << "seeds 7 and 8 gave the same stream";
    a.reseed(7);
    for (uint64_t v : first) EXPECT_EQ(a.next64(), v);
}

TEST(Random, ZeroSeedStillProducesVariedOutput) {
    // An all-zero xoshiro state would emit zeros forever.
    Random r(0);
    uint64_t ored = 0;
    for (int i = 0; i < 8; ++i) ored |= r.next64();
    EXPECT_NE(ored, 0u);
}

struct RangeCase {
    int lo, hi;      // as passed
    int min, max;    // the inclusive range expected
    bool hitsEvery;  // small enough that every value must show up
};

TEST(Random, IntInRangeStaysInsideAndHitsBothEnds) {
    const RangeCase cases[] = {
        {0, 0, 0, 0, true},
        {5, 5, 5, 5, true},
        {0, 1, 0, 1, true},
        {-3, 3, -3, 3, true},
        {3, -3, -3, 3, true},  // reversed bounds swap
        {1, 6, 1, 6, true},
        {INT_MAX - 2, INT_MAX, INT_MAX - 2, INT_MAX, true},
        {INT_MIN, INT_MIN + 2, INT_MIN, INT_MIN + 2, true},
        {INT_MAX, INT_MIN, INT_MIN, INT_MAX, false},
    };
    Random r(99);
    for (const RangeCase& c : cases) {
        std::map<int, int> seen;
        bool negative = false, positive = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = r.intInRange(c.lo, c.hi);
            ASSERT_GE(v, c.min) << c.lo << ".." << c.hi;
            ASSERT_LE(v, c.max) << c.lo << ".." << c.hi;
            ++seen[v];
            negative = negative || v < 0;
            positive = positive || v > 0;
        }
        if (c.hitsEvery) {
            EXPECT_EQ(static_cast<int64_t>(seen.size()), static_cast<int64_t>(c.max) - c.min + 1)
                << c.lo << ".." << c.hi;
        } else {
            // Full int range: both halves must be reached.
            EXPECT_TRUE(negative && positive);
        }
    }
}

TEST(Random, IntInRangeIsRoughlyUniform) {
    // Chi-square over several spans, including ones that are not powers of
    // two; the critical value at p = 0.0001 is about 33.7 for 9 degrees of
    // freedom and 18.5 for 4, so these bounds fail only on real bias.
    struct Span {
        int lo, hi;
        double bound;
    };
    const Span spans[] = {{0, 9, 40.0}, {-2, 2, 25.0}, {1, 6, 30.0}};
    Random r(12345);
    for (const Span& s : spans) {
        const int buckets = s.hi - s.lo + 1;
        const int draws = 60000;
        std::vector<int> count(static_cast<size_t>(buckets), 0);
        for (int i = 0; i < draws; ++i) ++count[static_cast<size_t>(r.intInRange(s.lo, s.hi) - s.lo)];
        const double expected = static_cast<double>(draws) / buckets;
        double chi = 0;
        for (int c : count) chi += (c - expected) * (c - expected) / expected;
        EXPECT_LT(chi, s.bound) << s.lo << ".." << s.hi;
    }
}

TEST(Random, UnitAndFloatRangeStayHalfOpen) {
    Random r(3);
    double sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double u = r.unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        sum += u;
        const float f = r.floatInRange(-2.5f, 4.0f);
        ASSERT_GE(f, -2.5f);
        ASSERT_LT(f, 4.0f);
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
    EXPECT_EQ(r.floatInRange(1.5f, 1.5f), 1.5f);
}

}  // namespace

#include <chrono>
#include <cmath>
#include <ctime>
#include <numbers>

#include "engine/clock.h"

namespace {

TEST(Clock, SystemClockCountsMicrosecondsSince1970) {
    eng::SystemClock clock;
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t micros = clock.nowMicros();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    // Catches a wrong unit or epoch, which would be off by orders of magnitude.
    // The margin is wide because a virtual machine's wall clock can step while
    // the three readings are taken.
    EXPECT_GE(micros, (before - 60) * 1000000);
    EXPECT_LE(micros, (after + 60) * 1000000);
    EXPECT_NEAR(clock.nowSeconds(), static_cast<double>(micros) / 1e6, 2.0);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    eng::ManualClock clock(1'700'000'000'000'000);
    EXPECT_EQ(clock.nowMicros(), 1'700'000'000'000'000);
    clock.advanceMicros(1'500'000);
    EXPECT_EQ(clock.nowMicros(), 1'700'000'001'500'000);
    EXPECT_DOUBLE_EQ(clock.nowSeconds(), 1'700'000'001.5);
    clock.setMicros(0);
    EXPECT_EQ(clock.nowSeconds(), 0.0);
}

TEST(Maths, SineAndPowerHelpers) {
    EXPECT_FLOAT_EQ(eng::sine(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(eng::sine(static_cast<float>(std::numbers::pi / 2)), 1.0f);
    EXPECT_NEAR(eng::sine(static_cast<float>(-std::numbers::pi / 6)), -0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(eng::power(2.0f, 10.0f), 1024.0f);
    EXPECT_FLOAT_EQ(eng::power(0.5f, 3.0f), 0.125f);
    EXPECT_FLOAT_EQ(eng::power(9.0f, 0.5f), 3.0f);
}

}  // namespace
