/*
 * Finds which part of a texture window holds non-zero texels, working in square cells of kCell
 * texels. Cells are classified when first asked about and remembered, and recent whole answers are
 * kept too. TexelCoverageCache holds one such map per texture id; its of() brings the map up to
 * the texture's version, so callers should go through it before nonZeroWithin().
 */
#include "engine/texel_coverage.h"

#include <algorithm>
#include <cstring>

namespace eng {

// Cell counts round up so a partial cell at the edge is covered: if kCell were 8, a width of 20
// would give 27 / 8 = 3 cells. Every cell starts at 0, meaning not yet classified.
TexelCoverage::TexelCoverage(const Texture& texture)
    : width_(std::max(texture.storedWidth(), 0)),
      height_(std::max(texture.storedHeight(), 0)),
      cellsX_((width_ + kCell - 1) / kCell),
      cellsY_((height_ + kCell - 1) / kCell),
      format_(texture.format()),
      version_(texture.version()),
      cells_(size_t(cellsX_) * size_t(cellsY_), 0) {}

// The short-pixels answer is not stored in the cell, so the texels are examined once they return.
uint8_t TexelCoverage::classify(const Texture& texture, int cx, int cy) {
    uint8_t& cell = cells_[size_t(cy) * size_t(cellsX_) + size_t(cx)];
    const std::vector<uint8_t>& pixels = texture.pixels();
    // Pixels gone short since (a decode that failed): ink anywhere until they are back.
    if (pixels.size() < size_t(width_) * size_t(height_) * size_t(bytesPerTexel(format_))) return kAnyTexel;
    const uint8_t* px = pixels.data();
    const int x0 = cx * kCell, x1 = std::min(width_, x0 + kCell), y0 = cy * kCell, y1 = std::min(height_, y0 + kCell);
    bool any = false;
    if (format_ == PixelFormat::A8) {
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = px + size_t(y) * size_t(width_);
            uint8_t orBits = 0;
            for (int x = x0; x < x1; ++x) orBits |= row[x];
            any = any || orBits != 0;
        }
    } else {
        // Any non-zero byte of a texel counts, so a fully transparent texel with colour left in it
        // is still ink.
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = px + (size_t(y) * size_t(width_) + size_t(x0)) * 4;
            uint32_t orBits = 0;
            for (int x = x0; x < x1; ++x, row += 4) {
                uint32_t v;
                std::memcpy(&v, row, 4);
                orBits |= v;
            }
            any = any || orBits != 0;
        }
    }
    // kKnown sets a blank cell apart from one never looked at, which is 0.
    cell = uint8_t(kKnown | (any ? kAnyTexel : 0));
    return cell;
}

namespace {
// `window` cut to a width x height texture; empty when it misses it.
TexelBox within(TexelBox w, int width, int height) {
    return {std::max(w.x0, 0), std::max(w.y0, 0), std::min(w.x1, width - 1), std::min(w.y1, height - 1)};
}
}  // namespace

// Window edges are inclusive. The result is exact only to a cell and may be larger than the ink:
// with kCell 8, a window from x 10 to 40 and ink only at x 13 gives 10 to 15.
TexelBox TexelCoverage::nonZeroWithin(const Texture& texture, TexelBox window) {
    window = within(window, width_, height_);
    if (window.empty()) return {};
    for (int i = 0; i < answered_; ++i)
        if (answers_[i].window == window) return answers_[i].found;
    // Each side found by walking in from it to the first ink, so a window
    // inked to its edges (a backdrop, a sprite cut to its ink) looks at a
    // few cells, not all of them.
    const int left = window.x0 / kCell, right = window.x1 / kCell, top = window.y0 / kCell, bottom = window.y1 / kCell;
    auto rowInked = [&](int cy, int from, int to) {
        for (int cx = from; cx <= to; ++cx)
            if (cellAt(texture, cx, cy) & kAnyTexel) return true;
        return false;
    };
    auto columnInked = [&](int cx, int from, int to) {
        for (int cy = from; cy <= to; ++cy)
            if (cellAt(texture, cx, cy) & kAnyTexel) return true;
        return false;
    };
    int cy0 = top, cy1 = bottom, cx0 = left, cx1 = right;
    while (cy0 <= bottom && !rowInked(cy0, left, right)) ++cy0;
    // One inked row is known here, so the three walks below must stop and need no bounds test.
    // Columns are searched only between cy0 and cy1, since the rows outside are blank.
    if (cy0 <= bottom) {
        while (!rowInked(cy1, left, right)) --cy1;
        while (!columnInked(cx0, cy0, cy1)) ++cx0;
        while (!columnInked(cx1, cy0, cy1)) --cx1;
    }
    TexelBox found;
    if (cy0 <= bottom)
        found = {std::max(window.x0, cx0 * kCell), std::max(window.y0, cy0 * kCell),
                 std::min(window.x1, cx1 * kCell + kCell - 1), std::min(window.y1, cy1 * kCell + kCell - 1)};
    // The answers form a ring in which the newest overwrites the oldest. answered_ grows to
    // kAnswers when nextAnswer_ first wraps to 0, then stays there.
    answers_[nextAnswer_] = {window, found};
    nextAnswer_ = (nextAnswer_ + 1) % kAnswers;
    answered_ = std::max(answered_, nextAnswer_ == 0 ? kAnswers : nextAnswer_);
    return found;
}

