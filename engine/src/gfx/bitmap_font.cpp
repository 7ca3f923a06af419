/*
 * Reads the text form of a bitmap font, checks it and joins it with its page textures. parseFnt
 * cuts each line into a tag and key/value views, stores what drawing needs, then runs the checks
 * that span lines. BitmapFont::load goes on to load the pages and compare glyph rectangles with
 * the real texture sizes, and caches the font only after all of that succeeded. The lookups at the
 * end rely on those checks and answer null or 0 for what the font lacks.
 */
#include "engine/bitmap_font.h"

#include <charconv>
#include <climits>

#include "engine/texture_cache.h"

namespace eng {

namespace {

// One "tag key=value key="quoted value" ..." line of the text format.
struct FntLine {
    // The tag and fields are views into the line being split, so they are valid only as long as
    // the font text itself.
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> fields;

    // Null means the key is absent, which differs from a key with an empty value. If a key is
    // repeated, the first one wins.
    const std::string_view* find(std::string_view key) const {
        for (const auto& [k, v] : fields)
            if (k == key) return &v;
        return nullptr;
    }
};

// '\r' counts as space because lines are cut at '\n' alone: with CRLF endings it would otherwise
// stick to the last value and make a number unreadable.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Returns false on an unterminated quote.
bool splitLine(std::string_view line, FntLine& out) {
    size_t i = 0, n = line.size();
    auto skip = [&] { while (i < n && isSpace(line[i])) ++i; };
    skip();
    size_t start = i;
    while (i < n && !isSpace(line[i])) ++i;
    out.tag = line.substr(start, i - start);
    // Each pass consumes at least one character, so the loop ends. For example, "char id=65 x=3"
    // gives the tag "char" and the fields id=65 and x=3. A key without '=' is kept with an empty
    // value.
    while (true) {
        skip();
        if (i >= n) return true;
        size_t ks = i;
        while (i < n && line[i] != '=' && !isSpace(line[i])) ++i;
        std::string_view key = line.substr(ks, i - ks);
        std::string_view value;
        if (i < n && line[i] == '=') {
            ++i;
            if (i < n && line[i] == '"') {
                size_t vs = ++i;
                while (i < n && line[i] != '"') ++i;
                if (i >= n) return false;
                value = line.substr(vs, i - vs);
                ++i;
            } else {
                size_t vs = i;
                while (i < n && !isSpace(line[i])) ++i;
                value = line.substr(vs, i - vs);
            }
        }
        out.fields.emplace_back(key, value);
    }
}

}  // namespace

// Stops at the first bad line and returns its error, with lines counted from 1; the value may then
// be half filled, so callers must test the result before using it.
Result<BitmapFontDesc> parseFnt(std::string_view text, std::string_view name) {
    Result<BitmapFontDesc> r;
    auto& assets = Assets::get();
    auto& d = r.value;
    bool haveCommon = false;
    int pageCount = -1;
    int lineNo = 0;
    size_t pos = 0;

    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;

        FntLine line;
        if (!splitLine(raw, line)) {
            r.error = assets.fail(name, "unterminated quoted value", lineNo);
            return r;
        }
        if (line.tag.empty()) continue;

        std::string err;
        // The first error sticks: once err is set, later calls do nothing, so a tag can read all
        // its keys in a row and test err once. An absent optional key leaves `out` at the default
        // it came with.
        auto num = [&](std::string_view key, int& out, bool required, int lo, int hi) {
            if (!err.empty()) return;
            const std::string_view* v = line.find(key);
            if (!v) {
                if (required) err = std::string(line.tag) + ": missing " + std::string(key);
                return;
            }
            int value = 0;
            auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), value);
            // The number must use up the whole value: "12px" stops at 'p' and is refused, as are
            // an empty value and one too large for int.
            if (ec != std::errc() || p != v->data() + v->size()) {
                err = std::string(line.tag) + ": " + std::string(key) + " is not a whole number";
                return;
            }
            if (value < lo || value > hi) {
                err = std::string(line.tag) + ": " + std::string(key) + " out of range";
                return;
            }
            out = value;
        };
        // With 1048576 as the largest coordinate, sums such as x + width reach at most 2097152 and
        // cannot overflow an int.
        constexpr int kBig = 1 << 20;

        if (line.tag == "common") {
            num("lineHeight", d.lineHeight, true, 1, kBig);
            num("base", d.base, false, -kBig, kBig);
            num("scaleW", d.scaleW, false, 0, kBig);
            num("scaleH", d.scaleH, false, 0, kBig);
            num("pages", pageCount, false, 0, 256);
            haveCommon = err.empty();
        } else if (line.tag == "page") {
            int id = -1;
            num("id", id, true, 0, 255);
            const std::string_view* file = line.find("file");
            if (err.empty() && (!file || file->empty())) err = "page: missing file";
            if (err.empty()) {
                // Page lines may come in any order. If id=2 comes first, the list grows to three
                // entries with 0 and 1 empty, and the gap check after the loop reports those still
                // unfilled.
                if (size_t(id) >= d.pages.size()) d.pages.resize(size_t(id) + 1);
                d.pages[size_t(id)] = assetSibling(name, *file);
            }
        } else if (line.tag == "char") {
            BitmapGlyph g;
            int id = -1;
            num("id", id, true, 0, 0x10FFFF);
            num("x", g.x, true, 0, kBig);
            num("y", g.y, true, 0, kBig);
            num("width", g.width, true, 0, kBig);
            num("height", g.height, true, 0, kBig);
            num("xoffset", g.xoffset, false, -kBig, kBig);
            num("yoffset", g.yoffset, false, -kBig, kBig);
            num("xadvance", g.xadvance, true, -kBig, kBig);
            num("page", g.page, false, 0, 255);
            if (err.empty()) {
                g.id = uint32_t(id);
                // A repeated id replaces the earlier glyph.
                d.glyphs[g.id] = g;
            }
        } else if (line.tag == "kerning") {
            int first = -1, second = -1, amount = 0;
            num("first", first, true, 0, 0x10FFFF);
            num("second", second, true, 0, 0x10FFFF);
            num("amount", amount, true, -kBig, kBig);
            // Both code points share one key, the first in the high 32 bits. BitmapFont::kerning
            // builds its key the same way, so the two must change together.
            if (err.empty()) d.kerning[(uint64_t(first) << 32) | uint32_t(second)] = amount;
        }
        // info, chars, kernings and unknown tags carry nothing we draw with.
        if (!err.empty()) {
            r.error = assets.fail(name, err, lineNo);
            return r;
        }
    }

    if (!haveCommon) {
        r.error = assets.fail(name, "no \"common\" line with lineHeight");
        return r;
    }
    if (d.pages.empty()) {
        r.error = assets.fail(name, "no \"page\" line");
        return r;
    }
    for (size_t i = 0; i < d.pages.size(); ++i) {
        if (d.pages[i].empty()) {
            r.error = assets.fail(name, "page " + std::to_string(i) + " is missing");
            return r;
        }
    }
    (void)pageCount;  // informative only; the page lines are what counts
    // Done after the loop because a char line may come before the page line it refers to.
    for (const auto& [id, g] : d.glyphs) {
        if (size_t(g.page) >= d.pages.size()) {
            r.error = assets.fail(name, "char " + std::to_string(id) + " is on page " + std::to_string(g.page) +
                                            ", which does not exist");
            return r;
        }
    }
    return r;
}

