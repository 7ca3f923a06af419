/*
 * Finds TrueType and OpenType fonts and packs their rendered glyphs into coverage textures. A font
 * name goes through load, resolve and loadFile, falling back to the asset root's list and then to
 * the built-in paths. One cache is keyed by asset root and name, the other by file path, so names
 * that end at the same file share one font. GlyphAtlas renders glyphs from such a font on first
 * use; bake only writes pixels and notes the rows, so publish must follow before the texture is
 * told of the change.
 */
#include "engine/font.h"

#include <algorithm>
#include <cmath>

#include "json_util.h"
#include "engine/file_read.h"
#include "stb_truetype.h"

namespace eng {

// stb_truetype's view of the font. It points into the file bytes, so it must not outlive the data_
// kept beside it.
struct TrueTypeFont::Impl {
    stbtt_fontinfo info{};
};

namespace {

std::map<std::string, RefPtr<TrueTypeFont>>& fontFiles() {
    static std::map<std::string, RefPtr<TrueTypeFont>> cache;
    return cache;
}

// Ignores ASCII case in `s` only, so the suffix must be given in lower case: "Title.TTF" matches
// ".ttf".
bool endsWith(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (a != suffix[i]) return false;
    }
    return true;
}

bool isFontFileName(std::string_view n) {
    return endsWith(n, ".ttf") || endsWith(n, ".ttc") || endsWith(n, ".otf");
}

// Font files named by "fonts/default.json" of the asset root, in order.
std::vector<std::string> assetFallbacks() {
    std::vector<std::string> out;
    const char* listName = "fonts/default.json";
    auto& assets = Assets::get();
    if (!assets.exists(listName)) return out;
    auto text = assets.readText(listName);
    if (!text) return out;
    std::string err;
    auto doc = gfx::parseJsonText(text.value, listName, err);
    // A list that cannot be parsed or has the wrong format counts as empty, so resolve still goes
    // on to the built-in paths.
    if (!err.empty() || !gfx::checkFormat(doc, "morlo-fonts 1", text.value, listName, err)) return out;
    auto files = doc.find("files");
    if (files == doc.end() || !files->is_array()) {
        assets.fail(listName, "\"files\" must be a list of font file paths", gfx::lineOfKey(text.value, "files"));
        return out;
    }
    for (const auto& f : *files) {
        // A bad entry is skipped by itself; the rest of the list still counts.
        if (!f.is_string()) continue;
        auto s = f.get<std::string>();
        if (!s.empty() && s[0] == '/') {
            out.push_back(s);  // a system font file, named in full on purpose
        } else if (const char* why = Assets::refusedNameReason(s)) {
            assets.fail(listName, "font file " + s + ": " + why, gfx::lineOfKey(text.value, "files"));
        } else {
            out.push_back(assets.fullPath(s));
        }
    }
    return out;
}

}  // namespace

