#pragma once
// A layout text widget: system-font text in a box. The box is the content
// size; with no box the content size follows the text. Anchored at its centre.
#include <string>
#include <string_view>

#include "engine/text_align.h"
#include "engine/text_label.h"

namespace eng {

class TextWidget : public Node {
public:
    static RefPtr<TextWidget> create(std::string_view text, std::string_view fontName, float size);

    const char* kind() const override { return "text"; }
    // Adds "text", "font" and "size".
    void describe(nlohmann::json& out) const override;

    void setText(std::string_view utf8);
    const std::string& getText() const { return label_->text(); }
    void setFontName(std::string_view fontName);
    const std::string& fontName() const { return label_->fontName(); }
    void setFontSize(float size);
    float fontSize() const { return label_->fontSize(); }
    // A zero size means "follow the text".
    void setBoxSize(Size box);
    // Same as setBoxSize: the box is the widget's size.
    void setContentSize(Size s) override { setBoxSize(s); }
    Size boxSize() const { return label_->boxSize(); }
    void setHorizontalAlign(HAlign a);
    HAlign horizontalAlign() const { return label_->horizontalAlign(); }
    void setVerticalAlign(VAlign a);
    VAlign verticalAlign() const { return label_->verticalAlign(); }
    // Lines after wrapping.
    std::vector<std::string> lines() const { return label_->lines(); }

    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    TextWidget(std::string_view text, std::string_view fontName, float size);

private:
    void fitToText();

    // Not a child: the widget is one node in the tree and in state dumps.
    RefPtr<TextLabel> label_;
};

}  // namespace eng
