#pragma once
// A push button: normal, pressed and disabled images, each from an image file
// or an atlas frame. Shows the pressed image while a touch that began on it
// is inside. Anchored at its centre; its content size is the normal image's
// until set explicitly, and images are stretched to the content size.
#include <string>
#include <string_view>

#include "engine/sprite_frame_cache.h"
#include "engine/widget.h"

namespace eng {

// Where a widget image comes from.
enum class ImageSource { File, Frame };

class Button : public Widget {
public:
    static RefPtr<Button> create();
    // A button with its normal image; a missing image is reported, the button
    // stays without one.
    static RefPtr<Button> create(std::string_view normal, ImageSource source);

    const char* kind() const override { return "button"; }
    // Adds "file" or "frame" (the normal image), "enabled" and "touch".
    void describe(nlohmann::json& out) const override;

    // Each returns false (reported, image unchanged) if the image is unknown.
    bool loadTextureNormal(std::string_view name, ImageSource source = ImageSource::File);
    bool loadTexturePressed(std::string_view name, ImageSource source = ImageSource::File);
    bool loadTextureDisabled(std::string_view name, ImageSource source = ImageSource::File);

    void setContentSize(Size s) override;

    const std::string& normalImage() const { return normal_.name; }
    ImageSource normalSource() const { return normal_.source; }
    // The image showing now (normal, pressed or disabled); null if none.
    const SpriteFrame* currentFrame() const;

    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    Button();
    bool handsDragsToScroll() const override { return true; }

private:
    struct Image {
        std::string name;
        ImageSource source = ImageSource::File;
        RefPtr<SpriteFrame> frame;
    };
    static bool load(Image& slot, std::string_view name, ImageSource source);

    Image normal_, pressed_, disabled_;
    bool sizeSet_ = false;  // an explicit size wins over the normal image's
};

// Resolves an image file (whole texture) or an atlas frame; reports failures.
RefPtr<SpriteFrame> loadWidgetImage(std::string_view name, ImageSource source);

}  // namespace eng
