#pragma once
// TrueType fonts (.ttf, .ttc, .otf) through stb_truetype, and glyph pages
// baked on demand per font and pixel size, for the system-font labels.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/file_read.h"
#include "engine/ref.h"
#include "engine/render_list.h"

namespace eng {

class TrueTypeFont : public Ref {
public:
    // Resolves a font name: a name ending in .ttf/.ttc/.otf is looked up in
    // the asset root first; anything else (or a file that is not there) falls
    // back to the default CJK font: the files listed in "fonts/default.json"
    // of the asset root, then the built-in system list. Loaded once per file.
    static Result<RefPtr<TrueTypeFont>> load(std::string_view fontName);
    // Loads a font file by absolute or working-directory path (no fallback).
    static Result<RefPtr<TrueTypeFont>> loadFile(const std::string& path);
    static void clearCache();
    // The system font files tried when nothing else names one.
    static const std::vector<std::string>& builtinFallbacks();

    ~TrueTypeFont() override;
    const std::string& path() const { return path_; }
    bool hasGlyph(uint32_t codePoint) const;
    // Lets the pages of the font file read so far go (a CJK font is megabytes
    // and a few glyphs touch much of it); they are read again when needed.
    void releaseFilePages() const { data_.releaseResidentPages(); }

    // Metrics for a font size in points (one point is one pixel of the glyph page).
    struct Metrics {
        float ascent = 0, descent = 0, lineGap = 0;  // descent is negative
        float lineHeight() const { return ascent - descent + lineGap; }
    };
    Metrics metrics(float size) const;
    float advance(uint32_t codePoint, float size) const;
    float kerning(uint32_t first, uint32_t second, float size) const;

    struct Bitmap {
        int width = 0, height = 0;
        int xoff = 0, yoff = 0;  // from the pen on the baseline to the top left, y down
        std::vector<uint8_t> alpha;
    };
    Bitmap render(uint32_t codePoint, float size) const;

private:
    struct Impl;
    static Result<RefPtr<TrueTypeFont>> resolve(std::string_view fontName);
    TrueTypeFont(std::string path, FileBytes data, std::unique_ptr<Impl> impl);
    std::string path_;
    FileBytes data_;  // mapped: a CJK font is megabytes, and a label uses few of its pages
    std::unique_ptr<Impl> impl_;
};

// One font at one size: glyphs rendered into texture pages (A8, coverage
// alone) as they are first needed. A page is one texture for its whole
// life: new glyphs are written into it in place and marked as changed rows
// (see Texture::markChanged), so a renderer updates only those rows. A glyph
// never moves once placed.
class GlyphAtlas : public Ref {
public:
    static constexpr int kPageSize = 512;

    struct Glyph {
        int page = 0;
        int x = 0, y = 0, width = 0, height = 0;  // page pixels, top left
        int xoff = 0, yoff = 0;                   // from pen/baseline, y down
        float advance = 0;
    };
    // Shared per (font file, size in whole points).
    static RefPtr<GlyphAtlas> get(TrueTypeFont* font, float size);
    static void clearCache();

    GlyphAtlas(RefPtr<TrueTypeFont> font, float size);
    TrueTypeFont* font() const { return font_.get(); }
    float size() const { return size_; }
    // Bakes what is missing; after this, glyph() finds every code point given.
    void prepare(const std::vector<uint32_t>& codePoints);
    const Glyph& glyph(uint32_t codePoint);
    Texture* page(int index) const;
    int pageCount() const { return int(pages_.size()); }

private:
    struct Page {
        int penX = 0, penY = 0, rowHeight = 0;
        RefPtr<Texture> texture;
        int dirtyTop = 0, dirtyBottom = 0;  // rows written since the last publish
    };
    Glyph bake(uint32_t codePoint);
    Page& newPage();
    // Marks the rows new glyphs went into as changed, once per batch of glyphs.
    void publish();

    RefPtr<TrueTypeFont> font_;
    float size_;
    std::map<uint32_t, Glyph> glyphs_;
    std::vector<Page> pages_;
};

}  // namespace eng
