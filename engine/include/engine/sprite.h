#pragma once
// A node showing one image: a sprite frame from the frame cache or a whole
// image file. Anchored at its centre; its content size is the frame's size.
#include <string>
#include <string_view>

#include "engine/node.h"
#include "engine/render_list.h"
#include "engine/sprite_frame_cache.h"

namespace eng {

class Sprite : public Node {
public:
    // An empty sprite (draws nothing until given a frame or texture).
    static RefPtr<Sprite> create();
    // Always returns a sprite; on a missing image or frame the error is
    // reported and the sprite stays empty (check hasImage()).
    static RefPtr<Sprite> createWithFile(std::string_view file);
    static RefPtr<Sprite> createWithFrameName(std::string_view frameName);
    static RefPtr<Sprite> createWithFrame(RefPtr<SpriteFrame> frame);

    const char* kind() const override { return "sprite"; }
    // Writes "frame" (a frame name) or "file" (an image file), plus "flipX"/"flipY" when set.
    void describe(nlohmann::json& out) const override;

    // Shows a frame of the frame cache; false (reported, image unchanged) if unknown.
    bool setFrame(std::string_view frameName);
    void setSpriteFrame(RefPtr<SpriteFrame> frame);
    // Shows a whole image file; false (reported, image unchanged) if it cannot load.
    bool setTexture(std::string_view file);
    // Shows a whole texture made in memory.
    void setTexture(RefPtr<Texture> texture);

    bool hasImage() const { return bool(frame_); }
    SpriteFrame* spriteFrame() const { return frame_.get(); }
    Texture* texture() const { return frame_ ? frame_->texture() : nullptr; }
    // The frame name when showing a frame, empty otherwise.
    const std::string& frameName() const { return frameName_; }
    // The image file when showing a file, empty otherwise.
    const std::string& fileName() const { return fileName_; }

    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }
    void setBlendMode(BlendMode b) { blend_ = b; }
    BlendMode blendMode() const { return blend_; }

    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

    // For subclasses created with `new`: the same as the create functions.
    bool initWithFile(std::string_view file);
    bool initWithFrameName(std::string_view frameName);

protected:
    Sprite();

private:
    void show(RefPtr<SpriteFrame> frame);

    RefPtr<SpriteFrame> frame_;
    std::string frameName_;
    std::string fileName_;
    bool flipX_ = false, flipY_ = false;
    BlendMode blend_ = BlendMode::Normal;
};

}  // namespace eng
