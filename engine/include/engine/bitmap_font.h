#pragma once
// Bitmap fonts in the widespread plain-text .fnt format: glyph rectangles on
// one or more page images. Parsed once per file and shared by every label using it.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/ref.h"
#include "engine/render_list.h"

namespace eng {

struct BitmapGlyph {
    uint32_t id = 0;  // Unicode code point
    int x = 0, y = 0, width = 0, height = 0;  // page pixels, origin top left
    int xoffset = 0, yoffset = 0;  // from the pen position / the line's top
    int xadvance = 0;
    int page = 0;
};

// The parsed text of a .fnt file, pages not loaded.
struct BitmapFontDesc {
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0, scaleH = 0;
    std::vector<std::string> pages;  // asset names, relative to the asset root
    std::map<uint32_t, BitmapGlyph> glyphs;
    std::map<uint64_t, int> kerning;  // (first << 32 | second) -> amount
};
// Errors name the line: "asset text/MyFont.fnt:7: char: missing id".
Result<BitmapFontDesc> parseFnt(std::string_view text, std::string_view name);

class BitmapFont : public Ref {
public:
    // Loads (once; later calls share the result) a .fnt file and its pages.
    static Result<RefPtr<BitmapFont>> load(std::string_view name);
    // Forgets loaded fonts (fonts in use stay alive through their labels).
    static void clearCache();

    BitmapFont(std::string name, BitmapFontDesc desc, std::vector<RefPtr<Texture>> pages);
    const std::string& name() const { return name_; }
    int lineHeight() const { return desc_.lineHeight; }
    int base() const { return desc_.base; }
    // Null for a code point the font lacks.
    const BitmapGlyph* glyph(uint32_t codePoint) const;
    int kerning(uint32_t first, uint32_t second) const;
    Texture* page(int index) const;
    int pageCount() const { return int(pages_.size()); }

private:
    std::string name_;
    BitmapFontDesc desc_;
    std::vector<RefPtr<Texture>> pages_;
};

// Decodes UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

}  // namespace eng
