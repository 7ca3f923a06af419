#include <algorithm>
#include <atomic>

#include "engine/render_list.h"

namespace eng {

namespace {
std::atomic<uint64_t> nextTextureId{1};
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> pixels, PixelFormat format)
    : name_(std::move(name)),
      width_(width),
      height_(height),
      format_(format),
      pixels_(std::move(pixels)),
      id_(nextTextureId++) {}

Texture::Texture(std::string name, int width, int height, Source source)
    : name_(std::move(name)), width_(width), height_(height), source_(std::move(source)), id_(nextTextureId++) {}

const std::vector<uint8_t>& Texture::pixels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pixels_.empty() && source_ && !failed_) {
        pixels_ = source_();
        // A decoder that disagrees with the size the header promised is as good as failed.
        if (pixels_.size() != byteSize()) {
            pixels_.clear();
            pixels_.shrink_to_fit();
            failed_ = true;
        }
    }
    return pixels_;
}

bool Texture::resident() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pixels_.empty();
}

void Texture::releasePixels() {
    if (!source_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t>().swap(pixels_);
}

void Texture::markChanged(int top, int bottom) {
    // Only the latest change is kept in detail; a copy older than that is
    // updated whole (pages are small, and changes come once per label text).
    changedFromVersion_ = version_++;
    changedTop_ = std::clamp(top, 0, height_);
    changedBottom_ = std::clamp(bottom, changedTop_, height_);
}

std::pair<int, int> Texture::changedRowsSince(uint64_t version) const {
    if (version == version_) return {0, 0};
    if (version == changedFromVersion_) return {changedTop_, changedBottom_};
    return {0, height_};
}

}  // namespace eng
