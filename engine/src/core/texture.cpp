#include <atomic>

#include "engine/render_list.h"

namespace eng {

namespace {
std::atomic<uint64_t> nextTextureId{1};
}

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), pixels_(std::move(rgba)), id_(nextTextureId++) {}

}  // namespace eng
