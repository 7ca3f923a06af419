#include "engine/texture_cache.h"

#include <climits>

#include "stb_image.h"

namespace eng {

Result<RefPtr<Texture>> decodePng(const std::vector<uint8_t>& bytes, std::string_view name) {
    Result<RefPtr<Texture>> r;
    if (bytes.empty()) {
        r.error = Assets::get().fail(name, "empty file, not a PNG");
        return r;
    }
    if (bytes.size() > size_t(INT_MAX)) {
        r.error = Assets::get().fail(name, "file too large");
        return r;
    }
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp)) {
        r.error = Assets::get().fail(name, std::string("not a readable PNG: ") + stbi_failure_reason());
        return r;
    }
    // Refuse sizes that could only come from a corrupt header before allocating.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        r.error = Assets::get().fail(name, "image size " + std::to_string(w) + "x" + std::to_string(h) +
                                               " out of range");
        return r;
    }
    unsigned char* px = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, 4);
    if (!px) {
        r.error = Assets::get().fail(name, std::string("PNG decode failed: ") + stbi_failure_reason());
        return r;
    }
    std::vector<uint8_t> rgba(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    r.value = makeRef<Texture>(std::string(name), w, h, std::move(rgba));
    return r;
}

TextureCache& TextureCache::get() {
    static TextureCache instance;
    return instance;
}

Result<RefPtr<Texture>> TextureCache::load(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) return {it->second, {}};
    Result<RefPtr<Texture>> r;
    auto bytes = Assets::get().readBytes(name);
    if (!bytes) {
        r.error = bytes.error;
        return r;
    }
    r = decodePng(bytes.value, name);
    if (r) textures_.emplace(std::string(name), r.value);
    return r;
}

void TextureCache::add(const std::string& name, RefPtr<Texture> texture) {
    textures_[name] = std::move(texture);
}

bool TextureCache::contains(std::string_view name) const { return textures_.find(name) != textures_.end(); }

size_t TextureCache::removeUnused() {
    size_t dropped = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->refCount() == 1) {
            it = textures_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

void TextureCache::remove(std::string_view name) {
    if (auto it = textures_.find(name); it != textures_.end()) textures_.erase(it);
}

void TextureCache::clear() { textures_.clear(); }

}  // namespace eng
