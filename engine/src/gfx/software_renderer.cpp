#include "engine/software_renderer.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>

#include "stb_image_write.h"

namespace eng {

Image::Image(int w, int h, Color4 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = fill.r;
        rgba[i + 1] = fill.g;
        rgba[i + 2] = fill.b;
        rgba[i + 3] = fill.a;
    }
}

Color4 Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

namespace {

struct P { float x, y; };
// Premultiplied colour, 0..1: rgb already multiplied by a.
struct Texel { float r, g, b, a; };

const float* byteToUnit() {
    static const auto table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) t[size_t(i)] = float(i) / 255.f;
        return t;
    }();
    return table.data();
}

// Texels are stored premultiplied.
inline Texel fetch(const uint8_t* px, int w, int x, int y) {
    const uint8_t* p = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
    const float* k = byteToUnit();
    return {k[p[0]], k[p[1]], k[p[2]], k[p[3]]};
}

// Interpolating premultiplied texels keeps transparent texels from bleeding
// their colour into the edges of a sprite.
inline Texel sample(const Texture& t, float u, float v, Sampling s) {
    const int w = t.width(), h = t.height();
    const uint8_t* px = t.pixels().data();
    // Texture coordinates outside 0..1 clamp to the edge (and stay in int range).
    float fx = std::clamp(u, 0.f, 1.f) * float(w), fy = std::clamp(v, 0.f, 1.f) * float(h);
    if (s == Sampling::Nearest) {
        int x = std::clamp(int(std::floor(fx)), 0, w - 1), y = std::clamp(int(std::floor(fy)), 0, h - 1);
        return fetch(px, w, x, y);
    }
    fx -= 0.5f;
    fy -= 0.5f;
    float flx = std::floor(fx), fly = std::floor(fy);
    float ax = fx - flx, ay = fy - fly;
    int x0 = int(flx), y0 = int(fly);
    int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
    int ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
    Texel a = fetch(px, w, xa, ya), b = fetch(px, w, xb, ya), c = fetch(px, w, xa, yb), d = fetch(px, w, xb, yb);
    float wa = (1 - ax) * (1 - ay), wb = ax * (1 - ay), wc = (1 - ax) * ay, wd = ax * ay;
    return {a.r * wa + b.r * wb + c.r * wc + d.r * wd, a.g * wa + b.g * wb + c.g * wc + d.g * wd,
            a.b * wa + b.b * wb + c.b * wc + d.b * wd, a.a * wa + b.a * wb + c.a * wc + d.a * wd};
}

