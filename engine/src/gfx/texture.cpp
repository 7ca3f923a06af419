#include <atomic>

#include "engine/render_list.h"

namespace eng {

namespace {
std::atomic<uint64_t> nextTextureId{1};
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), pixels_(std::move(rgba)),
      id_(nextTextureId++) {
    // A texture whose pixels do not match its size would be read past the end.
    size_t want = size_t(width_ > 0 ? width_ : 0) * size_t(height_ > 0 ? height_ : 0) * 4;
    pixels_.resize(want, 0);
}

}  // namespace eng
