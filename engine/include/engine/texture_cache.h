#pragma once
// PNG decoding and the cache of textures by asset name. The cache holds one
// reference; anything that draws a texture (sprites, frames, glyph pages)
// holds another, which is how "drop textures no node uses" can tell.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/render_list.h"

namespace eng {

// Decodes PNG bytes to RGBA8. `name` only labels the texture and the error.
Result<RefPtr<Texture>> decodePng(const std::vector<uint8_t>& bytes, std::string_view name);

class TextureCache {
public:
    static TextureCache& get();

    // The texture for an image asset, loaded and decoded on first use.
    // Errors are reported once (see Assets::fail) and returned.
    Result<RefPtr<Texture>> load(std::string_view name);
    // Null when the image is missing or broken (the error is reported).
    RefPtr<Texture> texture(std::string_view name) { return load(name).value; }
    // Puts a texture made in memory under a name (replacing any older one).
    void add(const std::string& name, RefPtr<Texture> texture);
    bool contains(std::string_view name) const;
    // Drops every texture nothing else references; returns how many.
    size_t removeUnused();
    void remove(std::string_view name);
    void clear();
    size_t size() const { return textures_.size(); }

private:
    TextureCache() = default;
    std::map<std::string, RefPtr<Texture>, std::less<>> textures_;
};

}  // namespace eng
