#pragma once
// Shrinks premultiplied RGBA8 pictures by averaging the area each smaller
// texel covers (a box filter), fed one row at a time so that a decoder can
// hand over rows as it makes them and the full-size picture never has to
// exist at once.
//
// Output texel (x, y) of a W x H -> w x h shrink covers the source area
// [x W/w, (x+1) W/w) x [y H/h, (y+1) H/h); source texels that it covers in
// part count by the part they cover. Each channel is the exact rounded mean,
// so a premultiplied colour never exceeds its alpha and a flat area stays
// flat. Sizes need not divide.
#include <cstdint>
#include <vector>

namespace eng {

class BoxShrink {
public:
    // Which vector instructions to sum with: the widest the CPU has, or
    // plain ones (to compare the two). Both give the same bytes.
    enum class Vectors { Widest, Plain };
    // Both output sides are at least 1 and at most the source's.
    BoxShrink(int srcWidth, int srcHeight, int dstWidth, int dstHeight, Vectors vectors = Vectors::Widest);
    // The next source row (srcWidth texels), top first.
    void addRow(const uint8_t* row);
    // Whether every source row has been added.
    bool complete() const { return rowsIn_ == srcH_; }
    // The shrunk picture, row 0 at the top; empty unless complete().
    std::vector<uint8_t> take();
    int width() const { return dstW_; }
    int height() const { return dstH_; }

    // Per output column: the source columns it covers, first to last, and
    // how much of the first and the last (in 1/dstW of a source texel; the
    // ones between count whole).
    struct Span {
        int first, last;
        uint32_t firstWeight, lastWeight;
    };

private:
    void emitRow(int y);
    // Pictures whose sums fit 32 bits (all below 4096 x 4096) take these:
    // one texel's four channels in the lanes of one vector.
    void addRowNarrow(const uint8_t* row, uint32_t weight, uint32_t rest);
    void emitRowNarrow(int y);
    bool narrow_ = false;
    bool avx2_ = false;
    std::vector<uint32_t> rowSums32_;   // per output texel R, G, B, A
    std::vector<uint32_t> acc32_[2];
    int srcW_, srcH_, dstW_, dstH_;
    int rowsIn_ = 0;
    std::vector<Span> spans_;
    // One source row shrunk across: per output texel red and blue, then
    // green and alpha, each pair in the two 32-bit halves of a word.
    std::vector<uint64_t> rowSums_;
    std::vector<uint64_t> acc_[2];  // the oldest output row still open, and the next (R, G, B, A)
    std::vector<uint8_t> out_;
};

// The whole picture at once.
std::vector<uint8_t> boxShrink(const uint8_t* rgba, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                               BoxShrink::Vectors vectors = BoxShrink::Vectors::Widest);

}  // namespace eng
