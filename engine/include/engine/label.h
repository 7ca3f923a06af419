#pragma once
// A text line (or several, split on '\n') drawn with a bitmap font. Anchored
// at its centre; the content size follows the text: width is the widest
// line's advance (with kerning), height is lines * the font's line height.
// Code points the font lacks are skipped and reported once.
#include <string>
#include <string_view>
#include <vector>

#include "engine/bitmap_font.h"
#include "engine/node.h"
#include "engine/text_align.h"

namespace eng {

class Label : public Node {
public:
    // Always returns a label; a font that fails to load is reported and the
    // label keeps its text with an empty size until setFont succeeds.
    static RefPtr<Label> create(std::string_view text, std::string_view fntFile);

    const char* kind() const override { return "label"; }
    // Writes "text" and "font".
    void describe(nlohmann::json& out) const override;

    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    // False (reported) if the font cannot load; the label then draws nothing.
    bool setFont(std::string_view fntFile);
    const std::string& fontName() const { return fontName_; }
    BitmapFont* font() const { return font_.get(); }
    // How lines narrower than the widest one are placed (default centre).
    void setAlignment(HAlign a);
    HAlign alignment() const { return align_; }

    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    Label();

private:
    struct Placed {
        const BitmapGlyph* glyph;
        Rect local;  // in the label's content box
    };
    void layout();

    std::string text_;
    std::string fontName_;
    RefPtr<BitmapFont> font_;
    HAlign align_ = HAlign::Center;
    std::vector<Placed> placed_;
};

}  // namespace eng
