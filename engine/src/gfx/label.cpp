/*
 * Lays out text with a bitmap font and emits a textured quad for each glyph that has pixels. A
 * change of text, font or alignment runs layout(), which sets the content size and stores glyph
 * rectangles in local coordinates; collectQuads only reads them. The stored glyph pointers lead
 * into the font's own table, so a new font_ must be followed by layout() before the next draw.
 */
#include "engine/label.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "engine/quads.h"

namespace eng {

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<Label> Label::create(std::string_view text, std::string_view fntFile) {
    RefPtr<Label> l(new Label());
    l->text_ = std::string(text);
    l->setFont(fntFile);
    return l;
}

void Label::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["text"] = text_;
    out["font"] = fontName_;
}

void Label::setText(std::string_view text) {
    if (text == text_) return;
    text_ = std::string(text);
    layout();
}

bool Label::setFont(std::string_view fntFile) {
    // The name is kept even if loading fails, so describe still shows what was asked for.
    fontName_ = std::string(fntFile);
    auto f = BitmapFont::load(fntFile);
    font_ = f.value;  // null on failure: the label draws nothing
    layout();
    return f.ok();
}

void Label::setAlignment(HAlign a) {
    align_ = a;
    layout();
}

void Label::layout() {
    placed_.clear();
    if (!font_) {
        setContentSize({});
        return;
    }
    const float lineH = float(font_->lineHeight());
    std::vector<uint32_t> cps = decodeUtf8(text_);

    // Split into lines of glyphs, measuring each line's advance.
    struct Line { std::vector<Placed> glyphs; float width = 0; };
    std::vector<Line> lines(1);
    uint32_t prev = 0;
    float pen = 0;
    for (uint32_t cp : cps) {
        if (cp == '\n') {
            lines.back().width = pen;
            lines.emplace_back();
            pen = 0;
            prev = 0;
            continue;
        }
        const BitmapGlyph* g = font_->glyph(cp);
        if (!g) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(cp));
            Assets::get().fail(fontName_, std::string("no glyph for ") + hex);
            // Kerning does not reach across a missing glyph or a line break.
            prev = 0;
            continue;
        }
        if (prev) pen += float(font_->kerning(prev, cp));
        // x counts from the line's start and y stays 0 for now: both need the final width and
        // height, known only after all lines are measured.
        lines.back().glyphs.push_back({g, Rect{{pen + float(g->xoffset), 0}, {float(g->width), float(g->height)}}});
        pen += float(g->xadvance);
        prev = cp;
    }
    lines.back().width = pen;

    float width = 0;
    for (const auto& l : lines) width = std::max(width, l.width);
    float height = lineH * float(lines.size());
    setContentSize({width, height});

    for (size_t i = 0; i < lines.size(); ++i) {
        float top = height - lineH * float(i);
        // For a 60 wide line in a 100 wide label, the start is 0, 40 or 20 for left, right and
        // centre.
        float start = align_ == HAlign::Left ? 0 : align_ == HAlign::Right ? width - lines[i].width
                                                                             : (width - lines[i].width) / 2;
        for (auto p : lines[i].glyphs) {
            // yoffset is measured down from the line's top.
            p.local.origin.x += start;
            p.local.origin.y = top - float(p.glyph->yoffset) - float(p.glyph->height);
            placed_.push_back(p);
        }
    }
}

void Label::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    if (!font_) return;
    Color4 c = quadColor(color(), opacity);
    for (const auto& p : placed_) {
        const BitmapGlyph& g = *p.glyph;
        // A glyph without area, as a space may be, has already moved the pen in layout and needs
        // no quad.
        if (g.width == 0 || g.height == 0) continue;
        Texture* t = font_->page(g.page);
        float tw = float(t->width()), th = float(t->height());
        addTextureQuad(out, world, p.local, t, float(g.x) / tw, float(g.y) / th, float(g.x + g.width) / tw,
                       float(g.y + g.height) / th, c);
    }
}

}  // namespace eng
