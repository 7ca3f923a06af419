#pragma once
// Text drawn with a TrueType font (the system-font label): text, font name and
// size in points. Anchored at its centre. Without a box, the content size
// follows the text (widest line by lines * line height). With a box width the
// text wraps at that width (between words, and between any two CJK
// characters, never putting a comma or closing mark first on a line), with
// the lines of a paragraph balanced so none is left nearly empty; with a box
// height the lines are placed vertically in the box.
#include <string>
#include <string_view>
#include <vector>

#include "engine/font.h"
#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/text_align.h"

namespace eng {

class TextLabel : public Node {
public:
    // Always returns a label; a font that cannot be found is reported and the
    // label draws nothing (its size still follows the box, if any).
    static RefPtr<TextLabel> create(std::string_view text, std::string_view fontName, float size);

    const char* kind() const override { return "label"; }
    // Writes "text", "font" and "size".
    void describe(nlohmann::json& out) const override;

    void setText(std::string_view text);
    const std::string& text() const { return text_; }
    void setFontName(std::string_view fontName);
    const std::string& fontName() const { return fontName_; }
    void setFontSize(float size);
    float fontSize() const { return size_; }
    // A zero width or height means "follow the text" in that direction.
    void setBoxSize(Size box);
    Size boxSize() const { return box_; }
    void setHorizontalAlign(HAlign a);
    HAlign horizontalAlign() const { return halign_; }
    void setVerticalAlign(VAlign a);
    VAlign verticalAlign() const { return valign_; }
    // The lines after wrapping, as UTF-8 (for tests and dumps).
    std::vector<std::string> lines() const;

    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    TextLabel();

private:
    struct Placed {
        uint32_t codePoint;
        Vec2 pen;  // baseline pen position in the content box
    };
    void layout();

    std::string text_;
    std::string fontName_;
    float size_ = 24;
    Size box_;
    HAlign halign_ = HAlign::Center;
    VAlign valign_ = VAlign::Center;
    RefPtr<GlyphAtlas> atlas_;
    std::vector<Placed> placed_;
    std::vector<std::vector<uint32_t>> lines_;
};

}  // namespace eng
