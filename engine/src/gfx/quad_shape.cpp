#include "quad_shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace eng::raster {

namespace {

constexpr int64_t kHalf = kSubpixels / 2;  // a pixel centre's offset
// Snapping moves each corner by up to half a subpixel, so a parallelogram's
// opposite corners may miss by up to two subpixels in sum.
constexpr int64_t kCornerSlack = 2;
// Texture positions (1/65536 texel) that miss a parallelogram by this much
// at most are one: a 16th of a 256th of a texel.
constexpr int64_t kTextureSlack = 16;

// Floor of a subpixel position to its pixel (an arithmetic shift floors).
constexpr int64_t pixelOf(int64_t subpixels) { return subpixels >> 8; }
static_assert(kSubpixels == 256 && pixelOf(-1) == -1 && pixelOf(-256) == -1 && pixelOf(255) == 0);
// Floor of a / b for b > 0.
int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return q - (a % b != 0 && a < 0);
}
Int128 floorDiv(Int128 a, Int128 b) {
    constexpr Int128 kLow = INT64_MIN, kHigh = INT64_MAX;
    if (a >= kLow && a <= kHigh && b <= kHigh) return floorDiv(int64_t(a), int64_t(b));  // one instruction
    const Int128 q = a / b;
    return q - (a % b != 0 && a < 0);
}
Point minus(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
int64_t cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
int64_t clampTexture(Int128 v) { return int64_t(std::clamp<Int128>(v, -kFarTexture, kFarTexture)); }

}  // namespace

namespace {

// For N corners, known when built: the corner loops unrolled, the next
// corner's index without a division.
template <int N>
bool setUpShapeOf(const Point* in, int rowFrom, int rowTo, Shape& s) {
    constexpr int n = N;
    int64_t area = 0;
    for (int i = 1; i + 1 < n; ++i) area += cross(minus(in[i], in[0]), minus(in[i + 1], in[0]));
    if (area == 0) return false;
    // Wound so that inside is where every edge function is positive.
    Point v[4];
    for (int i = 0; i < n; ++i) v[i] = area > 0 ? in[i] : in[n - 1 - i];
    int64_t minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < n; ++i) minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
    // Rows whose centres are within the corners' height.
    int64_t y0 = std::max<int64_t>(rowFrom, -pixelOf(kHalf - minY));
    int64_t y1 = std::min<int64_t>(rowTo, pixelOf(maxY - kHalf));
    // A level edge bounds the rows alone: one going right is the top of
    // the inside and owns no ties, one going left is the bottom and owns them.
    for (int i = 0; i < n; ++i) {
        const Point a = v[i], b = v[(i + 1) % n];
        if (a.y != b.y) continue;
        if (b.x > a.x) y0 = std::max(y0, -pixelOf(kHalf - 1 - a.y));
        else if (b.x < a.x) y1 = std::min(y1, pixelOf(a.y - kHalf));
    }
    if (y0 > y1) return false;
    s.y0 = int(y0), s.y1 = int(y1);
    s.textured = false;
    // Every other edge bounds the columns of each row: with f its edge
    // function at column 0 (less one where it owns no ties), a centre is
    // inside where f - x * 256 * dy >= 0.
    struct Side {
        int count = 0;
        Point a[Shape::kSide], b[Shape::kSide];
    } left, right;
    for (int i = 0; i < n; ++i) {
        const Point a = v[i], b = v[(i + 1) % n];
        if (a.y == b.y) continue;
        Side& side = b.y > a.y ? right : left;
        if (side.count == Shape::kSide) return false;  // not convex
        side.a[side.count] = a, side.b[side.count++] = b;
    }
    auto walkFrom = [](Point a, Point b, int64_t row) {
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        const int64_t bias = dy > 0 ? 0 : 1;  // edges going down own their ties
        const int64_t f = dx * (row * kSubpixels + kHalf - a.y) - dy * (kHalf - a.x) - bias;
        EdgeWalk w;
        w.den = kSubpixels * std::abs(dy);
        // Quotient and remainder from one division each, the remainder
        // brought into [0, den).
        auto floorWithRest = [&](int64_t a, int64_t& q, int64_t& r) {
            q = a / w.den, r = a % w.den;
            q -= r < 0;
            r += r < 0 ? w.den : 0;
        };
        floorWithRest(f, w.q, w.r);
        floorWithRest(kSubpixels * dx, w.sq, w.sr);
        return w;
    };
    // Down the image: x <= floor(f / den). Up: x >= -floor(f / den).
    auto walkSide = [&](const Side& side, EdgeWalk* walks, int& split) {
        walks[1] = EdgeWalk{};
        split = s.y1;
        if (side.count == 0) {
            walks[0] = EdgeWalk{};
            return;
        }
        int upper = 0;
        if (side.count == 2) {
            upper = std::max(side.a[0].y, side.b[0].y) <= std::max(side.a[1].y, side.b[1].y) ? 0 : 1;
            const int64_t corner = std::max(side.a[upper].y, side.b[upper].y);
            split = int(std::clamp<int64_t>(pixelOf(corner - kHalf), y0 - 1, y1));
            // An edge that bounds none of the rows drawn is not walked.
            if (split < y1) walks[1] = walkFrom(side.a[1 - upper], side.b[1 - upper], split + 1);
            if (split < y0) return;
        }
        walks[0] = walkFrom(side.a[upper], side.b[upper], y0);
    };
    walkSide(left, s.low, s.lowSplit);
    walkSide(right, s.high, s.highSplit);
    return true;
}

}  // namespace

