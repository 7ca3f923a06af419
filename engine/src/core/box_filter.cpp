#include "engine/box_filter.h"

#include <algorithm>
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

}  // namespace

// Positions are counted in units that make both grids whole: across, a
// source texel is dstW units wide and an output texel srcW; down, the same
// with the heights. A source row (being no taller than an output one) falls
// into at most two output rows.
BoxShrink::BoxShrink(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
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
    rowSums_.resize(size_t(dstW_) * 2);
    acc_[0].assign(size_t(dstW_) * 4, 0);
    acc_[1].assign(size_t(dstW_) * 4, 0);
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
    bool empty = true;
    for (size_t i = 0, n = size_t(srcW_) * 4; i < n && empty; i += 8) {
        uint64_t v = 0;
        std::memcpy(&v, row + i, std::min<size_t>(8, n - i));
        empty = v == 0;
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

std::vector<uint8_t> BoxShrink::take() {
    if (!complete()) return {};
    return std::move(out_);
}

std::vector<uint8_t> boxShrink(const uint8_t* rgba, int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
    BoxShrink shrink(srcWidth, srcHeight, dstWidth, dstHeight);
    for (int y = 0; y < srcHeight; ++y) shrink.addRow(rgba + size_t(y) * size_t(srcWidth) * 4);
    return shrink.take();
}

}  // namespace eng
