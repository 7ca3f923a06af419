#pragma once
// A rectangular container: an optional flat colour fill or a stretched image
// behind its children. Touch is off by default; a touch-enabled panel takes
// and swallows touches on its box, which is how a full-screen overlay keeps
// taps off whatever lies beneath it.
#include <optional>
#include <string>
#include <string_view>

#include "engine/button.h"
#include "engine/widget.h"

namespace eng {

class Panel : public Widget {
public:
    static RefPtr<Panel> create();

    const char* kind() const override { return "panel"; }
    // Adds "touch", and "bgColor"/"bgOpacity" or the image's "file"/"frame".
    void describe(nlohmann::json& out) const override;

    // A flat fill; its opacity multiplies the panel's displayed opacity.
    void setBackgroundColor(Color3 c, uint8_t opacity = 255);
    void clearBackgroundColor() { fill_.reset(); }
    std::optional<Color3> backgroundColor() const { return fill_; }
    uint8_t backgroundOpacity() const { return fillOpacity_; }
    // An image stretched over the box (drawn instead of the fill); false if unknown.
    bool setBackgroundImage(std::string_view name, ImageSource source = ImageSource::File);

    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    Panel();

private:
    std::optional<Color3> fill_;
    uint8_t fillOpacity_ = 255;
    std::string imageName_;
    ImageSource imageSource_ = ImageSource::File;
    RefPtr<SpriteFrame> image_;
};

}  // namespace eng