float edge(P a, P b, P p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Pixel centres exactly on an edge belong to one side only, so the two
// triangles of a quad never blend the shared diagonal twice.
bool ownsTies(P a, P b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    return dy > 0 || (dy == 0 && dx < 0);
}

void drawTriangle(Image& img, const Quad& q, const P* v, const Vec2* uv, const RasterOptions& opt) {
    P a = v[0], b = v[1], c = v[2];
    Vec2 ua = uv[0], ub = uv[1], uc = uv[2];
    float area = edge(a, b, c);
    if (area == 0 || !std::isfinite(area)) return;
    if (area < 0) {
        std::swap(b, c);
        std::swap(ub, uc);
        area = -area;
    }
    float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    // Clamp in float first: converting an off-screen coordinate far out of int range is undefined.
    const float wf = float(img.width), hf = float(img.height);
    int x0 = int(std::floor(std::clamp(minX, 0.f, wf))), x1 = int(std::ceil(std::clamp(maxX, -1.f, wf - 1)));
    int y0 = int(std::floor(std::clamp(minY, 0.f, hf))), y1 = int(std::ceil(std::clamp(maxY, -1.f, hf - 1)));
    if (x0 > x1 || y0 > y1) return;

    const bool tie0 = ownsTies(b, c), tie1 = ownsTies(c, a), tie2 = ownsTies(a, b);
    const float inv = 1.f / area;
    constexpr float k = 1.f / 255.f;
    const float tr = q.color.r * k, tg = q.color.g * k, tb = q.color.b * k, ta = q.color.a * k;
    const bool additive = q.blend == BlendMode::Additive;

    // Edge functions are linear in x: step them along each row.
    const float d0 = -(c.y - b.y), d1 = -(a.y - c.y), d2 = -(b.y - a.y);
    for (int y = y0; y <= y1; ++y) {
        P p{float(x0) + 0.5f, float(y) + 0.5f};
        float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
        uint8_t* row = &img.rgba[size_t(y) * size_t(img.width) * 4];
        // Narrow the row to where all three edge functions can be >= 0; the
        // per-pixel test below still decides, so a loose bound is harmless.
        float lo = 0, hi = float(x1 - x0);
        bool empty = false;
        for (auto [w, d] : {std::pair{w0, d0}, std::pair{w1, d1}, std::pair{w2, d2}}) {
            if (d > 0) lo = std::max(lo, -w / d);
            else if (d < 0) hi = std::min(hi, -w / d);
            else if (w < 0) empty = true;
        }
        if (empty || lo > hi + 1) continue;
        int skip = std::max(0, int(lo) - 1);
        int xe = std::min(x1, x0 + int(hi) + 1);
        w0 += d0 * float(skip);
        w1 += d1 * float(skip);
        w2 += d2 * float(skip);
        for (int x = x0 + skip; x <= xe; ++x, w0 += d0, w1 += d1, w2 += d2) {
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            if ((w0 == 0 && !tie0) || (w1 == 0 && !tie1) || (w2 == 0 && !tie2)) continue;
            Texel s{1, 1, 1, 1};
            if (q.texture) {
                float l0 = w0 * inv, l1 = w1 * inv, l2 = w2 * inv;
                s = sample(*q.texture, l0 * ua.x + l1 * ub.x + l2 * uc.x, l0 * ua.y + l1 * ub.y + l2 * uc.y,
                           opt.sampling);
            }
            // Premultiplied source: texel times tint, alpha times quad alpha.
            float sa = s.a * ta;
            if (sa <= 0) continue;
            float pr = s.r * tr * ta * 255.f, pg = s.g * tg * ta * 255.f, pb = s.b * tb * ta * 255.f;
            uint8_t* d = row + size_t(x) * 4;
            if (additive) {
                d[0] = uint8_t(std::min(255.f, d[0] + pr + 0.5f));
                d[1] = uint8_t(std::min(255.f, d[1] + pg + 0.5f));
                d[2] = uint8_t(std::min(255.f, d[2] + pb + 0.5f));
                d[3] = uint8_t(std::min(255.f, d[3] + sa * 255.f + 0.5f));
            } else {
                float ia = 1 - sa;
                d[0] = uint8_t(std::min(255.f, pr + d[0] * ia + 0.5f));
                d[1] = uint8_t(std::min(255.f, pg + d[1] * ia + 0.5f));
                d[2] = uint8_t(std::min(255.f, pb + d[2] * ia + 0.5f));
                d[3] = uint8_t(std::min(255.f, sa * 255.f + d[3] * ia + 0.5f));
            }
        }
    }
}

}  // namespace

void rasterize(const RenderList& list, Image& image, const RasterOptions& opt) {
    if (image.width <= 0 || image.height <= 0) return;
    for (const Quad& q : list.quads) {
        if (q.color.a == 0) continue;
        // A texture whose pixels do not cover its size would be read past the end.
        if (q.texture && (q.texture->width() <= 0 || q.texture->height() <= 0 ||
                          q.texture->pixels().size() < size_t(q.texture->width()) * size_t(q.texture->height()) * 4))
            continue;
        bool finiteUv = true;
        for (const Vec2& t : q.uv) finiteUv = finiteUv && std::isfinite(t.x) && std::isfinite(t.y);
        if (!finiteUv) continue;
        P v[4];
        for (int i = 0; i < 4; ++i) {
            v[i].x = (q.corner[i].x - opt.offset.x) * opt.scale;
            v[i].y = float(image.height) - (q.corner[i].y - opt.offset.y) * opt.scale;
        }
        P t1[3] = {v[0], v[1], v[2]}, t2[3] = {v[0], v[2], v[3]};
        Vec2 u1[3] = {q.uv[0], q.uv[1], q.uv[2]}, u2[3] = {q.uv[0], q.uv[2], q.uv[3]};
        drawTriangle(image, q, t1, u1, opt);
        drawTriangle(image, q, t2, u2, opt);
    }
}

Image renderScene(Node* root, int width, int height, const RasterOptions& options, Color4 clear) {
    Image img(width, height, clear);
    RenderList list;
    collectScene(root, list);
    rasterize(list, img, options);
    return img;
}

std::string savePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return "png " + path + ": empty image";
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return "png " + path + ": cannot write";
    return {};
}

}  // namespace eng