bool setUpShape(const Point* in, int n, int rowFrom, int rowTo, Shape& s) {
    if (n == 4) return setUpShapeOf<4>(in, rowFrom, rowTo, s);
    if (n == 3) return setUpShapeOf<3>(in, rowFrom, rowTo, s);
    return false;
}

namespace {

// A texture map's terms in 64 bits: false where a term or a sum could
// leave them, and then nothing is written. The same terms as the wide
// arithmetic, since no step overflows.
bool textureTerms64(const TextureMap& m, int width, Shape& s) {
    const int64_t det0 = cross(m.e1, m.e2);  // corners within 2^28 subpixels: fits
    if (det0 == 0) return false;
    const int64_t sign = det0 < 0 ? -1 : 1, det = det0 * sign;
    // Every product of a corner step and a texture step is under
    // 2^(bits(E) + bits(D)); at most 2^38 leaves the scaled sums
    // (2^24 * 2ED across and down, 2^16 * 2^9 ED at the origin's pixel) under 2^63.
    const uint64_t e = uint64_t(std::max({std::abs(m.e1.x), std::abs(m.e1.y), std::abs(m.e2.x), std::abs(m.e2.y)}));
    const uint64_t d = uint64_t(std::max({std::abs(m.d1[0]), std::abs(m.d1[1]), std::abs(m.d2[0]), std::abs(m.d2[1])}));
    auto bits = [](uint64_t v) { return 64 - __builtin_clzll(v | 1); };
    if (bits(e) + bits(d) > 38) return false;
    const int64_t ox = pixelOf(m.origin.x), oy = pixelOf(m.origin.y);
    const Point a0{ox * kSubpixels + kHalf - m.origin.x, oy * kSubpixels + kHalf - m.origin.y};
    const int64_t c2 = cross(a0, m.e2), c1 = cross(m.e1, a0);
    constexpr int64_t kScale = int64_t(1) << kMapBits;
    constexpr int64_t kNarrow = int64_t(1) << 61;
    auto fits = [](int64_t v) { return v > -kNarrow && v < kNarrow; };
    int64_t row[2], down[2], across[2];
    bool narrow = true;
    for (int k = 0; k < 2; ++k) {
        const int64_t d1 = m.d1[k], d2 = m.d2[k];
        across[k] = floorDiv(kSubpixels * kScale * (m.e2.y * d1 - m.e1.y * d2) * sign, det);
        down[k] = floorDiv(kSubpixels * kScale * (m.e1.x * d2 - m.e2.x * d1) * sign, det);
        const int64_t base = floorDiv((c2 * d1 + c1 * d2) * kScale * sign, det);
        int64_t r = 0, t = 0, last = 0, wide = 0;
        bool over = __builtin_add_overflow(m.t0[k] * kScale, base, &r);  // the position, under 2^56, and a term
        over |= __builtin_mul_overflow(down[k], int64_t(s.y0) - oy, &t);
        over |= __builtin_add_overflow(r, t, &r);
        over |= __builtin_mul_overflow(across[k], ox, &t);
        over |= __builtin_sub_overflow(r, t, &r);
        if (over) return false;
        row[k] = r;
        over |= __builtin_mul_overflow(down[k], int64_t(s.y1) - s.y0, &t);
        over |= __builtin_add_overflow(r, t, &last);
        over |= __builtin_mul_overflow(across[k], int64_t(std::max(width, 1)), &wide);
        narrow = narrow && !over && fits(r) && fits(last) && fits(down[k]) && fits(wide);
    }
    TextureRows& t = s.tex;
    t.narrow = narrow;
    for (int k = 0; k < 2; ++k) {
        t.row[k] = row[k], t.down[k] = down[k], t.across[k] = across[k];
        t.row64[k] = row[k], t.down64[k] = down[k], t.across64[k] = across[k];
        t.step[k] = clampTexture((Int128(across[k]) + kScale / 2) >> kMapBits);
    }
    return true;
}

}  // namespace

