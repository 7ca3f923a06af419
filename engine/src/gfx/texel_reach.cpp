#include "engine/texel_reach.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// Screen coordinates beyond this are left to the rasterizer's own clamping:
// the margins below no longer cover float rounding out there.
constexpr double kFarOut = 1.0e5;
// Slack for the rasterizer's rounding: its texture positions stray a small
// fraction of a texel (fixed-point steps along a row, float barycentrics),
// and its inside test a small fraction of a pixel, which moves a position
// by that much of the texels a pixel spans.
constexpr double kTexelSlack = 1.0 / 16, kPixelSlack = 0.05, kSizeSlack = 1.0e-5;
// A box of pixels is widened by this for rounding at its pixel centres.
constexpr int kBoxMargin = 1;

struct Vert { double x, y, X, Y; };  // screen position, texture position in texels

// How far a bilinear sample reaches past its position: half a texel each
// way to the centres of the texels around it. Nearest reads the texel under it.
double sampleReach(Sampling s) { return s == Sampling::Bilinear ? 0.5 : 0; }

double edgeOf(Vec2 a, Vec2 b, Vec2 c) {
    // As the rasterizer computes a triangle's area, in float: zero there means nothing drawn.
    return double((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Texels a pixel moves along either axis, at most, across triangle a b c.
double texelsPerPixel(const Vert& a, const Vert& b, const Vert& c) {
    const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const double dXdx = ((b.X - a.X) * (c.y - a.y) - (c.X - a.X) * (b.y - a.y)) / area;
    const double dXdy = ((c.X - a.X) * (b.x - a.x) - (b.X - a.X) * (c.x - a.x)) / area;
    const double dYdx = ((b.Y - a.Y) * (c.y - a.y) - (c.Y - a.Y) * (b.y - a.y)) / area;
    const double dYdy = ((c.Y - a.Y) * (b.x - a.x) - (b.Y - a.Y) * (c.x - a.x)) / area;
    return std::max(std::abs(dXdx) + std::abs(dXdy), std::abs(dYdx) + std::abs(dYdy));
}

// Cuts the polygon `in` (n corners) to where `f` >= 0, f linear in a corner.
template <class F>
int clipPolygon(const Vert* in, int n, Vert* out, F f) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const Vert& p = in[i];
        const Vert& q = in[(i + 1) % n];
        const double fp = f(p), fq = f(q);
        if (fp >= 0) out[m++] = p;
        if ((fp >= 0) != (fq >= 0)) {
            const double t = fp / (fp - fq);
            out[m++] = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t};
        }
    }
    return m;
}

// Where the renderer puts a quad's corners in an image `height` rows high:
// pixels, x to the right, y down.
void screenCorners(const Quad& q, const RasterOptions& options, int height, Vec2 out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = {(q.corner[i].x - options.offset.x) * options.scale,
                  float(height) - (q.corner[i].y - options.offset.y) * options.scale};
}

}  // namespace

TexelBox texelsRead(const Vec2 uv[4], int width, int height, Sampling sampling) {
    const TexelBox all{0, 0, width - 1, height - 1};
    double lo[2] = {uv[0].x, uv[0].y}, hi[2] = {lo[0], lo[1]};
    for (int i = 1; i < 4; ++i) {
        lo[0] = std::min(lo[0], double(uv[i].x)), hi[0] = std::max(hi[0], double(uv[i].x));
        lo[1] = std::min(lo[1], double(uv[i].y)), hi[1] = std::max(hi[1], double(uv[i].y));
    }
    const double size[2] = {double(width), double(height)};
    const double reach = sampleReach(sampling) + kTexelSlack + kSizeSlack * std::max(size[0], size[1]);
    int from[2], to[2];
    for (int a = 0; a < 2; ++a) {
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) return all;
        // Positions past the edge read the edge texel.
        from[a] = int(std::clamp(std::floor(lo[a] * size[a] - reach), 0.0, size[a] - 1));
        to[a] = int(std::clamp(std::floor(hi[a] * size[a] + reach), 0.0, size[a] - 1));
    }
    return {from[0], from[1], to[0], to[1]};
}

