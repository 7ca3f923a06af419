/*
 * Keeps an image's logical size apart from the size of its stored pixels, which a density can make
 * smaller. Pixels are either handed over at construction or decoded from a source on first read,
 * and sourced ones can be dropped and decoded again. To change density, setDensity discards the
 * pixels and leaves decoding to the next read, while decodeDenser prepares a second buffer that
 * adoptDenser later swaps in. Buffers change hands under a mutex, and version numbers tell holders
 * of copies which rows to refresh.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/render_list.h"

namespace eng {

namespace {
std::atomic<uint64_t> nextTextureId{1};
}

// Rounds to the nearest texel but never below one: 100 at 0.25 gives 25, and 3 at 0.1 gives 1. A
// density of 1 or more, or NaN, keeps the logical length, and a negative length becomes 0.
int storedSide(int logical, float density) {
    if (logical <= 1) return std::max(logical, 0);
    if (!(density < 1)) return logical;
    return std::clamp(int(std::lround(double(logical) * double(density))), 1, logical);
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> pixels, PixelFormat format)
    : Texture(std::move(name), width, height, width, height, std::move(pixels), format) {}

Texture::Texture(std::string name, int width, int height, int storedWidth, int storedHeight,
                 std::vector<uint8_t> pixels, PixelFormat format)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      storedWidth_(storedWidth),
      storedHeight_(storedHeight),
      format_(format),
      pixels_(std::move(pixels)),
      id_(nextTextureId++) {
    // Taken from the widths alone: 50 stored for 100 logical gives 0.5.
    if (storedWidth_ < width_ && width_ > 0) density_ = float(storedWidth_) / float(width_);
}

Texture::Texture(std::string name, int width, int height, Source source)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      storedWidth_(width),
      storedHeight_(height),
      source_(std::move(source)),
      id_(nextTextureId++) {}

int Texture::storedWidth() const { return storedWidth_; }
int Texture::storedHeight() const { return storedHeight_; }

const std::vector<uint8_t>& Texture::pixels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pixels_.empty() && source_ && !failed_) {
        pixels_ = source_(storedWidth_, storedHeight_);
        // A decoder that disagrees with the size the header promised is as good as failed.
        if (pixels_.size() != byteSize()) {
            pixels_.clear();
            pixels_.shrink_to_fit();
            // Latched, so later reads return the empty buffer instead of running the source again.
            failed_ = true;
        }
        decodedBefore_ = true;
    }
    return pixels_;
}

bool Texture::setDensity(float density) {
    if (!source_ || !std::isfinite(density)) return false;
    density = std::clamp(density, 1.f / 64, 1.f);
    std::lock_guard<std::mutex> lock(mutex_);
    // Kept even when both rounded sides stay the same and the call returns false.
    density_ = density;
    const int w = storedSide(width_, density), h = storedSide(height_, density);
    if (w == storedWidth_ && h == storedHeight_) return false;
    storedWidth_ = w;
    storedHeight_ = h;
    std::vector<uint8_t>().swap(pixels_);
    std::vector<uint8_t>().swap(denser_);  // decoded for the old one
    // A new stored size is a new picture to whoever keeps a copy: every
    // older version differs in all rows.
    changedFromVersion_ = ++version_;
    return true;
}

bool Texture::decodedBefore() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodedBefore_ || !pixels_.empty();
}

void Texture::decodeDenser(float density) const {
    if (!source_ || !std::isfinite(density)) return;
    density = std::clamp(density, 1.f / 64, 1.f);
    const int w = storedSide(width_, density), h = storedSide(height_, density);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (failed_ || (w == storedWidth_ && h == storedHeight_)) return;
    }
    // Decoded outside the lock: drawing goes on from the pixels in use.
    std::vector<uint8_t> px = source_(w, h);
    // A wrong-sized result is dropped without setting failed_, so the pixels in use stay valid.
    if (px.size() != size_t(w) * size_t(h) * size_t(bytesPerTexel(format_))) return;
    std::lock_guard<std::mutex> lock(mutex_);
    denser_ = std::move(px);
    denserWidth_ = w;
    denserHeight_ = h;
    denserDensity_ = density;
}

bool Texture::adoptDenser(std::vector<uint8_t>* replaced) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (denser_.empty()) return false;
    pixels_.swap(denser_);
    // denser_ holds the old pixels after the first swap; the caller may take them, and whatever is
    // left in denser_ is freed next.
    if (replaced) replaced->swap(denser_);
    std::vector<uint8_t>().swap(denser_);
    storedWidth_ = denserWidth_;
    storedHeight_ = denserHeight_;
    density_ = denserDensity_;
    changedFromVersion_ = ++version_;  // all rows differ, as for setDensity
    return true;
}

bool Texture::resident() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pixels_.empty();
}

void Texture::releasePixels() {
    // Without a source the pixels could not be made again, so they stay.
    if (!source_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t>().swap(pixels_);
}

std::vector<uint8_t> Texture::takePixels() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Same reason: the caller gets a copy here, but the buffer itself when it can be decoded
    // again.
    if (!source_) return pixels_;
    std::vector<uint8_t> taken;
    taken.swap(pixels_);
    return taken;
}

void Texture::markChanged(int top, int bottom) {
    // Only the latest change is kept in detail; a copy older than that is
    // updated whole (pages are small, and changes come once per label text).
    changedFromVersion_ = version_++;
    changedTop_ = std::clamp(top, 0, storedHeight_);
    changedBottom_ = std::clamp(bottom, changedTop_, storedHeight_);
}

// If markChanged moved version_ from 5 to 6, a copy at 6 needs nothing, one at 5 the marked band
// and one at 4 the full height. After a density change changedFromVersion_ equals version_, so the
// band is never chosen and older copies get all rows.
std::pair<int, int> Texture::changedRowsSince(uint64_t version) const {
    if (version == version_) return {0, 0};
    if (version == changedFromVersion_) return {changedTop_, changedBottom_};
    return {0, storedHeight_};
}

}  // namespace eng