// The order is the preference: resolve returns the first file that loads and uses it for the whole
// text, with no fallback per glyph.
const std::vector<std::string>& TrueTypeFont::builtinFallbacks() {
    static const std::vector<std::string> list = {
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
        "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return list;
}

TrueTypeFont::TrueTypeFont(std::string path, FileBytes data, std::unique_ptr<Impl> impl)
    : path_(std::move(path)), data_(std::move(data)), impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
TrueTypeFont::~TrueTypeFont() = default;

// Returns its error without reporting it, since resolve probes several paths that may well be
// missing. Only fonts that loaded enter the cache.
Result<RefPtr<TrueTypeFont>> TrueTypeFont::loadFile(const std::string& path) {
    auto& cache = fontFiles();
    if (auto it = cache.find(path); it != cache.end()) return {it->second, {}};
    Result<RefPtr<TrueTypeFont>> r;
    FileBytes data;
    if (const FileReadResult read = mapRegularFile(path, kMaxAssetFileBytes, data); !read.ok()) {
        r.error = "font " + path + ": " + (read.status == FileReadStatus::Missing ? "cannot open" : read.why);
        return r;
    }
    auto impl = std::make_unique<Impl>();
    // A collection (.ttc) holds several faces; the first is the regular one.
    int offset = data.size() >= 12 ? stbtt_GetFontOffsetForIndex(data.data(), 0) : -1;
    // stb_truetype takes no data length, so a file shorter than 12 bytes gets offset -1 and is
    // refused before its header is read.
    if (offset < 0 || !stbtt_InitFont(&impl->info, data.data(), offset)) {
        r.error = "font " + path + ": not a TrueType/OpenType font";
        return r;
    }
    // stbtt_fontinfo points into the bytes, which stay put when `data` moves.
    r.value = RefPtr<TrueTypeFont>(new TrueTypeFont(path, std::move(data), std::move(impl)));
    cache.emplace(path, r.value);
    return r;
}

namespace {
// Font name (with the asset root it was resolved under) -> resolved font, so
// that labels changing text every second do not probe the disk each time.
std::map<std::pair<std::string, std::string>, RefPtr<TrueTypeFont>>& resolvedNames() {
    static std::map<std::pair<std::string, std::string>, RefPtr<TrueTypeFont>> cache;
    return cache;
}
}  // namespace

Result<RefPtr<TrueTypeFont>> TrueTypeFont::load(std::string_view fontName) {
    auto& assets = Assets::get();
    // The root is part of the key, so the same name is resolved afresh after the asset root
    // changes.
    std::pair<std::string, std::string> key{assets.root(), std::string(fontName)};
    if (auto it = resolvedNames().find(key); it != resolvedNames().end()) return {it->second, {}};
    auto r = resolve(fontName);
    // A fallback result is remembered under the requested name too, so a font file added later is
    // picked up only after clearCache. Failures are not remembered.
    if (r) resolvedNames().emplace(std::move(key), r.value);
    return r;
}

Result<RefPtr<TrueTypeFont>> TrueTypeFont::resolve(std::string_view fontName) {
    auto& assets = Assets::get();
    if (isFontFileName(fontName)) {
        if (assets.exists(fontName)) {
            auto r = loadFile(assets.fullPath(fontName));
            if (r) return r;
            // A named file that exists but does not load is reported, and the search goes on with
            // the default fonts.
            assets.fail(fontName, r.error);
        } else {
            assets.warnOnce("font " + std::string(fontName) + ": not in the asset root, using the default font");
        }
    }
    std::vector<std::string> tried = assetFallbacks();
    for (const auto& f : builtinFallbacks()) tried.push_back(f);
    for (const auto& path : tried) {
        auto r = loadFile(path);  // a missing file just fails: try the next
        if (r) return r;
    }
    Result<RefPtr<TrueTypeFont>> r;
    r.error = assets.reportOnce("font " + std::string(fontName) + ": no usable font file found (default list has " +
                                std::to_string(tried.size()) + " entries)");
    return r;
}

// Both maps must go: resolvedNames alone would keep handing out the old fonts. Glyph atlases have
// a cache of their own, cleared separately.
void TrueTypeFont::clearCache() {
    resolvedNames().clear();
    fontFiles().clear();
}

// Glyph index 0 is the font's "missing glyph" entry.
bool TrueTypeFont::hasGlyph(uint32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, int(cp)) != 0; }

TrueTypeFont::Metrics TrueTypeFont::metrics(float size) const {
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    // The size is that of the em square, not of ascent plus descent. With 2048 units per em and
    // size 32 the scale is 1/64, so 1024 units become 16 pixels. The other measurements and render
    // use the same scale, which keeps them consistent.
    float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
    return {float(a) * s, float(d) * s, float(g) * s};
}

float TrueTypeFont::advance(uint32_t cp, float size) const {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, int(cp), &adv, &lsb);
    return float(adv) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

