#include "engine/opaque_cover.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// How far inside a quad's edges a pixel centre must be to count as drawn,
// in pixels: corners are rounded to 1/256 of a pixel before rasterizing.
constexpr double kEdgeMargin = 1.0 / 32;
// How far from the edge of the opaque texels a texture position must stay,
// in texels: the rasterizer's fixed point, plus its float setup on large
// textures (by texels of the texture's size).
constexpr double kTexelMargin = 1.0 / 16;
constexpr double kTexelMarginPerTexel = 1.0 / 4096;
// The pixels (first, last) along one axis whose centres lie inside the
// quad's edges at `e0` and `e1` (pixel coordinates) and whose texture
// positions, `t0` at e0 and `t1` at e1 in texels (centre-relative), read
// only texels lo..hi-1 with their right or lower neighbours. first > last
// when there are none.
std::pair<int, int> hiddenAlong(double e0, double e1, double t0, double t1, int lo, int hi, int texels,
                                bool textured) {
    const double a = std::min(e0, e1) + kEdgeMargin, b = std::max(e0, e1) - kEdgeMargin;
    double from = std::ceil(a - 0.5), to = std::floor(b - 0.5);
    if (textured) {
        // A bilinear sample reads the texel at floor(t) and the next one; a
        // nearest one, a texel between them.
        const double slope = (t1 - t0) / (e1 - e0);
        const double margin = kTexelMargin + kTexelMarginPerTexel * texels + std::abs(slope) / 256;
        const double tlo = lo + margin, thi = hi - 1 - margin;
        if (tlo > thi) return {1, 0};
        if (slope == 0) {
            if (t0 < tlo || t0 > thi) return {1, 0};
        } else {
            // Pixel centres c with tlo <= t0 + slope * (c - e0) <= thi.
            double c0 = e0 + (tlo - t0) / slope, c1 = e0 + (thi - t0) / slope;
            if (c0 > c1) std::swap(c0, c1);
            from = std::max(from, std::ceil(c0 - 0.5));
            to = std::min(to, std::floor(c1 - 0.5));
        }
    }
    if (!(from <= to) || !std::isfinite(from) || !std::isfinite(to)) return {1, 0};
    // Within int range; the caller cuts the result to the image.
    return {int(std::max(from, -1.0e9)), int(std::min(to, 1.0e9))};
}

}  // namespace

PixelRect OpaqueCover::hidden(const Quad& q, const RasterOptions& options, int width, int height) {
    if (q.blend != BlendMode::Normal || q.color.a != 255) return {};
    const Vec2* c = q.corner;
    // Level: corners 0-1 and 3-2 share their heights, 0-3 and 1-2 their columns.
    if (!(c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x)) return {};
    const Vec2* uv = q.uv;
    if (!(uv[0].x == uv[3].x && uv[1].x == uv[2].x && uv[0].y == uv[1].y && uv[2].y == uv[3].y)) return {};
    // As the renderer places them: x to the right, y down the image.
    const double x0 = (double(c[0].x) - options.offset.x) * options.scale;
    const double x1 = (double(c[1].x) - options.offset.x) * options.scale;
    const double yBottom = double(height) - (double(c[0].y) - options.offset.y) * options.scale;
    const double yTop = double(height) - (double(c[3].y) - options.offset.y) * options.scale;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(yBottom) || !std::isfinite(yTop) || x0 == x1 ||
        yBottom == yTop)
        return {};
    std::pair<int, int> xs, ys;
    if (!q.texture) {
        xs = hiddenAlong(x0, x1, 0, 0, 0, 0, 0, false);
        ys = hiddenAlong(yTop, yBottom, 0, 0, 0, 0, 0, false);
    } else {
        const Texture& t = *q.texture;
        const int w = t.storedWidth(), h = t.storedHeight();
        if (t.format() != PixelFormat::Rgba8 || w <= 0 || h <= 0) return {};
        for (const Vec2& p : {uv[0], uv[2]})
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return {};
        // Texture positions at the quad's edges, centre-relative.
        const double u0 = double(uv[0].x) * w - 0.5, u1 = double(uv[1].x) * w - 0.5;
        const double vBottom = double(uv[0].y) * h - 0.5, vTop = double(uv[3].y) * h - 0.5;
        // The texels it shows (by its texture coordinates alone, so every
        // quad of one sprite frame asks the same).
        auto span = [](double a, double b, int n) {
            const double lo = std::clamp(std::floor(std::min(a, b)), 0.0, double(n - 1));
            const double hi = std::clamp(std::floor(std::max(a, b)) + 2, 1.0, double(n));
            return std::pair<int, int>{int(lo), int(hi)};
        };
        const auto [wx0, wx1] = span(u0, u1, w);
        const auto [wy0, wy1] = span(vTop, vBottom, h);
        const Texels opaque = opaqueWithin(t, {wx0, wy0, wx1, wy1});
        if (opaque.empty()) return {};
        xs = hiddenAlong(x0, x1, u0, u1, opaque.x0, opaque.x1, w, true);
        ys = hiddenAlong(yBottom, yTop, vBottom, vTop, opaque.y0, opaque.y1, h, true);
    }
    const int px0 = std::max(xs.first, 0), px1 = std::min(xs.second, width - 1);
    const int py0 = std::max(ys.first, 0), py1 = std::min(ys.second, height - 1);
    if (px0 > px1 || py0 > py1) return {};
    return {px0, py0, px1 - px0 + 1, py1 - py0 + 1};
}

