/*
 * Implements a button with separate images for its normal, pressed and disabled states. The
 * loaders fill their slots through load(), which gets a SpriteFrame for an atlas frame or a file
 * alike. When drawing, collectQuads() takes the image currentFrame() picks for the node's state
 * and stretches it over the content size.
 */
#include "engine/button.h"

#include <nlohmann/json.hpp>

#include "engine/quads.h"
#include "engine/texture_cache.h"

namespace eng {

RefPtr<SpriteFrame> loadWidgetImage(std::string_view name, ImageSource source) {
    if (source == ImageSource::Frame) return SpriteFrameCache::get().frame(name).value;
    auto tex = TextureCache::get().load(name);
    if (!tex.ok() || !tex.value) return nullptr;
    return SpriteFrame::wholeTexture(std::string(name), tex.value);
}

Button::Button() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Button> Button::create() { return RefPtr<Button>(new Button()); }

RefPtr<Button> Button::create(std::string_view normal, ImageSource source) {
    auto b = create();
    b->loadTextureNormal(normal, source);
    return b;
}

bool Button::load(Image& slot, std::string_view name, ImageSource source) {
    // The slot is written only after success, so a failed load keeps the image that was there.
    RefPtr<SpriteFrame> frame = loadWidgetImage(name, source);
    if (!frame) return false;
    slot.name = std::string(name);
    slot.source = source;
    slot.frame = frame;
    return true;
}

bool Button::loadTextureNormal(std::string_view name, ImageSource source) {
    if (!load(normal_, name, source)) return false;
    // Calling the Node version leaves sizeSet_ false, so a later normal image can resize the
    // button again until setContentSize() fixes the size.
    if (!sizeSet_) Node::setContentSize(normal_.frame->size());
    return true;
}

bool Button::loadTexturePressed(std::string_view name, ImageSource source) { return load(pressed_, name, source); }

bool Button::loadTextureDisabled(std::string_view name, ImageSource source) { return load(disabled_, name, source); }

void Button::setContentSize(Size s) {
    sizeSet_ = true;
    Node::setContentSize(s);
}

const SpriteFrame* Button::currentFrame() const {
    // A disabled button without a disabled image falls through and may show its pressed or normal
    // one.
    if (!isEnabled() && disabled_.frame) return disabled_.frame.get();
    if (isHighlighted() && pressed_.frame) return pressed_.frame.get();
    return normal_.frame.get();
}

void Button::describe(nlohmann::json& out) const {
    Node::describe(out);
    if (normal_.frame) out[normal_.source == ImageSource::Frame ? "frame" : "file"] = normal_.name;
    out["enabled"] = isEnabled();
    out["touch"] = isTouchEnabled();
}

void Button::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    const SpriteFrame* frame = currentFrame();
    if (!frame) return;
    Size s = contentSize();
    addFrameQuad(out, world, Rect{{0, 0}, s}, *frame, quadColor(color(), opacity));
}

}  // namespace eng
