#pragma once
// A plain rasterizer to check the fast one against: the same coverage rule
// and texture positions, worked out for every pixel on its own (no edge
// walking, no stepping from row to row), then sampled and blended one
// channel at a time with no shortcuts. The fast renderer must match it bit
// for bit.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render_list.h"
#include "engine/software_renderer.h"

namespace reference {

// x / 255, rounded to nearest.
inline int div255(int x) { return (x + 127) / 255; }
inline int lerp(int a, int b, int t) { return (a * (256 - t) + b * t + 128) >> 8; }

struct Px { int c[4]; };

struct Tex {
    const eng::Texture* t;
    int w, h;
    Px at(int x, int y) const {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        if (t->format() == eng::PixelFormat::A8) {
            const int a = t->pixels()[i];  // coverage alone: white at that alpha
            return {{a, a, a, a}};
        }
        const uint8_t* p = &t->pixels()[i * 4];
        return {{p[0], p[1], p[2], p[3]}};
    }
};

// Texture positions in 1/65536 texel with texel centres at +32768, clamped
// to the centres of the edge texels.
inline Px sample(const Tex& tex, int64_t tx, int64_t ty, eng::Sampling sampling) {
    const auto cx = int32_t(std::clamp<int64_t>(tx, -32768, int64_t(tex.w) * 65536 - 32768));
    const auto cy = int32_t(std::clamp<int64_t>(ty, -32768, int64_t(tex.h) * 65536 - 32768));
    if (sampling == eng::Sampling::Nearest)
        return tex.at(std::clamp((cx + 32768) >> 16, 0, tex.w - 1), std::clamp((cy + 32768) >> 16, 0, tex.h - 1));
    const int xi = cx >> 16, yi = cy >> 16, ax = (cx >> 8) & 255, ay = (cy >> 8) & 255;
    const int x0 = std::max(xi, 0), x1 = std::min(xi + 1, tex.w - 1);
    const int y0 = std::max(yi, 0), y1 = std::min(yi + 1, tex.h - 1);
    const Px a = tex.at(x0, y0), b = tex.at(x1, y0), c = tex.at(x0, y1), d = tex.at(x1, y1);
    Px out;
    for (int k = 0; k < 4; ++k) out.c[k] = lerp(lerp(a.c[k], b.c[k], ax), lerp(c.c[k], d.c[k], ax), ay);
    return out;
}

inline void blend(uint8_t* d, Px s, eng::Color4 color, bool additive) {
    const int tint[4] = {div255(color.r * color.a), div255(color.g * color.a), div255(color.b * color.a), color.a};
    Px src;
    for (int k = 0; k < 4; ++k) src.c[k] = div255(s.c[k] * tint[k]);
    if (src.c[3] == 0) return;  // nothing shows
    for (int k = 0; k < 4; ++k) {
        const int v = additive ? d[k] + src.c[k] : src.c[k] + div255(d[k] * (255 - src.c[3]));
        d[k] = uint8_t(std::min(v, 255));
    }
}

// The coverage rule. Corners snap to the nearest 1/256 pixel (halves up),
// clamped to 2^20 pixels from the origin. A quad that is convex, with at
// most two edges going up the image and two going down, and a
// parallelogram to within two subpixels at its corners and 16/65536 texel
// in its texture positions is one shape; any other quad is its triangles
// 0 1 2 and 0 2 3. A pixel belongs to a shape when its centre is strictly
// inside every edge (the shape wound so inside is on the positive side),
// or on an edge going down the image, or on a level edge going left.
__extension__ typedef __int128 I128;
struct Pt { int64_t x, y; };

inline int64_t snap(float v) {
    const double c = std::clamp(double(v), -1048576.0, 1048576.0);
    return int64_t(std::floor(c * 256 + 0.5));
}
inline int64_t cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }
inline Pt minus(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }

// `corners` wound so that inside is on the positive side of every edge.
inline bool inside(const Pt* corners, int n, int x, int y) {
    const Pt p{int64_t(x) * 256 + 128, int64_t(y) * 256 + 128};
    for (int i = 0; i < n; ++i) {
        const Pt a = corners[i], b = corners[(i + 1) % n];
        const int64_t dx = b.x - a.x, dy = b.y - a.y;
        if (dx == 0 && dy == 0) continue;
        const int64_t e = cross({dx, dy}, minus(p, a));
        const bool owns = dy > 0 || (dy == 0 && dx < 0);
        if (e < 0 || (e == 0 && !owns)) return false;
    }
    return true;
}

// Texture positions are in 1/65536 texel, texel centres at +32768. A
// shape's map takes the position at `origin` and its change along the
// edges e1 and e2; at a pixel centre p, with a = p - origin and
// det = cross(e1, e2), it is t0 + (cross(a, e2) d1 + cross(e1, a) d2) / det.
// That is linear, kept in 1/2^32 texel as terms floored at the pixel
// holding the origin and per pixel across and down; a row's position is
// taken at its first pixel in the image, rounded to 1/65536, and stepped by
// the rounded step across.
struct Map {
    Pt origin, e1, e2;
    int64_t t0[2], d1[2], d2[2];
};
inline I128 floorDiv(I128 a, I128 b) {
    if (b < 0) a = -a, b = -b;
    I128 q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}
inline int64_t far(I128 v) { return int64_t(std::clamp<I128>(v, -(I128(1) << 40), I128(1) << 40)); }
struct Terms { int64_t x, y; I128 base, across, down; };
inline Terms terms(const Map& m, int k) {
    const I128 det = cross(m.e1, m.e2);
    const int64_t ox = int64_t(floorDiv(m.origin.x, 256)), oy = int64_t(floorDiv(m.origin.y, 256));
    if (det == 0) return {ox, oy, I128(m.t0[k]) * 65536, 0, 0};
    const Pt a0{ox * 256 + 128 - m.origin.x, oy * 256 + 128 - m.origin.y};
    const I128 d1 = m.d1[k], d2 = m.d2[k];
    return {ox, oy, I128(m.t0[k]) * 65536 + floorDiv((cross(a0, m.e2) * d1 + cross(m.e1, a0) * d2) * 65536, det),
            floorDiv(256 * (m.e2.y * d1 - m.e1.y * d2) * 65536, det),
            floorDiv(256 * (m.e1.x * d2 - m.e2.x * d1) * 65536, det)};
}
inline int64_t position(const Terms& t, int x, int y) {
    return far((t.base + t.down * (y - t.y) + t.across * (x - t.x) + 32768) >> 16);
}
inline int64_t step(const Terms& t) { return far((t.across + 32768) >> 16); }
inline int64_t texPos(float c, int texels) {
    const double at = double(c) * texels * 65536.0 - 32768.0;
    return int64_t(std::floor(std::clamp(at, -1099511627776.0, 1099511627776.0) + 0.5));
}

struct Clip { int x0, y0, x1, y1; };

inline void shape(eng::Image& img, const eng::Quad& q, const Tex* tex, const Pt* corners, int n, const Map& m,
                  const Clip& clip, eng::Sampling sampling) {
    int64_t area = 0;
    for (int i = 1; i + 1 < n; ++i) area += cross(minus(corners[i], corners[0]), minus(corners[i + 1], corners[0]));
    if (area == 0) return;
    Pt v[4];
    for (int i = 0; i < n; ++i) v[i] = area > 0 ? corners[i] : corners[n - 1 - i];
    int64_t minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (int i = 1; i < n; ++i)
        minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x), minY = std::min(minY, v[i].y),
        maxY = std::max(maxY, v[i].y);
    // Only pixels whose centres are within the corners' box can be inside.
    const int bx0 = int(std::clamp<int64_t>(minX / 256 - 1, 0, img.width - 1));
    const int bx1 = int(std::clamp<int64_t>(maxX / 256 + 1, 0, img.width - 1));
    const int y0 = int(std::clamp<int64_t>(minY / 256 - 1, clip.y0, clip.y1 + 1));
    const int y1 = int(std::clamp<int64_t>(maxY / 256 + 1, clip.y0 - 1, clip.y1));
    const Terms tu = terms(m, 0), tv = terms(m, 1);
    for (int y = y0; y <= y1; ++y) {
        int first = -1;
        for (int x = bx0; x <= bx1; ++x) {
            if (!inside(v, n, x, y)) continue;
            if (first < 0) first = x;
            if (x < clip.x0 || x > clip.x1) continue;
            const int64_t u = position(tu, first, y) + step(tu) * (x - first);
            const int64_t w = position(tv, first, y) + step(tv) * (x - first);
            const Px s = tex ? sample(*tex, u, w, sampling) : Px{{255, 255, 255, 255}};
            blend(&img.rgba[(size_t(y) * size_t(img.width) + size_t(x)) * 4], s, q.color,
                  q.blend == eng::BlendMode::Additive);
        }
    }
}