void setUpTexture(const TextureMap& m, int width, Shape& s) {
    s.textured = true;
    // Small shapes, nearly all of them, need no wide arithmetic.
    if (textureTerms64(m, width, s)) return;

    // At a pixel centre p, with a = p - origin, the position is
    // t0 + (cross(a, e2) * d1 + cross(e1, a) * d2) / det: linear in x and
    // y, its terms taken at the pixel holding the origin (the products
    // then stay small and mostly divide in 64 bits).
    Int128 det = cross(m.e1, m.e2);
    const Int128 sign = det < 0 ? -1 : 1;
    det *= sign;
    const int64_t ox = pixelOf(m.origin.x), oy = pixelOf(m.origin.y);
    const Point a0{ox * kSubpixels + kHalf - m.origin.x, oy * kSubpixels + kHalf - m.origin.y};
    constexpr Int128 kScale = Int128(1) << kMapBits;
    for (int k = 0; k < 2; ++k) {
        TextureRows& t = s.tex;
        if (det == 0) {  // no area: one position throughout
            t.row[k] = Int128(m.t0[k]) * kScale, t.down[k] = t.across[k] = 0, t.step[k] = 0;
            continue;
        }
        const Int128 d1 = m.d1[k], d2 = m.d2[k];
        const Int128 across = kSubpixels * (m.e2.y * d1 - m.e1.y * d2) * kScale * sign;
        const Int128 down = kSubpixels * (m.e1.x * d2 - m.e2.x * d1) * kScale * sign;
        const Int128 base = (cross(a0, m.e2) * d1 + cross(m.e1, a0) * d2) * kScale * sign;
        t.across[k] = floorDiv(across, det);
        t.down[k] = floorDiv(down, det);
        t.row[k] = Int128(m.t0[k]) * kScale + floorDiv(base, det) + t.down[k] * (s.y0 - oy) - t.across[k] * ox;
        t.step[k] = clampTexture((t.across[k] + kScale / 2) >> kMapBits);
    }
    constexpr Int128 kNarrow = Int128(1) << 61;
    auto fits = [&](Int128 v) { return v > -kNarrow && v < kNarrow; };
    TextureRows& t = s.tex;
    t.narrow = true;
    for (int k = 0; k < 2; ++k)
        t.narrow = t.narrow && fits(t.row[k]) && fits(t.row[k] + t.down[k] * (s.y1 - s.y0)) && fits(t.down[k]) &&
                   fits(t.across[k] * std::max(width, 1));
    for (int k = 0; k < 2 && t.narrow; ++k)
        t.row64[k] = int64_t(t.row[k]), t.down64[k] = int64_t(t.down[k]), t.across64[k] = int64_t(t.across[k]);
}

void piecesOf(const Point c[4], const int64_t tex[4][2], QuadPieces& p) {
    // Convex: every turn the same way (a straight corner is no turn, a
    // corner that doubles back is not convex).
    int left = 0, right = 0, up = 0, down = 0;
    bool back = false;
    for (int i = 0; i < 4; ++i) {
        const Point e = minus(c[(i + 1) % 4], c[i]), f = minus(c[(i + 2) % 4], c[(i + 1) % 4]);
        const int64_t turn = cross(e, f);
        if (turn > 0) ++left;
        else if (turn < 0) ++right;
        else if (e.x * f.x + e.y * f.y < 0) back = true;
        up += e.y < 0;
        down += e.y > 0;
    }
    // (Snapping may tilt a level edge of a near parallelogram: three
    // edges on one side then.)
    const bool convex = !(left && right) && !back && up <= Shape::kSide && down <= Shape::kSide;
    auto misses = [](int64_t a, int64_t b, int64_t cc, int64_t d, int64_t slack) { return std::abs(a + cc - b - d) > slack; };
    bool parallelogram = !misses(c[0].x, c[1].x, c[2].x, c[3].x, kCornerSlack) &&
                         !misses(c[0].y, c[1].y, c[2].y, c[3].y, kCornerSlack);
    for (int k = 0; k < 2; ++k)
        parallelogram = parallelogram && !misses(tex[0][k], tex[1][k], tex[2][k], tex[3][k], kTextureSlack);
    auto mapOf = [&](int a, int b, TextureMap& m) {
        m.origin = c[0];
        m.e1 = minus(c[a], c[0]);
        m.e2 = minus(c[b], c[0]);
        for (int k = 0; k < 2; ++k) m.t0[k] = tex[0][k], m.d1[k] = tex[a][k] - tex[0][k], m.d2[k] = tex[b][k] - tex[0][k];
    };
    if (convex && parallelogram) {
        p.count = 1;
        p.corners[0] = 4;
        for (int i = 0; i < 4; ++i) p.v[0][i] = c[i];
        mapOf(1, 3, p.map[0]);
        return;
    }
    p.count = 2;
    p.corners[0] = p.corners[1] = 3;
    p.v[0][0] = c[0], p.v[0][1] = c[1], p.v[0][2] = c[2];
    p.v[1][0] = c[0], p.v[1][1] = c[2], p.v[1][2] = c[3];
    mapOf(1, 2, p.map[0]);
    mapOf(2, 3, p.map[1]);
}

}  // namespace eng::raster