Reach reachOf(const Vec2 screen[4], const Vec2 uv[4], int width, int height, Sampling sampling, TexelBox nonZero) {
    if (nonZero.empty()) return {Reach::Nothing, {}};
    // The texture positions whose samples read a texel of `nonZero`; none
    // past an edge it touches, where positions clamp to the edge texel.
    const bool cutLeft = nonZero.x0 > 0, cutRight = nonZero.x1 < width - 1;
    const bool cutTop = nonZero.y0 > 0, cutBottom = nonZero.y1 < height - 1;
    if (!cutLeft && !cutRight && !cutTop && !cutBottom) return {};
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(screen[i].x) < kFarOut && std::abs(screen[i].y) < kFarOut)) return {};
    const double reach = sampleReach(sampling);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& t : triangles) {
        if (edgeOf(screen[t[0]], screen[t[1]], screen[t[2]]) == 0) continue;  // drawn as nothing
        Vert poly[8], next[8];
        for (int k = 0; k < 3; ++k) {
            const Vec2 s = screen[t[k]], u = uv[t[k]];
            poly[k] = {s.x, s.y, double(u.x) * width, double(u.y) * height};
        }
        const double slack = kTexelSlack + kPixelSlack * texelsPerPixel(poly[0], poly[1], poly[2]) +
                             kSizeSlack * std::max(width, height);
        if (!std::isfinite(slack)) return {};
        const double left = nonZero.x0 - reach - slack, right = nonZero.x1 + 1 + reach + slack;
        const double top = nonZero.y0 - reach - slack, bottom = nonZero.y1 + 1 + reach + slack;
        int n = 3;
        if (cutLeft) n = clipPolygon(poly, n, next, [&](const Vert& v) { return v.X - left; }), std::copy(next, next + n, poly);
        if (cutRight) n = clipPolygon(poly, n, next, [&](const Vert& v) { return right - v.X; }), std::copy(next, next + n, poly);
        if (cutTop) n = clipPolygon(poly, n, next, [&](const Vert& v) { return v.Y - top; }), std::copy(next, next + n, poly);
        if (cutBottom) n = clipPolygon(poly, n, next, [&](const Vert& v) { return bottom - v.Y; }), std::copy(next, next + n, poly);
        for (int k = 0; k < n; ++k) {
            minX = any ? std::min(minX, poly[k].x) : poly[k].x, maxX = any ? std::max(maxX, poly[k].x) : poly[k].x;
            minY = any ? std::min(minY, poly[k].y) : poly[k].y, maxY = any ? std::max(maxY, poly[k].y) : poly[k].y;
            any = true;
        }
    }
    if (!any) return {Reach::Nothing, {}};
    // Pixel x's centre is at x + 0.5.
    return {Reach::Within,
            {int(std::floor(minX)) - kBoxMargin, int(std::floor(minY)) - kBoxMargin, int(std::ceil(maxX)) + kBoxMargin,
             int(std::ceil(maxY)) + kBoxMargin}};
}

namespace {
bool finiteQuad(const Quad& q) {
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(q.uv[i].x) || !std::isfinite(q.uv[i].y)) return false;
    return true;
}
}  // namespace

Reach reachOf(const Quad& q, const RasterOptions& options, int height, TexelCoverageCache& cache) {
    if (!q.texture || !finiteQuad(q)) return {};
    TexelCoverage* coverage = cache.of(*q.texture);
    if (!coverage) return {Reach::Nothing, {}};  // not drawn: its pixels do not cover its size
    const int w = q.texture->storedWidth(), h = q.texture->storedHeight();
    Vec2 screen[4];
    screenCorners(q, options, height, screen);
    return reachOf(screen, q.uv, w, h, options.sampling,
                   coverage->nonZeroWithin(*q.texture, texelsRead(q.uv, w, h, options.sampling)));
}

}  // namespace eng