inline void draw(const eng::RenderList& list, eng::Image& img, const eng::RasterOptions& opt = {}) {
    if (img.width <= 0 || img.height <= 0) return;
    Clip clip{0, 0, img.width - 1, img.height - 1};
    if (!opt.clip.empty())
        clip = {std::max(0, opt.clip.x), std::max(0, opt.clip.y), std::min(img.width, opt.clip.x + opt.clip.w) - 1,
                std::min(img.height, opt.clip.y + opt.clip.h) - 1};
    for (const eng::Quad& q : list.quads) {
        if (q.color.a == 0) continue;
        Tex tex{q.texture, 0, 0};
        if (q.texture) {
            tex.w = q.texture->storedWidth(), tex.h = q.texture->storedHeight();
            if (tex.w <= 0 || tex.h <= 0 || q.texture->pixels().size() < q.texture->byteSize()) continue;
        }
        bool finite = true;
        for (const eng::Vec2& t : q.uv) finite = finite && std::isfinite(t.x) && std::isfinite(t.y);
        Pt c[4];
        int64_t t[4][2] = {};
        for (int i = 0; i < 4; ++i) {
            const float x = (q.corner[i].x - opt.offset.x) * opt.scale;
            const float y = float(img.height) - (q.corner[i].y - opt.offset.y) * opt.scale;
            finite = finite && std::isfinite(x) && std::isfinite(y);
            c[i] = {snap(x), snap(y)};
            if (q.texture) t[i][0] = texPos(q.uv[i].x, tex.w), t[i][1] = texPos(q.uv[i].y, tex.h);
        }
        if (!finite) continue;
        // Convex: no two corners turn opposite ways, and none doubles back.
        bool left = false, right = false, back = false;
        int up = 0, down = 0;
        for (int i = 0; i < 4; ++i) {
            const Pt e = minus(c[(i + 1) % 4], c[i]), f = minus(c[(i + 2) % 4], c[(i + 1) % 4]);
            const int64_t turn = cross(e, f);
            left = left || turn > 0;
            right = right || turn < 0;
            back = back || (turn == 0 && e.x * f.x + e.y * f.y < 0);
            up += e.y < 0;
            down += e.y > 0;
        }
        bool parallelogram = std::abs(c[0].x + c[2].x - c[1].x - c[3].x) <= 2 &&
                             std::abs(c[0].y + c[2].y - c[1].y - c[3].y) <= 2;
        for (int k = 0; k < 2; ++k) parallelogram = parallelogram && std::abs(t[0][k] + t[2][k] - t[1][k] - t[3][k]) <= 16;
        auto map = [&](int a, int b) {
            Map m{c[0], minus(c[a], c[0]), minus(c[b], c[0]), {}, {}, {}};
            for (int k = 0; k < 2; ++k) m.t0[k] = t[0][k], m.d1[k] = t[a][k] - t[0][k], m.d2[k] = t[b][k] - t[0][k];
            return m;
        };
        const Tex* tx = q.texture ? &tex : nullptr;
        if (!(left && right) && !back && up <= 2 && down <= 2 && parallelogram) {
            shape(img, q, tx, c, 4, map(1, 3), clip, opt.sampling);
        } else {
            const Pt t1[3] = {c[0], c[1], c[2]}, t2[3] = {c[0], c[2], c[3]};
            shape(img, q, tx, t1, 3, map(1, 2), clip, opt.sampling);
            shape(img, q, tx, t2, 3, map(2, 3), clip, opt.sampling);
        }
    }
}

}  // namespace reference
