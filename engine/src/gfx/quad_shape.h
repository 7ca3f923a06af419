#pragma once
// The shapes the software renderer fills, in exact integer arithmetic.
//
// Corners snap to 1/256 of a pixel. A pixel is drawn when its centre is
// inside every edge of its shape, or on an edge that owns its ties (edges
// going down the image, and level edges going left), so shapes that share
// an edge cover each pixel on it exactly once.
//
// A quad that is convex and (to within snapping) a parallelogram, texture
// coordinates included, with at most two edges going up the image and two
// going down, is one shape with one affine texture map: the common case of
// sprites, blocks, particles, glyphs and panels, turned or not. Any other
// quad is drawn as its two triangles (corners 0 1 2 and 0 2 3), each with
// its own map.
//
// Rows are walked incrementally: each edge's bound on a row is a quotient
// kept with its remainder, exactly the direct formula at every row, so a
// drawing clipped to any rows gives the pixels a whole drawing gives.
#include <algorithm>
#include <cstdint>

namespace eng::raster {

__extension__ typedef __int128 Int128;  // g++ and clang both have it

constexpr int64_t kSubpixels = 256;  // per pixel, along each axis
// Far-off corners are clamped to this many pixels from the origin, where
// every edge function fits 64 bits and every texture product 128.
constexpr float kFarPixels = float(1 << 20);
// Texture positions (1/65536 texel) are clamped to this: far enough out to
// clamp to the texture's edge, never far enough to overflow when stepped.
constexpr int64_t kFarTexture = int64_t(1) << 40;

struct Point { int64_t x, y; };  // in subpixels; y grows down the image

// Floor of a double well inside the 64-bit range, without a library call:
// the conversion truncates, and a negative fraction steps down one.
inline int64_t floorOf(double v) {
    const auto t = int64_t(v);
    return t - (double(t) > v);
}
// The nearest subpixel (halves up) of a finite coordinate in pixels.
inline int64_t snap(float pixels) {
    return floorOf(double(std::clamp(pixels, -kFarPixels, kFarPixels)) * double(kSubpixels) + 0.5);
}
// A texture coordinate (0..1 across `texels`) in the sampler's fixed
// point: 1/65536 texel, texel centres at +32768.
inline int64_t texturePosition(float coordinate, int texels) {
    const double at = double(coordinate) * double(texels) * 65536.0 - 32768.0;
    return floorOf(std::clamp(at, -double(kFarTexture), double(kFarTexture)) + 0.5);
}

// One edge's bound on the columns of each row: floor(f / den), kept as a
// quotient and a remainder in [0, den) and stepped a row at a time.
struct EdgeWalk {
    static constexpr int64_t kLoose = int64_t(1) << 62;
    int64_t q = kLoose, r = 0, den = 1, sq = 0, sr = 0;
    void next() {
        q += sq;
        r += sr;
        const bool over = r >= den;
        r -= over ? den : 0;
        q += over;
    }
};

constexpr int kMapBits = 16;  // a texture map's terms below the sampler's 1/65536 texel

// A texture position along rows: (row + across * x + 2^15) >> 16 at column
// x, each term 1/2^32 texel; `row` steps by `down` a row. Narrow: every
// sum fits 64 bits over the shape's rows and the image's columns, and the
// same terms are kept in 64-bit copies.
struct TextureRows {
    Int128 row[2] = {0, 0}, down[2] = {0, 0}, across[2] = {0, 0};
    int64_t step[2] = {0, 0};  // a pixel's step along the row, 1/65536 texel
    bool narrow = false;
    int64_t row64[2] = {0, 0}, down64[2] = {0, 0}, across64[2] = {0, 0};
    int64_t at(int k, int64_t x) const {
        constexpr int64_t kRound = int64_t(1) << (kMapBits - 1);
        if (narrow) return std::clamp((row64[k] + across64[k] * x + kRound) >> kMapBits, -kFarTexture, kFarTexture);
        const Int128 v = (row[k] + across[k] * x + kRound) >> kMapBits;
        return v < -kFarTexture ? -kFarTexture : v > kFarTexture ? kFarTexture : int64_t(v);
    }
    void next() {
        if (narrow) row64[0] += down64[0], row64[1] += down64[1];
        else row[0] += down[0], row[1] += down[1];
    }
};

// The affine texture map of a shape: texture position `t0` at `origin`, and
// moving by `e1` or `e2` moves it by `d1` or `d2`.
struct TextureMap {
    Point origin{}, e1{}, e2{};
    int64_t t0[2]{}, d1[2]{}, d2[2]{};
};

// A convex shape's rows, ready to walk: each row's pixels are from
// -low.q to high.q of its side's walks. A triangle or a parallelogram has at
// most two edges on either side (going up the image on the left, down on
// the right); of two, the upper bounds the rows down to their shared
// corner (up to `lowSplit` or `highSplit`), the lower the rows after. On
// those rows the other edge's line is outside the shape, so taking only
// the one is taking both.
struct Shape {
    static constexpr int kSide = 2;
    int y0 = 0, y1 = -1;  // rows to draw
    EdgeWalk low[kSide], high[kSide];  // each starts at the first row it bounds
    int lowSplit = 0, highSplit = 0;
    bool textured = false;
    TextureRows tex;
};

// Sets `s` up for the convex polygon `v` (3 or 4 corners, either winding)
// over the rows from `rowFrom` to `rowTo` it reaches. False: nothing to draw.
bool setUpShape(const Point* v, int n, int rowFrom, int rowTo, Shape& s);
// Adds the texture map `m` to `s`, from its first row on, for an image
// `width` pixels wide.
void setUpTexture(const TextureMap& m, int width, Shape& s);

// The shapes a quad is drawn as (corners in order, texture positions per
// corner: x then y), written over `out`.
struct QuadPieces {
    int count = 0;
    int corners[2] = {0, 0};
    Point v[2][4]{};
    TextureMap map[2];
};
void piecesOf(const Point corner[4], const int64_t tex[4][2], QuadPieces& out);

}  // namespace eng::raster