OpaqueCover::Texels OpaqueCover::opaqueWithin(const Texture& texture, Texels window) {
    const int w = texture.storedWidth(), h = texture.storedHeight();
    window = {std::max(window.x0, 0), std::max(window.y0, 0), std::min(window.x1, w), std::min(window.y1, h)};
    ++clock_;
    auto same = [&](const Known& k) {
        return k.texture == texture.id() && k.version == texture.version() && k.storedWidth == w &&
               k.storedHeight == h && k.window == window;
    };
    // Quads in a row mostly show one sprite frame: the last answer first.
    if (last_ < known_.size() && same(known_[last_])) {
        known_[last_].used = clock_;
        return known_[last_].opaque;
    }
    for (size_t i = 0; i < known_.size(); ++i)
        if (same(known_[i])) {
            known_[i].used = clock_;
            last_ = i;
            return known_[i].opaque;
        }
    Texels best;
    const std::vector<uint8_t>& px = texture.pixels();
    if (texture.format() == PixelFormat::Rgba8 && px.size() >= texture.byteSize() && !window.empty())
        best = largestOpaque(px.data(), size_t(w) * 4, window);
    const Known k{texture.id(), texture.version(), w, h, window, best, clock_};
    if (known_.size() < kKnown) {
        last_ = known_.size();
        known_.push_back(k);
    } else {
        last_ = size_t(std::min_element(known_.begin(), known_.end(),
                                        [](const Known& a, const Known& b) { return a.used < b.used; }) -
                       known_.begin());
        known_[last_] = k;
    }
    return best;
}

OpaqueCover::Texels OpaqueCover::largestOpaque(const uint8_t* px, size_t stride, Texels window) {
    const int across = window.x1 - window.x0, down = window.y1 - window.y0;
    auto alpha = [&](int x, int y) { return px[size_t(y) * stride + size_t(x) * 4 + 3]; };
    // A backdrop is opaque throughout: one pass tells.
    bool all = true;
    for (int y = window.y0; y < window.y1 && all; ++y)
        for (int x = window.x0; x < window.x1; ++x) all = all && alpha(x, y) == 255;
    if (all) return window;
    // A big window is searched in cells of texels (a cell counts when all
    // of its texels are opaque), which only trims the answer by under a
    // cell a side; a sprite's, texel by texel.
    const int cell = long(across) * down > kExactTexels ? kCellTexels : 1;
    const int cellsX = across / cell, cellsY = down / cell;
    if (cellsX == 0 || cellsY == 0) return {};
    auto opaqueCell = [&](int cx, int cy) {
        for (int y = window.y0 + cy * cell; y < window.y0 + (cy + 1) * cell; ++y)
            for (int x = window.x0 + cx * cell; x < window.x0 + (cx + 1) * cell; ++x)
                if (alpha(x, y) != 255) return false;
        return true;
    };
    // Row by row, each column's run of opaque cells ending there; the
    // largest rectangle under those heights, by a stack of rising ones.
    Texels best;
    long bestArea = 0;
    heights_.assign(size_t(cellsX) + 1, 0);
    for (int cy = 0; cy < cellsY; ++cy) {
        for (int cx = 0; cx < cellsX; ++cx) heights_[size_t(cx)] = opaqueCell(cx, cy) ? heights_[size_t(cx)] + 1 : 0;
        stack_.clear();
        for (int cx = 0; cx <= cellsX; ++cx) {
            const int here = cx < cellsX ? heights_[size_t(cx)] : 0;
            while (!stack_.empty() && heights_[size_t(stack_.back())] >= here) {
                const int top = heights_[size_t(stack_.back())];
                stack_.pop_back();
                const int left = stack_.empty() ? 0 : stack_.back() + 1;
                if (long(top) * (cx - left) > bestArea) {
                    bestArea = long(top) * (cx - left);
                    best = {window.x0 + left * cell, window.y0 + (cy + 1 - top) * cell, window.x0 + cx * cell,
                            window.y0 + (cy + 1) * cell};
                }
            }
            if (cx < cellsX) stack_.push_back(cx);
        }
    }
    return best;
}

void OpaqueCover::uncovered(const PixelRect& region, const std::vector<PixelRect>& covers,
                            std::vector<PixelRect>& out) {
    out.clear();
    if (region.empty()) return;
    // Band edges: the region's and every cover's, inside it.
    std::vector<int> ys{region.y, region.y + region.h};
    for (const PixelRect& c : covers) {
        if (c.empty()) continue;
        if (c.y > region.y && c.y < region.y + region.h) ys.push_back(c.y);
        if (c.y + c.h > region.y && c.y + c.h < region.y + region.h) ys.push_back(c.y + c.h);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<std::pair<int, int>> spans, open;  // columns [from, to) a band leaves
    size_t openFrom = 0;  // where the last band's rectangles start in `out`
    for (size_t b = 0; b + 1 < ys.size(); ++b) {
        const int y0 = ys[b], y1 = ys[b + 1];
        spans.clear();
        for (const PixelRect& c : covers)
            if (!c.empty() && c.y <= y0 && c.y + c.h >= y1 && c.x < region.x + region.w && c.x + c.w > region.x)
                spans.push_back({std::max(c.x, region.x), std::min(c.x + c.w, region.x + region.w)});
        std::sort(spans.begin(), spans.end());
        // The columns between the covers, left to right.
        std::vector<std::pair<int, int>> left;
        int x = region.x;
        for (const auto& [from, to] : spans) {
            if (from > x) left.push_back({x, from});
            x = std::max(x, to);
        }
        if (x < region.x + region.w) left.push_back({x, region.x + region.w});
        if (b > 0 && left == open) {
            for (size_t i = openFrom; i < out.size(); ++i) out[i].h += y1 - y0;
            continue;
        }
        openFrom = out.size();
        for (const auto& [from, to] : left) out.push_back({from, y0, to - from, y1 - y0});
        open = std::move(left);
    }
}

}  // namespace eng
