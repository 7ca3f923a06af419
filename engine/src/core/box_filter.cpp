#include "engine/box_filter.h"

#include <algorithm>
#include <cstring>

namespace eng {

// Positions are counted in units that make both grids whole: across, a
// source texel is dstW units wide and an output texel srcW; down, the same
// with the heights. A source texel (being no wider than an output one)
// falls into at most two output texels.
BoxShrink::BoxShrink(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
    : srcW_(std::max(srcWidth, 1)),
      srcH_(std::max(srcHeight, 1)),
      dstW_(std::clamp(dstWidth, 1, srcW_)),
      dstH_(std::clamp(dstHeight, 1, srcH_)) {
    colTarget_.resize(size_t(srcW_));
    colWeight_.resize(size_t(srcW_));
    for (int i = 0; i < srcW_; ++i) {
        const int64_t start = int64_t(i) * dstW_, end = start + dstW_;
        const int j = int(start / srcW_);
        const int64_t boundary = int64_t(j + 1) * srcW_;
        colTarget_[size_t(i)] = j;
        colWeight_[size_t(i)] = uint32_t(std::min(end, boundary) - start);
    }
    rowSums_.resize(size_t(dstW_) * 4);
    acc_[0].assign(size_t(dstW_) * 4, 0);
    acc_[1].assign(size_t(dstW_) * 4, 0);
    out_.resize(size_t(dstW_) * size_t(dstH_) * 4);
}

void BoxShrink::addRow(const uint8_t* row) {
    if (rowsIn_ >= srcH_) return;
    std::fill(rowSums_.begin(), rowSums_.end(), 0u);
    const uint32_t full = uint32_t(dstW_);
    for (int i = 0; i < srcW_; ++i) {
        const uint8_t* p = row + size_t(i) * 4;
        uint32_t word;
        std::memcpy(&word, p, 4);
        if (word == 0) continue;  // transparent: most of an atlas
        const size_t j = size_t(colTarget_[size_t(i)]) * 4;
        const uint32_t w = colWeight_[size_t(i)], rest = full - w;
        for (size_t c = 0; c < 4; ++c) rowSums_[j + c] += p[c] * w;
        if (rest)
            for (size_t c = 0; c < 4; ++c) rowSums_[j + 4 + c] += p[c] * rest;
    }
    const int r = rowsIn_++;
    const int64_t start = int64_t(r) * dstH_, end = start + dstH_;
    const int k = int(start / srcH_);
    const int64_t boundary = int64_t(k + 1) * srcH_;
    const uint64_t w = uint64_t(std::min(end, boundary) - start), rest = uint64_t(dstH_) - w;
    // Rows arrive in order, so the row they first fall into is the oldest one open.
    for (size_t n = 0; n < rowSums_.size(); ++n) acc_[0][n] += uint64_t(rowSums_[n]) * w;
    if (rest)
        for (size_t n = 0; n < rowSums_.size(); ++n) acc_[1][n] += uint64_t(rowSums_[n]) * rest;
    if (end >= boundary) emitRow(k);
}

void BoxShrink::emitRow(int y) {
    const uint64_t total = uint64_t(srcW_) * uint64_t(srcH_);
    uint8_t* dst = &out_[size_t(y) * size_t(dstW_) * 4];
    for (size_t n = 0; n < acc_[0].size(); ++n) dst[n] = uint8_t((acc_[0][n] + total / 2) / total);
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
