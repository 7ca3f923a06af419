#pragma once
// A plain rasterizer to check the fast one against: the same coverage rule
// and texture stepping, every pixel then sampled and blended one channel at
// a time with no shortcuts. The fast renderer must match it bit for bit.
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

struct P { float x, y; };

inline float edge(P a, P b, P p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }
inline bool ownsTies(P a, P b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dy > 0 || (dy == 0 && dx < 0);
}
inline int64_t fixedPos(float texels) { return int64_t(std::clamp(texels * 65536.f - 32768.f, -1.0e12f, 1.0e12f)); }

struct Clip { int x0, y0, x1, y1; };

inline void triangle(eng::Image& img, const eng::Quad& q, const Tex* tex, P a, P b, P c, eng::Vec2 ua, eng::Vec2 ub,
                     eng::Vec2 uc, const Clip& clip, eng::Sampling sampling) {
    float area = edge(a, b, c);
    if (area == 0 || !std::isfinite(area)) return;
    if (area < 0) {
        std::swap(b, c);
        std::swap(ub, uc);
        area = -area;
    }
    const float wf = float(img.width), hf = float(img.height);
    const int x0 = int(std::floor(std::clamp(std::min({a.x, b.x, c.x}), 0.f, wf)));
    const int x1 = int(std::ceil(std::clamp(std::max({a.x, b.x, c.x}), -1.f, wf - 1)));
    const int y0 = std::max(int(std::floor(std::clamp(std::min({a.y, b.y, c.y}), 0.f, hf))), clip.y0);
    const int y1 = std::min(int(std::ceil(std::clamp(std::max({a.y, b.y, c.y}), -1.f, hf - 1))), clip.y1);
    const bool tie0 = ownsTies(b, c), tie1 = ownsTies(c, a), tie2 = ownsTies(a, b);
    const float d0 = -(c.y - b.y), d1 = -(a.y - c.y), d2 = -(b.y - a.y);
    const float inv = 1.f / area;
    const float tw = tex ? float(tex->w) : 0.f, th = tex ? float(tex->h) : 0.f;
    const float du = (d0 * ua.x + d1 * ub.x + d2 * uc.x) * inv, dv = (d0 * ua.y + d1 * ub.y + d2 * uc.y) * inv;
    const auto dtx = int64_t(std::clamp(du * tw * 65536.f, -1.0e12f, 1.0e12f));
    const auto dty = int64_t(std::clamp(dv * th * 65536.f, -1.0e12f, 1.0e12f));
    for (int y = y0; y <= y1; ++y) {
        const P p{float(x0) + 0.5f, float(y) + 0.5f};
        const float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
        auto inside = [&](int k) {
            const float e0 = w0 + d0 * float(k), e1 = w1 + d1 * float(k), e2 = w2 + d2 * float(k);
            if (e0 < 0 || e1 < 0 || e2 < 0) return false;
            return !((e0 == 0 && !tie0) || (e1 == 0 && !tie1) || (e2 == 0 && !tie2));
        };
        // A row's pixels inside the triangle are one run from its first to its last.
        int first = 0, last = x1 - x0;
        while (first <= last && !inside(first)) ++first;
        while (last >= first && !inside(last)) --last;
        if (first > last) continue;
        const float l0 = (w0 + d0 * float(first)) * inv, l1 = (w1 + d1 * float(first)) * inv,
                    l2 = (w2 + d2 * float(first)) * inv;
        const int64_t tx = fixedPos((l0 * ua.x + l1 * ub.x + l2 * uc.x) * tw);
        const int64_t ty = fixedPos((l0 * ua.y + l1 * ub.y + l2 * uc.y) * th);
        for (int k = first; k <= last; ++k) {
            const int x = x0 + k;
            if (x < clip.x0 || x > clip.x1) continue;
            const Px s = tex ? sample(*tex, tx + dtx * (k - first), ty + dty * (k - first), sampling)
                             : Px{{255, 255, 255, 255}};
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
        if (!finite) continue;
        P v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {(q.corner[i].x - opt.offset.x) * opt.scale,
                    float(img.height) - (q.corner[i].y - opt.offset.y) * opt.scale};
        const Tex* t = q.texture ? &tex : nullptr;
        triangle(img, q, t, v[0], v[1], v[2], q.uv[0], q.uv[1], q.uv[2], clip, opt.sampling);
        triangle(img, q, t, v[0], v[2], v[3], q.uv[0], q.uv[2], q.uv[3], clip, opt.sampling);
    }
}

}  // namespace reference