float TrueTypeFont::kerning(uint32_t first, uint32_t second, float size) const {
    return float(stbtt_GetCodepointKernAdvance(&impl_->info, int(first), int(second))) *
           stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

TrueTypeFont::Bitmap TrueTypeFont::render(uint32_t cp, float size) const {
    Bitmap b;
    float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
    unsigned char* px = stbtt_GetCodepointBitmap(&impl_->info, 0, s, int(cp), &b.width, &b.height, &b.xoff, &b.yoff);
    // A blank glyph such as a space has no pixels; its zero size tells bake that there is nothing
    // to pack.
    if (px && b.width > 0 && b.height > 0) b.alpha.assign(px, px + size_t(b.width) * size_t(b.height));
    else b.width = b.height = 0;
    if (px) stbtt_FreeBitmap(px, nullptr);
    return b;
}

// ---------------------------------------------------------------------------

namespace {
std::map<std::pair<std::string, int>, RefPtr<GlyphAtlas>>& glyphAtlases() {
    static std::map<std::pair<std::string, int>, RefPtr<GlyphAtlas>> cache;
    return cache;
}
}  // namespace

// Sizes are rounded to whole pixels, at least 1, so 15.6 and 16.2 share the atlas baked at 16.
// Callers that want the exact size have to scale the quads themselves.
RefPtr<GlyphAtlas> GlyphAtlas::get(TrueTypeFont* font, float size) {
    int key = int(std::lround(size));
    if (key < 1) key = 1;
    auto& cache = glyphAtlases();
    auto& slot = cache[{font->path(), key}];
    if (!slot) slot = makeRef<GlyphAtlas>(RefPtr<TrueTypeFont>(font), float(key));
    return slot;
}

void GlyphAtlas::clearCache() { glyphAtlases().clear(); }

GlyphAtlas::GlyphAtlas(RefPtr<TrueTypeFont> font, float size) : font_(std::move(font)), size_(size) {}

// Bakes a batch with a single publish and release at the end, where separate glyph() calls would
// do both for each new glyph. A code point repeated in the list is baked once.
void GlyphAtlas::prepare(const std::vector<uint32_t>& codePoints) {
    bool baked = false;
    for (uint32_t cp : codePoints)
        if (!glyphs_.count(cp)) glyphs_[cp] = bake(cp), baked = true;
    publish();
    // The glyphs are on the page: the outlines read for them may go.
    if (baked) font_->releaseFilePages();
}

const GlyphAtlas::Glyph& GlyphAtlas::glyph(uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    auto& g = glyphs_[cp] = bake(cp);
    publish();
    font_->releaseFilePages();
    return g;
}

GlyphAtlas::Page& GlyphAtlas::newPage() {
    Page& p = pages_.emplace_back();
    std::string name = "glyphs:" + font_->path() + "@" + std::to_string(int(size_)) + "#" +
                       std::to_string(pages_.size() - 1);
    // Coverage alone: a quarter of the memory and upload of white RGBA.
    p.texture = makeRef<Texture>(std::move(name), kPageSize, kPageSize,
                                 std::vector<uint8_t>(size_t(kPageSize) * kPageSize, 0), PixelFormat::A8);
    p.texture->markChanged(0, kPageSize);
    return p;
}

// Packs glyphs in shelves, left to right, each shelf starting below the tallest cell of the one
// before. A 10x12 bitmap takes a 12x14 cell: from pen (0, 0) its pixels start at (1, 1) and the
// pen moves to x = 12.
GlyphAtlas::Glyph GlyphAtlas::bake(uint32_t cp) {
    constexpr int kPad = 1;  // keeps bilinear sampling off the neighbours
    Glyph g;
    g.advance = font_->advance(cp, size_);
    TrueTypeFont::Bitmap bm = font_->render(cp, size_);
    g.xoff = bm.xoff;
    g.yoff = bm.yoff;
    // Blank glyphs and those too big for a page get no place in the atlas but keep their advance,
    // so the text after them stays in position.
    if (bm.width == 0 || bm.width + 2 * kPad > kPageSize || bm.height + 2 * kPad > kPageSize) return g;

    if (pages_.empty()) newPage();
    Page* p = &pages_.back();
    if (p->penX + bm.width + 2 * kPad > kPageSize) {  // next shelf
        p->penX = 0;
        p->penY += p->rowHeight;
        p->rowHeight = 0;
    }
    // Tested after the shelf change, which may have moved penY. Only the last page is filled; room
    // left on earlier ones stays unused.
    if (p->penY + bm.height + 2 * kPad > kPageSize) p = &newPage();  // page full
    g.page = int(pages_.size()) - 1;
    g.x = p->penX + kPad;
    g.y = p->penY + kPad;
    g.width = bm.width;
    g.height = bm.height;
    std::vector<uint8_t>& px = p->texture->editPixels();
    for (int row = 0; row < bm.height; ++row)
        std::copy_n(&bm.alpha[size_t(row) * size_t(bm.width)], bm.width,
                    &px[size_t(g.y + row) * kPageSize + size_t(g.x)]);
    // Bottom not below top means that no rows are pending. Otherwise the range widens to cover
    // both: rows 1 to 13 and 20 to 30 become 1 to 30.
    if (p->dirtyBottom <= p->dirtyTop) {
        p->dirtyTop = g.y;
        p->dirtyBottom = g.y + g.height;
    } else {
        p->dirtyTop = std::min(p->dirtyTop, g.y);
        p->dirtyBottom = std::max(p->dirtyBottom, g.y + g.height);
    }
    p->penX += bm.width + 2 * kPad;
    p->rowHeight = std::max(p->rowHeight, bm.height + 2 * kPad);
    return g;
}

// Resetting the range keeps later calls from marking the same rows again; pages without pending
// rows are skipped.
void GlyphAtlas::publish() {
    for (Page& p : pages_) {
        if (p.dirtyBottom <= p.dirtyTop) continue;
        p.texture->markChanged(p.dirtyTop, p.dirtyBottom);
        p.dirtyTop = p.dirtyBottom = 0;
    }
}

Texture* GlyphAtlas::page(int index) const {
    return index >= 0 && size_t(index) < pages_.size() ? pages_[size_t(index)].texture.get() : nullptr;
}

}  // namespace eng
