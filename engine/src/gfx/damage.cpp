#include "engine/damage.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {

// More separate areas than this cost more to set up than they save.
constexpr size_t kMaxAreas = 6;

bool touch(const PixelRect& a, const PixelRect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

void addArea(std::vector<PixelRect>& areas, PixelRect r) {
    if (r.empty()) return;
    // Whatever the new area touches joins it, and so on until nothing touches.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < areas.size(); ++i) {
            if (touch(areas[i], r)) {
                r = unite(areas[i], r);
                areas.erase(areas.begin() + long(i));
                merged = true;
                break;
            }
        }
    }
    areas.push_back(r);
    if (areas.size() > kMaxAreas) {
        PixelRect all = areas[0];
        for (const PixelRect& a : areas) all = unite(all, a);
        areas.assign(1, all);
    }
}

}  // namespace

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect quadBounds(const Quad& q, int width, int height, float scale) {
    float minX = q.corner[0].x, maxX = minX, minY = q.corner[0].y, maxY = minY;
    for (const Vec2& c : q.corner) {
        // A corner that is not a number could hide the quad anywhere.
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return {0, 0, width, height};
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    // One pixel of margin: rasterizers round pixel centres on the edge either way.
    const float w = float(width), h = float(height);
    float x0 = std::clamp(std::floor(minX * scale) - 1, 0.f, w), x1 = std::clamp(std::ceil(maxX * scale) + 1, 0.f, w);
    float y0 = std::clamp(std::floor(h - maxY * scale) - 1, 0.f, h);
    float y1 = std::clamp(std::ceil(h - minY * scale) + 1, 0.f, h);
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

bool sameQuad(const Quad& a, const Quad& b) {
    if (a.texture != b.texture || (a.texture && a.texture->id() != b.texture->id())) return false;
    for (int i = 0; i < 4; ++i)
        if (!(a.corner[i] == b.corner[i]) || !(a.uv[i] == b.uv[i])) return false;
    return a.color == b.color && a.blend == b.blend;
}

TextureVersions textureVersions(const RenderList& list) {
    TextureVersions v;
    for (const Quad& q : list.quads)
        if (q.texture) v[q.texture->id()] = q.texture->version();
    return v;
}

std::vector<PixelRect> changedAreas(const RenderList& before, const TextureVersions& beforeVersions,
                                    const RenderList& now, int width, int height, float scale) {
    std::vector<PixelRect> areas;
    if (width <= 0 || height <= 0) return areas;
    const auto& a = before.quads;
    const auto& b = now.quads;
    auto unchanged = [&](const Quad& x, const Quad& y) {
        if (!sameQuad(x, y)) return false;
        if (!x.texture) return true;
        auto it = beforeVersions.find(x.texture->id());
        return it != beforeVersions.end() && it->second == x.texture->version();
    };
    // Frames mostly share a long head and tail; what lies between changed.
    size_t head = 0;
    while (head < a.size() && head < b.size() && unchanged(a[head], b[head])) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && unchanged(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    const size_t na = a.size() - head - tail, nb = b.size() - head - tail;
    auto dirty = [&](const Quad& q) {
        if (q.color.a != 0) addArea(areas, quadBounds(q, width, height, scale));
    };
    if (na == nb) {
        // Same count: pair them up, so an unchanged quad between two changed
        // ones (the backdrop between two moving sprites) stays clean.
        for (size_t i = head; i < head + na; ++i) {
            if (unchanged(a[i], b[i])) continue;
            dirty(a[i]);
            dirty(b[i]);
        }
    } else {
        for (size_t i = head; i < head + na; ++i) dirty(a[i]);
        for (size_t i = head; i < head + nb; ++i) dirty(b[i]);
    }
    return areas;
}

}  // namespace eng
