/*
 * Draws one picture, a SpriteFrame, as a scene node. The ways of choosing a picture end in show(),
 * which stores the frame and resizes the node to it. The setters around it keep frameName_ and
 * fileName_ exclusive, so describe() writes at most one source. Without a frame the sprite has
 * zero size and adds no quads.
 */
#include "engine/sprite.h"

#include <nlohmann/json.hpp>

#include "engine/quads.h"
#include "engine/texture_cache.h"

namespace eng {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Sprite> Sprite::create() { return RefPtr<Sprite>(new Sprite()); }

// A failed load still returns a sprite, just one with no frame, since the result of initWithFile()
// is dropped.
RefPtr<Sprite> Sprite::createWithFile(std::string_view file) {
    RefPtr<Sprite> s(new Sprite());
    s->initWithFile(file);
    return s;
}

RefPtr<Sprite> Sprite::createWithFrameName(std::string_view frameName) {
    RefPtr<Sprite> s(new Sprite());
    s->initWithFrameName(frameName);
    return s;
}

RefPtr<Sprite> Sprite::createWithFrame(RefPtr<SpriteFrame> frame) {
    RefPtr<Sprite> s(new Sprite());
    s->setSpriteFrame(std::move(frame));
    return s;
}

bool Sprite::initWithFile(std::string_view file) { return setTexture(file); }
bool Sprite::initWithFrameName(std::string_view frameName) { return setFrame(frameName); }

void Sprite::show(RefPtr<SpriteFrame> frame) {
    frame_ = std::move(frame);
    setContentSize(frame_ ? frame_->size() : Size{});
}

// A failed lookup returns before anything changes, so the old picture and names stay.
bool Sprite::setFrame(std::string_view frameName) {
    auto f = SpriteFrameCache::get().frame(frameName);
    if (!f) return false;
    show(f.value);
    frameName_ = std::string(frameName);
    fileName_.clear();
    return true;
}

void Sprite::setSpriteFrame(RefPtr<SpriteFrame> frame) {
    // The name is read before show() because the move there empties `frame`.
    frameName_ = frame ? frame->name() : std::string();
    fileName_.clear();
    show(std::move(frame));
}

bool Sprite::setTexture(std::string_view file) {
    auto t = TextureCache::get().load(file);
    if (!t) return false;
    show(SpriteFrame::wholeTexture(std::string(file), t.value));
    fileName_ = std::string(file);
    frameName_.clear();
    return true;
}

void Sprite::setTexture(RefPtr<Texture> texture) {
    frameName_.clear();
    fileName_ = texture ? texture->name() : std::string();
    show(texture ? SpriteFrame::wholeTexture(texture->name(), texture) : nullptr);
}

void Sprite::describe(nlohmann::json& out) const {
    Node::describe(out);
    if (!frameName_.empty()) out["frame"] = frameName_;
    else if (!fileName_.empty()) out["file"] = fileName_;
    if (flipX_) out["flipX"] = true;
    if (flipY_) out["flipY"] = true;
}

void Sprite::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    if (!frame_) return;
    // The quad covers the content size, not the frame's size, so resizing after show() stretches
    // the picture.
    Size cs = contentSize();
    addFrameQuad(out, world, Rect{{0, 0}, cs}, *frame_, quadColor(color(), opacity), blend_, flipX_, flipY_);
}

}  // namespace eng