// `bottom` is exclusive, and the range widens to whole cells: with kCell 8, rows 10 to 17 clear
// cell rows 1 and 2. All stored answers go as well, because any of them may span those rows.
void TexelCoverage::forgetRows(int top, int bottom) {
    top = std::clamp(top, 0, height_);
    bottom = std::clamp(bottom, top, height_);
    if (top == bottom) return;
    const size_t from = size_t(top / kCell) * size_t(cellsX_), to = size_t((bottom - 1) / kCell + 1) * size_t(cellsX_);
    std::fill(cells_.begin() + std::ptrdiff_t(from), cells_.begin() + std::ptrdiff_t(to), uint8_t(0));
    answered_ = nextAnswer_ = 0;
}

void TexelCoverage::follow(const Texture& texture) {
    if (texture.version() == version_) return;
    const auto [top, bottom] = texture.changedRowsSince(version_);
    forgetRows(top, bottom);
    version_ = texture.version();
}

// The result points into entries_, and a later call may reuse that entry for another texture, so
// don't hold on to it. Null means there are no complete pixels to read.
TexelCoverage* TexelCoverageCache::of(const Texture& texture) {
    ++clock_;
    const uint64_t id = texture.id();
    // ids_ runs parallel to entries_. Repeated calls for one texture skip the search, and an
    // unknown id leaves last_ at ids_.size().
    if (last_ >= ids_.size() || ids_[last_] != id) last_ = size_t(std::find(ids_.begin(), ids_.end(), id) - ids_.begin());
    if (last_ < ids_.size() && entries_[last_].storedWidth == texture.storedWidth() &&
        entries_[last_].storedHeight == texture.storedHeight()) {
        Entry& e = entries_[last_];
        e.used = clock_;
        e.coverage.follow(texture);
        return &e.coverage;
    }
    // New here, or a new stored size (a new picture: its old cells go).
    if (texture.storedWidth() <= 0 || texture.storedHeight() <= 0 || texture.pixels().size() < texture.byteSize())
        return nullptr;
    if (last_ >= ids_.size()) {
        if (entries_.size() < kEntries) {
            entries_.push_back(Entry{0, 0, 0, 0, TexelCoverage(texture)});
            ids_.push_back(0);
            last_ = entries_.size() - 1;
        } else {
            // When full, the entry with the oldest clock value is given up.
            last_ = size_t(std::min_element(entries_.begin(), entries_.end(),
                                            [](const Entry& a, const Entry& b) { return a.used < b.used; }) -
                           entries_.begin());
        }
    }
    entries_[last_] = Entry{id, texture.storedWidth(), texture.storedHeight(), clock_, TexelCoverage(texture)};
    ids_[last_] = id;
    return &entries_[last_].coverage;
}

size_t TexelCoverageCache::bytes() const {
    size_t n = entries_.size() * sizeof(Entry);
    for (const Entry& e : entries_) n += e.coverage.bytes();
    return n;
}

}  // namespace eng
