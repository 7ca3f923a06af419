#include "engine/layered_frame.h"

#include "engine/opaque_cover.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace eng {

namespace {

// At most one tile in this many starts its base again in one frame.
constexpr size_t kRestartsPerFrame = 4;

// Written in place: a frame keys every quad.
void setKey(LayeredFrame::QuadKey& k, const Quad& q) {
    k.texture = q.texture ? q.texture->id() : 0;
    k.version = q.texture ? q.texture->version() : 0;
    // By their bits (the web build's library has no std::bit_cast): the
    // corners and texture coordinates lie side by side, one copy.
    static_assert(offsetof(Quad, uv) == offsetof(Quad, corner) + sizeof q.corner);
    static_assert(sizeof q.corner + sizeof q.uv == sizeof k.geometry);
    std::memcpy(k.geometry, &q.corner[0], sizeof k.geometry);
    k.color = uint32_t(q.color.r) | uint32_t(q.color.g) << 8 | uint32_t(q.color.b) << 16 | uint32_t(q.color.a) << 24;
    k.blend = uint32_t(q.blend);
}

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

// What pixelBounds() needs of the frame, in vector lanes, set up once for all its quads.
struct BoundsFrame {
    F4 offset, scale, height, low, high;
    I4 limit;
    BoundsFrame(Vec2 o, float s, int width, int h) {
        const float w = float(width), fh = float(h);
        offset = F4{o.x, o.y, o.x, o.y};
        scale = F4{s, s, s, s};
        height = F4{0, fh, 0, fh};
        low = F4{} - 1;
        high = F4{w + 1, fh + 1, w + 1, fh + 1};
        limit = I4{width, h, width, h};
    }
};

// quadBounds() of the quad moved by -offset, without the copy and the
// library's rounding calls: a frame asks it of every quad, so it stays in
// vector lanes from the corners to the rectangle.
PixelRect pixelBounds(const Quad& q, const BoundsFrame& f) {
    using Halves = uint64_t __attribute__((vector_size(16)));
    // The corners two to a vector (x, y, x, y), moved as the renderer moves them.
    static_assert(sizeof q.corner == 2 * sizeof(F4));
    F4 a, b;
    std::memcpy(&a, &q.corner[0], sizeof a);
    std::memcpy(&b, &q.corner[2], sizeof b);
    a -= f.offset;
    b -= f.offset;
    // x - x is 0 for a finite x and not a number otherwise.
    const Halves finite = Halves((a - a == 0) & (b - b == 0));
    if ((finite[0] & finite[1]) != ~uint64_t(0)) return {0, 0, f.limit[0], f.limit[1]};
    // The least and most x and y, each in lanes 0 and 1.
    const F4 low = a < b ? a : b, high = a < b ? b : a;
    const F4 lowOther = __builtin_shufflevector(low, low, 2, 3, 0, 1);
    const F4 highOther = __builtin_shufflevector(high, high, 2, 3, 0, 1);
    const F4 least = lowOther < low ? lowOther : low, most = high < highOther ? highOther : high;
    // Left, top, right, bottom in pixels (y down the image); the first two
    // floored, the others ceiled, each a pixel out (quadBounds()'s margin),
    // all cut to the image. Clamped to just past the image first, so the
    // conversion stays in range.
    const F4 sides = __builtin_shufflevector(least, most, 0, 5, 4, 1);  // min x, max y, max x, min y
    F4 edges = f.height + sides * f.scale * F4{1, -1, 1, -1};
    edges = edges < f.low ? f.low : edges;
    edges = edges > f.high ? f.high : edges;
    I4 whole = __builtin_convertvector(edges, I4);
    const F4 back = __builtin_convertvector(whole, F4);
    // Truncation rounds toward zero: one down where it went up (floors),
    // one up where it went down (ceilings) (a true lane is -1); then the margin.
    whole += ((back > edges) & I4{-1, -1, 0, 0}) - ((back < edges) & I4{0, 0, -1, -1}) + I4{-1, -1, 1, 1};
    whole = whole < 0 ? I4{} : whole;
    whole = whole > f.limit ? f.limit : whole;
    I4 size = __builtin_shufflevector(whole, whole, 2, 3, 2, 3) - whole;
    size = size < 0 ? I4{} : size;
    return {whole[0], whole[1], size[0], size[1]};
}

// k where n is 2^k, -1 when n is no power of two.
int log2Exact(int n) {
    int k = 0;
    while (k < 30 && (1 << k) < n) ++k;
    return (1 << k) == n ? k : -1;
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// `row` holds at least r.w pixels of the fill colour.
void fillRect(Image& img, const PixelRect& r, const std::vector<uint32_t>& row) {
    for (int y = r.y; y < r.y + r.h; ++y)
        std::memcpy(&img.rgba[(size_t(y) * size_t(img.width) + size_t(r.x)) * 4], row.data(), size_t(r.w) * 4);
}

void copyRect(const Image& from, Image& to, const PixelRect& r) {
    for (int y = r.y; y < r.y + r.h; ++y) {
        const size_t at = (size_t(y) * size_t(from.width) + size_t(r.x)) * 4;
        std::memcpy(&to.rgba[at], &from.rgba[at], size_t(r.w) * 4);
    }
}

}  // namespace

LayeredFrame::LayeredFrame(SoftwareRenderer::Vectors vectors, int tileWidth, int tileHeight)
    : renderer_(vectors), tileW_(std::max(tileWidth, 1)), tileH_(std::max(tileHeight, 1)) {}

void LayeredFrame::reset() { valid_ = false; }

PixelRect LayeredFrame::tileRect(int tx, int ty) const {
    const int x = tx * tileW_, y = ty * tileH_;
    return {x, y, std::min(tileW_, width_ - x), std::min(tileH_, height_ - y)};
}

void LayeredFrame::measure(const RenderList& list, const RasterOptions& options) {
    const size_t n = list.quads.size();
    keys_.resize(n);
    bounds_.resize(n);
    hidden_.resize(n);
    hiders_.clear();
    // In locals: the stores below could alias them, and each quad would read them again.
    const int width = width_, height = height_;
    const BoundsFrame frame(options.offset, options.scale, width, height);
    for (size_t i = 0; i < n; ++i) {
        const Quad& q = list.quads[i];
        setKey(keys_[i], q);
        // Each quad's pixels; a quad that draws nothing (no opacity, off the
        // frame) touches no tile.
        PixelRect& b = bounds_[i];
        b = q.color.a != 0 ? pixelBounds(q, frame) : PixelRect{};
        // What it hides: only quads wide enough that what they hide can
        // pay for the rows it splits are asked.
        PixelRect& h = hidden_[i];
        h = {};
        if (b.w >= kMinCoverWidth && b.h >= kMinCover && q.blend == BlendMode::Normal && q.color.a == 255) {
            h = cover_.hidden(q, options, width, height);
            if (!h.empty()) hiders_.push_back(uint32_t(i));
        }
    }
}

void LayeredFrame::bin(const std::vector<PixelRect>& bounds, std::vector<uint32_t>& start,
                       std::vector<uint32_t>& quads) {
    const size_t tiles = size_t(tilesX_) * size_t(tilesY_);
    start.assign(tiles + 1, 0);
    // Each quad's tiles, worked out once for both passes. Bounds are never
    // negative: tiles a power of two wide and high (the usual ones) take
    // shifts instead of four divisions a quad.
    const int shiftX = log2Exact(tileW_), shiftY = log2Exact(tileH_);
    spans_.resize(bounds.size());
    for (size_t i = 0; i < bounds.size(); ++i) {
        const PixelRect& b = bounds[i];
        TileSpan& s = spans_[i];
        if (b.empty()) {
            s = {0, 0, -1, -1};
            continue;
        }
        if (shiftX >= 0 && shiftY >= 0)
            s = {b.x >> shiftX, b.y >> shiftY, (b.x + b.w - 1) >> shiftX, (b.y + b.h - 1) >> shiftY};
        else
            s = {b.x / tileW_, b.y / tileH_, (b.x + b.w - 1) / tileW_, (b.y + b.h - 1) / tileH_};
        for (int ty = s.y0; ty <= s.y1; ++ty) {
            uint32_t* row = &start[size_t(ty) * size_t(tilesX_) + 1];
            for (int tx = s.x0; tx <= s.x1; ++tx) ++row[tx];
        }
    }
    for (size_t t = 0; t < tiles; ++t) start[t + 1] += start[t];
    quads.resize(start[tiles]);
    // Filled in list order, so each tile's quads stay in drawing order.
    std::vector<uint32_t>& fill = gather_;
    fill.assign(start.begin(), start.end() - 1);
    for (size_t i = 0; i < bounds.size(); ++i) {
        const TileSpan& s = spans_[i];
        for (int ty = s.y0; ty <= s.y1; ++ty) {
            uint32_t* row = &fill[size_t(ty) * size_t(tilesX_)];
            for (int tx = s.x0; tx <= s.x1; ++tx) quads[row[tx]++] = uint32_t(i);
        }
    }
}

bool LayeredFrame::nothingKept() const {
    if (!valid_) return true;
    // The first quad of both lists touches every tile and changed: every
    // tile's quads differ from its first on.
    const PixelRect all{0, 0, width_, height_};
    const bool allMoved = !keys_.empty() && !lastKeys_.empty() && !(keys_[0] == lastKeys_[0]) &&
                          bounds_[0] == all && lastBounds_[0] == all;
    // Unless the first quad came back to where it was when the bases were
    // drawn (a shake that ended): they may hold what the tiles begin with.
    return allMoved && !(baseApart_ && !baseKeys_.empty() && keys_[0] == baseKeys_[0]);
}

void LayeredFrame::drawClipped(Image& image, uint32_t from, uint32_t to, int tx0, int ty0, int tx1, int ty1,
                               const RenderList& list, const RasterOptions& options) {
    gather_.clear();
    const PixelRect area = unite(tileRect(tx0, ty0), tileRect(tx1, ty1));
    size_t listed = 0;
    for (int ty = ty0; ty <= ty1; ++ty)
        listed += tileStart_[size_t(ty) * size_t(tilesX_) + size_t(tx1) + 1] - tileStart_[size_t(ty) * size_t(tilesX_) + size_t(tx0)];
    if (listed > to - from) {
        // Many tiles: the list itself, in order, is the shorter walk.
        for (uint32_t i = from; i < to; ++i)
            if (!intersect(bounds_[i], area).empty()) gather_.push_back(i);
    } else {
        for (int ty = ty0; ty <= ty1; ++ty)
            for (int tx = tx0; tx <= tx1; ++tx) {
                const size_t t = size_t(ty) * size_t(tilesX_) + size_t(tx);
                const auto begin = tileQuads_.begin() + tileStart_[t], end = tileQuads_.begin() + tileStart_[t + 1];
                for (auto it = std::lower_bound(begin, end, from); it != end && *it < to; ++it) gather_.push_back(*it);
            }
        if (tx1 > tx0 || ty1 > ty0) {
            std::sort(gather_.begin(), gather_.end());
            gather_.erase(std::unique(gather_.begin(), gather_.end()), gather_.end());
        }
    }
    drawGathered(image, area, list, options);
}

void LayeredFrame::drawGathered(Image& image, const PixelRect& area, const RenderList& list,
                                const RasterOptions& options) {
    if (gather_.empty()) return;
    // The pixels each quad hides, cut to the area, in list order.
    covers_.clear();
    coverOf_.clear();
    for (uint32_t i : gather_) {
        if (hidden_[i].empty()) continue;
        const PixelRect c = intersect(hidden_[i], area);
        if (c.w < kMinCover || c.h < kMinCover) continue;
        covers_.push_back(c);
        coverOf_.push_back(i);
    }
    // Where the covers from each on reach, to pass over the quads none of them touches at once.
    reach_.resize(covers_.size());
    for (size_t c = covers_.size(); c-- > 0;) reach_[c] = c + 1 < covers_.size() ? unite(covers_[c], reach_[c + 1]) : covers_[c];
    RasterOptions clipped = options;
    clipped.clip = area;
    sub_.quads.clear();
    auto flush = [&] {
        if (sub_.quads.empty()) return;
        renderer_.draw(sub_, image, clipped);
        sub_.quads.clear();
    };
    size_t later = 0;  // the first cover of a quad after the one at hand
    for (uint32_t i : gather_) {
        while (later < coverOf_.size() && coverOf_[later] <= i) ++later;
        const PixelRect mine = intersect(bounds_[i], area);
        if (mine.empty()) continue;
        // Drawn only where no later quad hides it.
        over_.clear();
        bool gone = false;
        const bool touched = later < covers_.size() && !intersect(reach_[later], mine).empty();
        for (size_t c = later; touched && c < covers_.size() && !gone; ++c) {
            const PixelRect both = intersect(covers_[c], mine);
            if (both.empty()) continue;
            gone = both == mine;
            over_.push_back(both);
        }
        if (gone) continue;
        if (over_.empty()) {
            sub_.quads.push_back(list.quads[i]);
            clippedPixels_ += mine.area();
            continue;
        }
        OpaqueCover::uncovered(mine, over_, parts_);
        if (!splitPays(mine, parts_)) {
            sub_.quads.push_back(list.quads[i]);
            clippedPixels_ += mine.area();
            continue;
        }
        flush();
        one_.quads.assign(1, list.quads[i]);
        for (const PixelRect& part : parts_) {
            RasterOptions o = options;
            o.clip = part;
            renderer_.draw(one_, image, o);
            clippedPixels_ += part.area();
        }
    }
    flush();
}

bool LayeredFrame::splitPays(const PixelRect& whole, const std::vector<PixelRect>& parts) {
    long pixels = 0, rows = 0;
    for (const PixelRect& p : parts) pixels += p.area(), rows += p.h;
    // Each part costs its own setup and its rows theirs again, in the
    // pixels the rasterizer would shade meanwhile.
    const long saved = whole.area() - pixels;
    const long spent = (rows - whole.h) * kRowCost + long(parts.size()) * kPartCost;
    return saved > spent;
}

bool LayeredFrame::tileHidden(size_t t, uint32_t from, uint32_t to) const {
    const PixelRect tile = tileRect(int(t % size_t(tilesX_)), int(t / size_t(tilesX_)));
    for (uint32_t j : hiders_)
        if (j >= from && j < to && intersect(hidden_[j], tile) == tile) return true;
    return false;
}

void LayeredFrame::startRows(int ty0, int ty1) {
    for (int ty = ty0; ty <= ty1; ++ty) {
        const uint8_t* row = &dirty_[size_t(ty) * size_t(tilesX_)];
        for (int tx = 0; tx < tilesX_;) {
            const uint8_t start = row[tx];
            if (start == Clean) {
                ++tx;
                continue;
            }
            const int first = tx;
            while (tx + 1 < tilesX_ && row[tx + 1] == start) ++tx;
            const PixelRect area = unite(tileRect(first, ty), tileRect(tx, ty));
            if (start == FromBase) copyRect(base_, frame_, area);
            else if (start == FromClear) fillRect(frame_, area, clearRow_);
            PixelRect* last = changed_.empty() ? nullptr : &changed_.back();
            if (last && last->y == area.y && last->x + last->w == area.x) last->w += area.w;
            else changed_.push_back(area);
            ++tx;
        }
    }
}

void LayeredFrame::drawIntervals(Image& image, const std::vector<Interval>& intervals, const RenderList& list,
                                 const RasterOptions& options, bool starting) {
    const size_t across = size_t(tilesX_);
    for (int ty0 = 0; ty0 < tilesY_;) {
        // Rows of tiles that want the same are drawn as one band.
        const auto row = intervals.begin() + long(size_t(ty0) * across);
        int ty1 = ty0;
        while (ty1 + 1 < tilesY_ && std::equal(row, row + long(across), row + long(size_t(ty1 + 1 - ty0) * across),
                                              [](const Interval& a, const Interval& b) {
                                                  return a.from == b.from && a.to == b.to;
                                              }))
            ++ty1;
        // Started just before they are drawn, so the rows copied from the
        // base are still in the cache when the quads over them read them.
        if (starting) startRows(ty0, ty1);
        // Cut the band's intervals at every end: each piece between two cuts
        // is drawn in one go over each run of neighbouring tiles that want
        // it, and pieces go in list order, so every tile draws its quads in order.
        cuts_.clear();
        for (size_t x = 0; x < across; ++x)
            if (row[long(x)].from < row[long(x)].to) cuts_.push_back(row[long(x)].from), cuts_.push_back(row[long(x)].to);
        std::sort(cuts_.begin(), cuts_.end());
        cuts_.erase(std::unique(cuts_.begin(), cuts_.end()), cuts_.end());
        for (size_t c = 0; c + 1 < cuts_.size(); ++c) {
            const uint32_t from = cuts_[c], to = cuts_[c + 1];
            auto wants = [&](int x) { return row[x].from <= from && to <= row[x].to; };
            for (int tx = 0; tx < tilesX_; ++tx) {
                if (!wants(tx)) continue;
                const int first = tx;
                while (tx + 1 < tilesX_ && wants(tx + 1)) ++tx;
                drawClipped(image, from, to, first, ty0, tx, ty1, list, options);
            }
        }
        ty0 = ty1 + 1;
    }
}

const std::vector<PixelRect>& LayeredFrame::draw(const RenderList& list, int width, int height,
                                                 const RasterOptions& options, Color4 clear) {
    changed_.clear();
    clippedPixels_ = 0;
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width != width_ || height != height_ || !(options.scale == options_.scale) ||
        !(options.offset == options_.offset) || options.sampling != options_.sampling || !(clear == clear_)) {
        width_ = width;
        height_ = height;
        options_ = options;
        options_.clip = {};
        clear_ = clear;
        const uint8_t bytes[4] = {clear.r, clear.g, clear.b, clear.a};
        uint32_t word;
        std::memcpy(&word, bytes, 4);
        clearRow_.assign(size_t(width), word);
        frame_ = Image(width, height, clear);
        base_ = Image(width, height, clear);
        tilesX_ = (width + tileW_ - 1) / tileW_;
        tilesY_ = (height + tileH_ - 1) / tileH_;
        valid_ = false;
    }
    if (width_ == 0 || height_ == 0) return changed_;
    measure(list, options_);
    const size_t tiles = size_t(tilesX_) * size_t(tilesY_);
    if (nothingKept()) {
        // No tile keeps anything (a shake moves the backdrop under all of
        // them): the list is drawn whole, and the tiles' quads are only
        // sorted out when a later frame compares with this one.
        const PixelRect all{0, 0, width_, height_};
        // The clear colour shows only where no quad hides it.
        covers_.clear();
        for (const PixelRect& h : hidden_)
            if (!h.empty()) covers_.push_back(h);
        OpaqueCover::uncovered(all, covers_, parts_);
        clearParts_.swap(parts_);
        // In bands of rows, each cleared and drawn before the next, so that
        // the quads over a band find its rows still in the cache.
        const size_t bands = size_t((height_ + kWholeBandRows - 1) / kWholeBandRows);
        // Each band's quads, in order, sorted out in one pass as tiles are:
        // counted per band, then placed.
        auto eachBand = [](const PixelRect& b, auto&& f) {
            if (b.empty()) return;
            for (int k = b.y / kWholeBandRows; k <= (b.y + b.h - 1) / kWholeBandRows; ++k) f(size_t(k));
        };
        cuts_.assign(bands + 1, 0);
        for (const PixelRect& b : bounds_) eachBand(b, [&](size_t k) { ++cuts_[k + 1]; });
        for (size_t k = 0; k < bands; ++k) cuts_[k + 1] += cuts_[k];
        bandQuads_.resize(cuts_[bands]);
        bandFill_.assign(cuts_.begin(), cuts_.end() - 1);
        for (uint32_t i = 0; i < uint32_t(bounds_.size()); ++i)
            eachBand(bounds_[i], [&](size_t k) { bandQuads_[bandFill_[k]++] = i; });
        for (size_t k = 0; k < bands; ++k) {
            const int y = int(k) * kWholeBandRows;
            const PixelRect band{0, y, width_, std::min(kWholeBandRows, height_ - y)};
            for (const PixelRect& part : clearParts_) {
                const PixelRect r = intersect(part, band);
                if (!r.empty()) fillRect(frame_, r, clearRow_);
            }
            gather_.assign(bandQuads_.begin() + cuts_[k], bandQuads_.begin() + cuts_[k + 1]);
            drawGathered(frame_, band, list, options_);
        }
        changed_.push_back(all);
        // The base is left as it was: what the tiles' bases hold is set
        // aside with the list they were drawn from, so that the frames after
        // a shake can start from them again.
        if (!valid_) {
            baseCount_.assign(tiles, 0);
            baseApart_ = false;
        } else if (lastBinned_) {
            std::swap(lastKeys_, baseKeys_);
            std::swap(lastTileStart_, baseTileStart_);
            std::swap(lastTileQuads_, baseTileQuads_);
            baseApart_ = true;
        }
        lastBinned_ = false;
        std::swap(keys_, lastKeys_);
        std::swap(bounds_, lastBounds_);
        valid_ = true;
        return changed_;
    }
    bin(bounds_, tileStart_, tileQuads_);
    // Right after a frame drawn whole, a front that kept still may only be
    // a shake's pause: no base is started on it yet.
    const bool afterWhole = !lastBinned_;
    if (afterWhole) bin(lastBounds_, lastTileStart_, lastTileQuads_);
    const auto n = uint32_t(list.quads.size());
    // Where each tile's quads stop being the ones it drew last: from there on it draws anew.
    newBase_.resize(tiles);
    dirty_.assign(tiles, 0);
    for (size_t t = 0; t < tiles; ++t) {
        const uint32_t cs = tileStart_[t], cn = tileStart_[t + 1] - cs;
        const uint32_t ls = lastTileStart_[t], ln = lastTileStart_[t + 1] - ls;
        uint32_t m = 0;
        while (m < cn && m < ln && keys_[tileQuads_[cs + m]] == lastKeys_[lastTileQuads_[ls + m]]) ++m;
        const bool same = m == cn && m == ln;
        dirty_[t] = !same;
        if (afterWhole) {
            // The base is used again where this list's quads for the tile
            // begin with those it was drawn from; it neither grows nor
            // starts again until the front has kept still a frame.
            newBase_[t] = baseHolds(t) ? baseCount_[t] : 0;
            continue;
        }
        newBase_[t] = same ? baseCount_[t] : m;
    }
    // The list index of a tile's k-th quad, or the list's end.
    auto at = [&](size_t t, uint32_t k) {
        return tileStart_[t] + k < tileStart_[t + 1] ? tileQuads_[tileStart_[t] + k] : n;
    };
    // The bases first: grown by the quads that kept still, or drawn again
    // from the clear colour when one they hold changed.
    intervals_.assign(tiles, Interval{});
    size_t restarts = 0;
    for (size_t t = 0; t < tiles; ++t) {
        const uint32_t b = baseCount_[t], m = newBase_[t];
        if (!dirty_[t] || m == 0 || m == b) continue;
        if (m < b || b == 0) {
            // Starting a base again costs its fill and a copy on top of the
            // drawing: when the whole screen settles at once, a few tiles a
            // frame start theirs, the others draw straight into the frame.
            if (afterWhole || ++restarts > tiles / kRestartsPerFrame + 1) {
                newBase_[t] = 0;
                continue;
            }
            if (!tileHidden(t, 0, at(t, m))) fillRect(base_, tileRect(int(t % size_t(tilesX_)), int(t / size_t(tilesX_))), clearRow_);
            intervals_[t] = {0, at(t, m)};
        } else {
            intervals_[t] = {at(t, b), at(t, m)};
        }
    }
    drawIntervals(base_, intervals_, list, options_);
    // Each changed tile starts from its base, the clear colour, or nothing
    // where a quad it draws hides all of it, and draws what follows; one
    // changed area per run of them.
    for (size_t t = 0; t < tiles; ++t)
        if (dirty_[t]) dirty_[t] = tileHidden(t, at(t, newBase_[t]), n) ? Hidden : newBase_[t] > 0 ? FromBase : FromClear;
    for (size_t t = 0; t < tiles; ++t) intervals_[t] = dirty_[t] ? Interval{at(t, newBase_[t]), n} : Interval{};
    drawIntervals(frame_, intervals_, list, options_, true);
    // Runs stacked with the same ends become one area.
    size_t kept = 0;
    for (size_t i = 0; i < changed_.size(); ++i) {
        bool merged = false;
        for (size_t j = kept; j-- > 0;) {
            PixelRect& a = changed_[j];
            if (a.y + a.h < changed_[i].y) break;
            if (a.x == changed_[i].x && a.w == changed_[i].w && a.y + a.h == changed_[i].y) {
                a.h += changed_[i].h;
                merged = true;
                break;
            }
        }
        if (!merged) changed_[kept++] = changed_[i];
    }
    changed_.resize(kept);
    std::swap(keys_, lastKeys_);
    std::swap(bounds_, lastBounds_);
    lastBinned_ = true;
    std::swap(tileStart_, lastTileStart_);
    std::swap(tileQuads_, lastTileQuads_);
    std::swap(baseCount_, newBase_);
    baseApart_ = false;
    valid_ = true;
    return changed_;
}

bool LayeredFrame::baseHolds(size_t t) const {
    const uint32_t b = baseCount_[t];
    if (b == 0 || !baseApart_) return false;
    const uint32_t cs = tileStart_[t], bs = baseTileStart_[t];
    if (tileStart_[t + 1] - cs < b) return false;
    for (uint32_t k = 0; k < b; ++k)
        if (!(keys_[tileQuads_[cs + k]] == baseKeys_[baseTileQuads_[bs + k]])) return false;
    return true;
}

}  // namespace eng