namespace {
// The transparent std::less<> lets load look up a string_view without building a string.
std::map<std::string, RefPtr<BitmapFont>, std::less<>>& fontCache() {
    static std::map<std::string, RefPtr<BitmapFont>, std::less<>> cache;
    return cache;
}
}  // namespace

Result<RefPtr<BitmapFont>> BitmapFont::load(std::string_view name) {
    auto& cache = fontCache();
    if (auto it = cache.find(name); it != cache.end()) return {it->second, {}};
    Result<RefPtr<BitmapFont>> r;
    auto text = Assets::get().readText(name);
    if (!text) {
        r.error = text.error;
        return r;
    }
    auto desc = parseFnt(text.value, name);
    if (!desc) {
        r.error = desc.error;
        return r;
    }
    std::vector<RefPtr<Texture>> pages;
    for (const auto& file : desc.value.pages) {
        auto t = TextureCache::get().load(file);
        if (!t) {
            r.error = Assets::get().fail(name, "page " + file + " did not load");
            return r;
        }
        pages.push_back(t.value);
    }
    for (const auto& [id, g] : desc.value.glyphs) {
        const Texture* t = pages[size_t(g.page)].get();
        // The rectangle must fit the loaded texture, not the scaleW and scaleH of the file.
        // Indexing pages by g.page works because parseFnt checked it and pages has one texture per
        // name, in the same order.
        if (g.x + g.width > t->width() || g.y + g.height > t->height()) {
            r.error = Assets::get().fail(name, "char " + std::to_string(id) + " lies outside page " + t->name());
            return r;
        }
    }
    r.value = makeRef<BitmapFont>(std::string(name), std::move(desc.value), std::move(pages));
    // Failures are not stored, so a later load of the same name tries again.
    cache.emplace(std::string(name), r.value);
    return r;
}

// Drops only the cache's references: a font held elsewhere through a RefPtr lives on, while the
// next load builds a new object.
void BitmapFont::clearCache() { fontCache().clear(); }

BitmapFont::BitmapFont(std::string name, BitmapFontDesc desc, std::vector<RefPtr<Texture>> pages)
    : name_(std::move(name)), desc_(std::move(desc)), pages_(std::move(pages)) {}

const BitmapGlyph* BitmapFont::glyph(uint32_t codePoint) const {
    auto it = desc_.glyphs.find(codePoint);
    return it == desc_.glyphs.end() ? nullptr : &it->second;
}

int BitmapFont::kerning(uint32_t first, uint32_t second) const {
    auto it = desc_.kerning.find((uint64_t(first) << 32) | second);
    return it == desc_.kerning.end() ? 0 : it->second;
}

Texture* BitmapFont::page(int index) const {
    return index >= 0 && size_t(index) < pages_.size() ? pages_[size_t(index)].get() : nullptr;
}

}  // namespace eng
