#include "engine/box_filter.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace eng {

namespace {

// A texel's channels two to a word, 32 bits apart: (red, blue) and (green,
// alpha). Sums of up to 2^32 / 255 texels' worth stay in their lane.
inline uint64_t redBlue(uint32_t v) { return (v & 0xFFu) | uint64_t((v >> 16) & 0xFFu) << 32; }
inline uint64_t greenAlpha(uint32_t v) { return ((v >> 8) & 0xFFu) | uint64_t(v >> 24) << 32; }

inline uint32_t texelAt(const uint8_t* row, int i) {
    uint32_t v;
    std::memcpy(&v, row + size_t(i) * 4, 4);
    return v;
}

// The four channels of a texel (or their sums) in 32-bit lanes.
typedef uint32_t Lanes __attribute__((vector_size(16)));
typedef uint8_t LaneBytes __attribute__((vector_size(16)));

// Each byte of the texel widened to its lane by interleaving with zeros,
// which compiles to unpack instructions (a conversion would go byte by byte).
inline Lanes lanesAt(const uint8_t* row, int i) {
    uint32_t v;
    std::memcpy(&v, row + size_t(i) * 4, 4);
    const Lanes word = {v, 0, 0, 0};
    const LaneBytes b = __builtin_bit_cast(LaneBytes, word), z = {};
    return __builtin_bit_cast(Lanes, __builtin_shufflevector(b, z, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16, 16, 3, 16,
                                                             16, 16));
}
inline Lanes load(const uint32_t* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(uint32_t* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

bool rowIsEmpty(const uint8_t* row, int width) {
    for (size_t i = 0, n = size_t(width) * 4; i < n; i += 8) {
        uint64_t v = 0;
        std::memcpy(&v, row + i, std::min<size_t>(8, n - i));
        if (v != 0) return false;
    }
    return true;
}

}  // namespace

// Positions are counted in units that make both grids whole: across, a
// source texel is dstW units wide and an output texel srcW; down, the same
// with the heights. A source row (being no taller than an output one) falls
// into at most two output rows.
BoxShrink::BoxShrink(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Vectors vectors)
    : srcW_(std::max(srcWidth, 1)),
      srcH_(std::max(srcHeight, 1)),
      dstW_(std::clamp(dstWidth, 1, srcW_)),
      dstH_(std::clamp(dstHeight, 1, srcH_)) {
    spans_.resize(size_t(dstW_));
    for (int j = 0; j < dstW_; ++j) {
        const int64_t start = int64_t(j) * srcW_, end = start + srcW_;
        Span& s = spans_[size_t(j)];
        s.first = int(start / dstW_);
        s.last = int((end - 1) / dstW_);
        if (s.first == s.last) {
            s.firstWeight = uint32_t(srcW_);
            s.lastWeight = 0;
        } else {
            s.firstWeight = uint32_t(int64_t(s.first + 1) * dstW_ - start);
            s.lastWeight = uint32_t(end - int64_t(s.last) * dstW_);
        }
    }
    // An output channel's sum is at most 255 x srcW x srcH.
    narrow_ = uint64_t(srcW_) * uint64_t(srcH_) * 255u <= UINT32_MAX;
#if defined(__x86_64__) || defined(__i386__)
    avx2_ = vectors == Vectors::Widest && __builtin_cpu_supports("avx2");
#else
    (void)vectors;
#endif
    if (narrow_) {
        rowSums32_.resize(size_t(dstW_) * 4);
        acc32_[0].assign(size_t(dstW_) * 4, 0);
        acc32_[1].assign(size_t(dstW_) * 4, 0);
    } else {
        rowSums_.resize(size_t(dstW_) * 2);
        acc_[0].assign(size_t(dstW_) * 4, 0);
        acc_[1].assign(size_t(dstW_) * 4, 0);
    }
    out_.resize(size_t(dstW_) * size_t(dstH_) * 4);
}

void BoxShrink::addRow(const uint8_t* row) {
    if (rowsIn_ >= srcH_) return;
    const int r = rowsIn_++;
    const int64_t start = int64_t(r) * dstH_, end = start + dstH_;
    const int k = int(start / srcH_);
    const int64_t boundary = int64_t(k + 1) * srcH_;
    const uint64_t w = uint64_t(std::min(end, boundary) - start), rest = uint64_t(dstH_) - w;

    // A transparent row adds nothing (whole rows of an atlas often are).
    const bool empty = rowIsEmpty(row, srcW_);
    if (narrow_) {
        if (!empty) addRowNarrow(row, uint32_t(w), uint32_t(rest));
        if (end >= boundary) emitRowNarrow(k);
        return;
    }
    if (!empty) {
        const uint64_t whole = uint64_t(dstW_);
        for (size_t j = 0; j < spans_.size(); ++j) {
            const Span& s = spans_[j];
            const uint32_t a = texelAt(row, s.first);
            uint64_t rb = redBlue(a) * s.firstWeight, ga = greenAlpha(a) * s.firstWeight;
            if (s.last != s.first) {
                uint64_t midRb = 0, midGa = 0;
                for (int i = s.first + 1; i < s.last; ++i) {
                    const uint32_t v = texelAt(row, i);
                    midRb += redBlue(v);
                    midGa += greenAlpha(v);
                }
                const uint32_t b = texelAt(row, s.last);
                rb += midRb * whole + redBlue(b) * s.lastWeight;
                ga += midGa * whole + greenAlpha(b) * s.lastWeight;
            }
            rowSums_[j * 2] = rb;
            rowSums_[j * 2 + 1] = ga;
        }
        // Rows arrive in order, so the row they first fall into is the oldest one open.
        auto add = [&](std::vector<uint64_t>& acc, uint64_t weight) {
            for (size_t j = 0; j < spans_.size(); ++j) {
                const uint64_t rb = rowSums_[j * 2], ga = rowSums_[j * 2 + 1];
                if ((rb | ga) == 0) continue;
                uint64_t* o = &acc[j * 4];
                o[0] += (rb & 0xFFFFFFFFu) * weight;
                o[1] += (ga & 0xFFFFFFFFu) * weight;
                o[2] += (rb >> 32) * weight;
                o[3] += (ga >> 32) * weight;
            }
        };
        add(acc_[0], w);
        if (rest) add(acc_[1], rest);
    }
    if (end >= boundary) emitRow(k);
}

void BoxShrink::emitRow(int y) {
    // The rounded mean (sum + total / 2) / total, by a multiplication: sums
    // are whole numbers below 2^37 and the total at most 2^28, so the
    // quotient's fraction is a multiple of 1 / total, never within 2^-29 of
    // the next whole number, and an allowance of 10^-9 absorbs the product's
    // rounding without reaching it.
    const uint64_t total = uint64_t(srcW_) * uint64_t(srcH_);
    const double inverse = 1.0 / double(total);
    uint8_t* dst = &out_[size_t(y) * size_t(dstW_) * 4];
    for (size_t n = 0; n < acc_[0].size(); ++n)
        dst[n] = uint8_t(double(acc_[0][n] + total / 2) * inverse + 1e-9);
    std::swap(acc_[0], acc_[1]);
    std::fill(acc_[1].begin(), acc_[1].end(), 0u);
}

namespace {

// The same sums as addRow, four channels at a time: across into `sums`,
// then down into the open output rows.
inline __attribute__((always_inline)) void sumRowLanes(const uint8_t* row, const BoxShrink::Span* spans, size_t n,
                                                       uint32_t whole, uint32_t* sums, uint32_t* now, uint32_t* next,
                                                       uint32_t weight, uint32_t rest) {
    for (size_t j = 0; j < n; ++j) {
        const BoxShrink::Span& s = spans[j];
        Lanes sum = lanesAt(row, s.first) * s.firstWeight;
        if (s.last != s.first) {
            Lanes mid = {0, 0, 0, 0};
            for (int i = s.first + 1; i < s.last; ++i) mid += lanesAt(row, i);
            sum += mid * whole + lanesAt(row, s.last) * s.lastWeight;
        }
        store(sums + j * 4, sum);
    }
    for (size_t k = 0; k < n * 4; k += 4) store(now + k, load(now + k) + load(sums + k) * weight);
    if (rest == 0) return;
    for (size_t k = 0; k < n * 4; k += 4) store(next + k, load(next + k) + load(sums + k) * rest);
}

void sumRowPlain(const uint8_t* row, const BoxShrink::Span* spans, size_t n, uint32_t whole, uint32_t* sums,
                 uint32_t* now, uint32_t* next, uint32_t weight, uint32_t rest) {
    sumRowLanes(row, spans, n, whole, sums, now, next, weight, rest);
}

#if defined(__x86_64__) || defined(__i386__)
// Where the CPU has it, AVX2 widens each byte to a lane and multiplies
// 32-bit lanes in one instruction each (plain SSE2 takes several).
__attribute__((target("avx2"))) void sumRowAvx2(const uint8_t* row, const BoxShrink::Span* spans, size_t n,
                                                uint32_t whole, uint32_t* sums, uint32_t* now, uint32_t* next,
                                                uint32_t weight, uint32_t rest) {
    sumRowLanes(row, spans, n, whole, sums, now, next, weight, rest);
}
#endif

}  // namespace

void BoxShrink::addRowNarrow(const uint8_t* row, uint32_t weight, uint32_t rest) {
#if defined(__x86_64__) || defined(__i386__)
    auto sum = avx2_ ? sumRowAvx2 : sumRowPlain;
#else
    auto sum = sumRowPlain;
#endif
    sum(row, spans_.data(), spans_.size(), uint32_t(dstW_), rowSums32_.data(), acc32_[0].data(), acc32_[1].data(),
        weight, rest);
}

void BoxShrink::emitRowNarrow(int y) {
    // The rounded mean (sum + total / 2) / total as a multiplication by
    // m = 2^57 / total rounded up: the sum and half the total stay below
    // 2^33 and the total is at most 2^24, so the product's excess,
    // (sum + total / 2) (m total - 2^57) / 2^57, stays below 1 / total and
    // never reaches the next whole number.
    __extension__ typedef unsigned __int128 Wide;
    const uint64_t total = uint64_t(srcW_) * uint64_t(srcH_), half = total / 2;
    const uint64_t m = ((uint64_t(1) << 57) + total - 1) / total;
    uint8_t* dst = &out_[size_t(y) * size_t(dstW_) * 4];
    const uint32_t* acc = acc32_[0].data();
    const size_t count = acc32_[0].size();  // a local: the byte stores could alias the vector's own
    for (size_t n = 0; n < count; ++n) dst[n] = uint8_t((Wide(acc[n] + half) * m) >> 57);
    std::swap(acc32_[0], acc32_[1]);
    std::fill(acc32_[1].begin(), acc32_[1].end(), 0u);
}

std::vector<uint8_t> BoxShrink::take() {
    if (!complete()) return {};
    return std::move(out_);
}

std::vector<uint8_t> boxShrink(const uint8_t* rgba, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                               BoxShrink::Vectors vectors) {
    BoxShrink shrink(srcWidth, srcHeight, dstWidth, dstHeight, vectors);
    for (int y = 0; y < srcHeight; ++y) shrink.addRow(rgba + size_t(y) * size_t(srcWidth) * 4);
    return shrink.take();
}

}  // namespace eng
