/*
 * Lays out a string as positioned glyphs and turns them into textured quads. The setters store a
 * property and rerun layout(), which wraps the text into lines_, sets the content size and fills
 * placed_ with a pen position per character. collectQuads() only reads that result, pairing each
 * placed character with its glyph in the atlas that layout() chose. Without a usable font the
 * atlas stays null and nothing is drawn.
 */
#include "engine/text_label.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/bitmap_font.h"
#include "engine/quads.h"

namespace eng {

namespace {

// The ranges take in CJK punctuation and full-width forms too, so 0x3002 would allow a break
// before it if noLineStart() did not forbid that.
bool isCjk(uint32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}
bool isSpace(uint32_t c) { return c == ' ' || c == '\t'; }

// Punctuation that may not begin a line (closing marks, commas, stops) and
// that may not end one (opening marks): a break next to them moves over.
bool noLineStart(uint32_t c) {
    static constexpr uint32_t kMarks[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF1A, 0xFF1B,
                                          0xFF09, 0x300D, 0x300F, 0x3011, 0x201D, 0x2019, 0x2026, 0xFF5E,
                                          ',', '.', '!', '?', ':', ';', ')'};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}
bool noLineEnd(uint32_t c) {
    static constexpr uint32_t kMarks[] = {0xFF08, 0x300C, 0x300E, 0x3010, 0x201C, 0x2018, '('};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// Each branch puts the high bits in the lead byte and six bits in each following one: 0x4E2D
// becomes E4 B8 AD.
std::string encodeUtf8(const std::vector<uint32_t>& cps) {
    std::string s;
    for (uint32_t c : cps) {
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
    }
    return s;
}

}  // namespace

TextLabel::TextLabel() { setAnchorPoint({0.5f, 0.5f}); }

RefPtr<TextLabel> TextLabel::create(std::string_view text, std::string_view fontName, float size) {
    RefPtr<TextLabel> l(new TextLabel());
    l->text_ = std::string(text);
    l->fontName_ = std::string(fontName);
    l->size_ = size;
    l->layout();
    return l;
}

void TextLabel::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["text"] = text_;
    out["font"] = fontName_;
    out["size"] = size_;
}

// Equal text returns early, which spares a full layout when the same string is set again.
void TextLabel::setText(std::string_view text) {
    if (text == text_) return;
    text_ = std::string(text);
    layout();
}

void TextLabel::setFontName(std::string_view fontName) {
    fontName_ = std::string(fontName);
    layout();
}

void TextLabel::setFontSize(float size) {
    size_ = size;
    layout();
}

void TextLabel::setBoxSize(Size box) {
    box_ = box;
    layout();
}

void TextLabel::setHorizontalAlign(HAlign a) {
    halign_ = a;
    layout();
}

void TextLabel::setVerticalAlign(VAlign a) {
    valign_ = a;
    layout();
}

std::vector<std::string> TextLabel::lines() const {
    std::vector<std::string> out;
    for (const auto& l : lines_) out.push_back(encodeUtf8(l));
    return out;
}

void TextLabel::layout() {
    // Old results go first, so the early return below cannot leave glyphs of the previous text or
    // font behind.
    placed_.clear();
    lines_.clear();
    atlas_ = nullptr;
    auto font = size_ > 0 ? TrueTypeFont::load(fontName_) : Result<RefPtr<TrueTypeFont>>{};
    if (!font.value) {
        setContentSize(box_);
        return;
    }
    TrueTypeFont& f = *font.value;
    atlas_ = GlyphAtlas::get(&f, size_);
    // Measuring and placing both use the atlas's size rather than size_, so advances match the
    // glyphs that get drawn.
    const float size = atlas_->size();
    // A prev of 0 stands for the start of a line, where there is no pair to kern.
    auto adv = [&](uint32_t prev, uint32_t c) { return f.advance(c, size) + (prev ? f.kerning(prev, c, size) : 0); };
    auto width = [&](const std::vector<uint32_t>& l) {
        float w = 0;
        for (size_t i = 0; i < l.size(); ++i) w += adv(i ? l[i - 1] : 0, l[i]);
        return w;
    };

    // Greedy wrapping of one paragraph at width maxW: between words, and
    // between two CJK characters unless punctuation forbids it.
    auto wrap = [&](const std::vector<uint32_t>& p, float maxW) {
        std::vector<std::vector<uint32_t>> out;
        size_t start = 0;
        while (start < p.size()) {
            float w = 0;
            size_t i = start;
            // 0 means no break found yet; a real one is always greater than start, because
            // breakHere needs i > start.
            size_t lastBreak = 0;
            for (; i < p.size(); ++i) {
                float a = adv(i > start ? p[i - 1] : 0, p[i]);
                bool breakHere = i > start && (isCjk(p[i]) || isSpace(p[i - 1]) || isCjk(p[i - 1])) &&
                                 !noLineStart(p[i]) && !noLineEnd(p[i - 1]);
                // The i > start test lets every line take at least one character, so wrapping ends
                // even when a single character is wider than maxW. Spaces may overhang, since they
                // are trimmed from the line's end.
                if (i > start && w + a > maxW && !isSpace(p[i])) {
                    // The line may end just before the character that did not fit, so that
                    // position counts as a break too.
                    if (breakHere) lastBreak = i;
                    break;
                }
                if (breakHere) lastBreak = i;
                w += a;
            }
            // Takes the rest if it all fitted, else cuts at the last allowed break, else splits
            // the word where it overflowed.
            size_t end = i >= p.size() ? p.size() : (lastBreak > start ? lastBreak : i);
            std::vector<uint32_t> line(p.begin() + long(start), p.begin() + long(end));
            while (!line.empty() && isSpace(line.back())) line.pop_back();
            out.push_back(std::move(line));
            start = end;
            while (start < p.size() && isSpace(p[start])) ++start;
        }
        return out;
    };

    // Paragraphs split on '\n'. A paragraph that needs several lines is
    // wrapped at the narrowest width that keeps that many lines, so the lines
    // come out even instead of leaving a word or a character or two alone on
    // the last one.
    std::vector<uint32_t> cps = decodeUtf8(text_);
    // Starting with one paragraph gives empty text one empty line, so an unboxed label still has
    // the height of a line.
    std::vector<std::vector<uint32_t>> paragraphs(1);
    for (uint32_t c : cps) {
        if (c == '\n') paragraphs.emplace_back();
        else if (c != '\r') paragraphs.back().push_back(c);
    }
    const float maxW = box_.width;
    for (const auto& p : paragraphs) {
        // Without a box width only '\n' breaks lines; an empty paragraph is kept as a blank line.
        if (maxW <= 0 || p.empty()) {
            lines_.push_back(p);
            continue;
        }
        auto best = wrap(p, maxW);
        const size_t count = best.size();
        if (count > 1) {
            float lo = 0, hi = maxW;
            // Bisection: hi is always a width that needs no more than count lines, and best is the
            // wrapping at hi. From a box 200 wide it tries 100, then 150 if that took too many
            // lines, and stops after nine halvings, with the range at about 0.39.
            for (int step = 0; step < 24 && hi - lo > 0.5f; ++step) {
                const float mid = (lo + hi) / 2;
                auto tried = wrap(p, mid);
                if (tried.size() <= count) {
                    hi = mid;
                    best = std::move(tried);
                } else {
                    lo = mid;
                }
            }
        }
        for (auto& l : best) lines_.push_back(std::move(l));
    }

    auto m = f.metrics(size);
    const float lineH = m.lineHeight();
    std::vector<float> widths;
    float textW = 0;
    for (const auto& l : lines_) {
        widths.push_back(width(l));
        textW = std::max(textW, widths.back());
    }
    const float blockH = lineH * float(lines_.size());
    // A box side of zero or less takes its size from the text, each side on its own.
    Size cs{box_.width > 0 ? box_.width : textW, box_.height > 0 ? box_.height : blockH};
    setContentSize(cs);

    // y points up, so this is the upper edge of the text block. With a height of 100 and a block
    // of 40 it is 100 for top, 40 for bottom and 70 for centre.
    float top = valign_ == VAlign::Top ? cs.height : valign_ == VAlign::Bottom ? blockH : (cs.height + blockH) / 2;
    for (size_t li = 0; li < lines_.size(); ++li) {
        const auto& l = lines_[li];
        float x = halign_ == HAlign::Left ? 0 : halign_ == HAlign::Right ? cs.width - widths[li]
                                                                         : (cs.width - widths[li]) / 2;
        float baseline = top - lineH * float(li) - m.ascent;
        for (size_t i = 0; i < l.size(); ++i) {
            // Kerning moves the pen before the glyph is placed and the advance after it, the same
            // sum that width() measured for the alignment.
            if (i) x += f.kerning(l[i - 1], l[i], size);
            placed_.push_back({l[i], {x, baseline}});
            x += f.advance(l[i], size);
        }
    }
    std::vector<uint32_t> all;
    for (const auto& p : placed_) all.push_back(p.codePoint);
    // Runs once the characters are final, ahead of the glyph lookups in collectQuads().
    atlas_->prepare(all);
}

void TextLabel::collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const {
    if (!atlas_) return;
    Color4 c = quadColor(color(), opacity);
    const float ps = float(GlyphAtlas::kPageSize);
    for (const auto& p : placed_) {
        const GlyphAtlas::Glyph& g = atlas_->glyph(p.codePoint);
        // A glyph without width needs no quad; its advance is already part of the pen positions.
        if (g.width == 0) continue;
        Texture* t = atlas_->page(g.page);
        if (!t) continue;
        // Glyph offsets are y-down from the baseline; local space is y-up.
        float top = p.pen.y - float(g.yoff);
        // The rectangle starts at its lower edge: a baseline of 50, yoff of -12 and height of 15
        // span 62 down to 47.
        Rect local{{p.pen.x + float(g.xoff), top - float(g.height)}, {float(g.width), float(g.height)}};
        // Dividing by the page size turns the glyph's pixel position in the page into texture
        // coordinates.
        addTextureQuad(out, world, local, t, float(g.x) / ps, float(g.y) / ps, float(g.x + g.width) / ps,
                       float(g.y + g.height) / ps, c);
    }
}

}  // namespace eng
