/*
 * Wraps a text label so that it behaves as a widget. Text, font and box changes go to the label,
 * and the widget then takes over the label's resulting size, so its own content size follows the
 * text. Drawing passes the widget's colour and transform to the label.
 */
#include "engine/text_widget.h"

namespace eng {

TextWidget::TextWidget(std::string_view text, std::string_view fontName, float size)
    : label_(TextLabel::create(text, fontName, size)) {
    setAnchorPoint({0.5f, 0.5f});
    // With its anchor at the origin the label's box starts at the corner of the widget's box,
    // although the widget itself is anchored at its centre.
    label_->setAnchorPoint({0, 0});
    fitToText();
}

RefPtr<TextWidget> TextWidget::create(std::string_view text, std::string_view fontName, float size) {
    return RefPtr<TextWidget>(new TextWidget(text, fontName, size));
}

void TextWidget::fitToText() { Node::setContentSize(label_->contentSize()); }

void TextWidget::setText(std::string_view utf8) {
    label_->setText(utf8);
    fitToText();
}

void TextWidget::setFontName(std::string_view fontName) {
    label_->setFontName(fontName);
    fitToText();
}

void TextWidget::setFontSize(float size) {
    label_->setFontSize(size);
    fitToText();
}

void TextWidget::setBoxSize(Size box) {
    label_->setBoxSize(box);
    fitToText();
}

void TextWidget::setHorizontalAlign(HAlign a) { label_->setHorizontalAlign(a); }
void TextWidget::setVerticalAlign(VAlign a) { label_->setVerticalAlign(a); }

void TextWidget::describe(nlohmann::json& out) const { label_->describe(out); }

// The colour is copied at each draw, so a change to the widget's colour needs no forwarding
// setter.
void TextWidget::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    // The label sits on the widget's content box, so it shares its transform.
    label_->setColor(color());
    label_->collectQuads(out, world, opacity);
}

}  // namespace eng
