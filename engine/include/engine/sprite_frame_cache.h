#pragma once
// Sprite frames (named rectangles of a texture), atlas files that define them,
// and the process-wide frame cache the game's frame names resolve against.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/render_list.h"

namespace eng {

// Shared, immutable after creation. Holding a frame keeps its texture alive.
class SpriteFrame : public Ref {
public:
    SpriteFrame(std::string name, RefPtr<Texture> texture, Rect pixelRect);
    // A frame covering a whole texture.
    static RefPtr<SpriteFrame> wholeTexture(std::string name, RefPtr<Texture> texture);

    const std::string& name() const { return name_; }
    Texture* texture() const { return texture_.get(); }
    const RefPtr<Texture>& textureRef() const { return texture_; }
    // In texture pixels, origin top left.
    Rect rect() const { return rect_; }
    // Size in design points (one pixel of art is one point).
    Size size() const { return rect_.size; }
    // Texture coordinates 0..1, v = 0 at the top: u0,v0 top left; u1,v1 bottom right.
    float u0() const { return u0_; }
    float v0() const { return v0_; }
    float u1() const { return u1_; }
    float v1() const { return v1_; }

private:
    std::string name_;
    RefPtr<Texture> texture_;
    Rect rect_;
    float u0_ = 0, v0_ = 0, u1_ = 0, v1_ = 0;  // from the rectangle and the texture's logical size, which stay
};

// An atlas file parsed, before its texture is loaded.
struct AtlasDesc {
    std::string texture;  // asset name, already relative to the asset root
    struct Frame {
        std::string name;
        int x = 0, y = 0, w = 0, h = 0;
        // The page it is on, when not the atlas's own texture (asset name,
        // like `texture`). Frames shown enlarged go on a page of their own,
        // which alone is then kept dense while the rest stays at the screen's density.
        std::string texture;
    };
    std::vector<Frame> frames;  // in file order
};
// Parses atlas JSON text; `name` is the atlas's asset name (for the texture
// path and error messages). Frames must lie inside the texture once loaded.
Result<AtlasDesc> parseAtlas(std::string_view text, std::string_view name);

// An atlas with its texture and frames, owned by whoever loaded it (a
// skeleton keeps its own; the frame cache merges them into one name space).
struct Atlas {
    std::string name;
    RefPtr<Texture> texture;
    std::vector<RefPtr<Texture>> pages;  // the other textures frames are on, in file order
    std::map<std::string, RefPtr<SpriteFrame>, std::less<>> frames;
    SpriteFrame* find(std::string_view frame) const;
};
// Reads, parses and loads the texture of an atlas file; errors are reported once.
Result<Atlas> loadAtlas(std::string_view name);

class SpriteFrameCache {
public:
    static SpriteFrameCache& get();

    // Loads an atlas file's frames; loading the same atlas again is a no-op
    // (until removeAll). Returns the error, empty on success.
    std::string addAtlas(std::string_view atlasName);
    bool hasAtlas(std::string_view atlasName) const;
    void addFrame(RefPtr<SpriteFrame> frame);
    // Null if no loaded atlas has that frame (nothing is reported).
    SpriteFrame* find(std::string_view frameName) const;
    // Like find, but reports an unknown name ("frame <name>: not in any loaded atlas").
    Result<RefPtr<SpriteFrame>> frame(std::string_view frameName) const;
    // Empties the cache: frames and the list of loaded atlases.
    void removeAll();
    size_t size() const { return frames_.size(); }

private:
    SpriteFrameCache() = default;
    std::map<std::string, RefPtr<SpriteFrame>, std::less<>> frames_;
    std::vector<std::string> atlases_;
};

}  // namespace eng
