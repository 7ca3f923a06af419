/*
 * Paints a widget's background as at most one quad covering its content box. An image that has
 * loaded wins over the fill colour, and with neither set nothing is drawn. The setters only store
 * state, which drawing and describing then read in that same order.
 */
#include "engine/panel.h"

#include <nlohmann/json.hpp>

#include "engine/quads.h"

namespace eng {

Panel::Panel() { setTouchEnabled(false); }

RefPtr<Panel> Panel::create() { return RefPtr<Panel>(new Panel()); }

void Panel::setBackgroundColor(Color3 c, uint8_t opacity) {
    fill_ = c;
    fillOpacity_ = opacity;
}

bool Panel::setBackgroundImage(std::string_view name, ImageSource source) {
    // The load comes before any member changes, so a failure leaves the earlier image, name and
    // source in step with each other.
    RefPtr<SpriteFrame> frame = loadWidgetImage(name, source);
    if (!frame) return false;
    image_ = frame;
    imageName_ = std::string(name);
    imageSource_ = source;
    return true;
}

void Panel::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["touch"] = isTouchEnabled();
    if (image_) {
        out[imageSource_ == ImageSource::Frame ? "frame" : "file"] = imageName_;
    } else if (fill_) {
        out["bgColor"] = {fill_->r, fill_->g, fill_->b};
        out["bgOpacity"] = fillOpacity_;
    }
}

void Panel::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    Rect box{{0, 0}, contentSize()};
    if (image_) {
        addFrameQuad(out, world, box, *image_, quadColor(color(), opacity));
    } else if (fill_) {
        addColorQuad(out, world, box, quadColor(*fill_, opacity, fillOpacity_));
    }
}

}  // namespace eng
