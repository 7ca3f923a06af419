/*
 * Turns atlas JSON into named sprite frames and keeps them in one process-wide table. addAtlas()
 * calls loadAtlas(), which reads the text, has parseAtlas() check it, loads the textures and
 * builds a frame per rectangle. Only a complete atlas is merged into the table, where lookups go
 * by frame name alone, whichever atlas it came from. Frames are reference counted, so a holder can
 * keep one after the table drops it.
 */
#include "engine/sprite_frame_cache.h"

#include <algorithm>
#include <climits>

#include "engine/texture_cache.h"
#include "json_util.h"

namespace eng {

SpriteFrame::SpriteFrame(std::string name, RefPtr<Texture> texture, Rect pixelRect)
    : name_(std::move(name)), texture_(std::move(texture)), rect_(pixelRect) {
    if (!texture_) return;
    // A zero width would divide by zero, so u0_ and u1_ then keep their initial values. Otherwise
    // pixels become fractions of the texture: x 32 and width 16 in a 128 wide texture give 0.25
    // and 0.375.
    if (const int w = texture_->width()) {
        u0_ = rect_.minX() / w;
        u1_ = rect_.maxX() / w;
    }
    if (const int h = texture_->height()) {
        v0_ = rect_.minY() / h;
        v1_ = rect_.maxY() / h;
    }
}

// `texture` must not be null, as its size is read at once.
RefPtr<SpriteFrame> SpriteFrame::wholeTexture(std::string name, RefPtr<Texture> texture) {
    Rect r{{0, 0}, {float(texture->width()), float(texture->height())}};
    return makeRef<SpriteFrame>(std::move(name), std::move(texture), r);
}


namespace {

// A missing key passes only when not required, and leaves `out` untouched.
bool readInt(const nlohmann::json& obj, const char* key, int& out, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) return !required;
    if (!it->is_number_integer()) return false;
    auto v = it->get<int64_t>();
    // Half of INT_MAX is the limit so that loadAtlas() can add x + w or y + h as ints: 1073741823
    // twice is 2147483646, which still fits.
    if (v < 0 || v > INT_MAX / 2) return false;
    out = int(v);
    return true;
}

}  // namespace

// Checks and copies the description without loading any texture. The first problem ends the parse,
// and frames read before it may remain in the value, so callers must test the result before using
// it.
Result<AtlasDesc> parseAtlas(std::string_view text, std::string_view name) {
    Result<AtlasDesc> r;
    auto& assets = Assets::get();
    nlohmann::json doc = gfx::parseJsonText(text, name, r.error);
    if (!r.ok()) return r;
    if (!gfx::checkFormat(doc, "morlo-atlas 1", text, name, r.error)) return r;

    auto tex = doc.find("texture");
    if (tex == doc.end() || !tex->is_string() || tex->get<std::string>().empty()) {
        r.error = assets.fail(name, "\"texture\" must be a non-empty string", gfx::lineOfKey(text, "texture"));
        return r;
    }
    r.value.texture = assetSibling(name, tex->get<std::string>());

    auto frames = doc.find("frames");
    if (frames == doc.end() || !frames->is_object()) {
        r.error = assets.fail(name, "\"frames\" must be an object of frame name to rectangle",
                              gfx::lineOfKey(text, "frames"));
        return r;
    }
    for (auto it = frames->begin(); it != frames->end(); ++it) {
        const auto& f = it.value();
        AtlasDesc::Frame fr;
        fr.name = it.key();
        // The line is looked up by frame name, so every error below points at the frame's entry in
        // the text.
        int line = gfx::lineOfKey(text, fr.name);
        if (!f.is_object()) {
            r.error = assets.fail(name, "frame \"" + fr.name + "\" must be an object", line);
            return r;
        }
        if (!readInt(f, "x", fr.x, true) || !readInt(f, "y", fr.y, true) || !readInt(f, "w", fr.w, true) ||
            !readInt(f, "h", fr.h, true)) {
            r.error = assets.fail(name, "frame \"" + fr.name + "\" needs non-negative integers x, y, w, h", line);
            return r;
        }
        // readInt() lets zero through because x and y may be 0, so empty sizes need their own
        // test.
        if (fr.w == 0 || fr.h == 0) {
            r.error = assets.fail(name, "frame \"" + fr.name + "\" has an empty rectangle", line);
            return r;
        }
        // A frame may name its own texture. Without one, fr.texture stays empty and loadAtlas()
        // uses the atlas texture.
        if (auto page = f.find("texture"); page != f.end()) {
            if (!page->is_string() || page->get<std::string>().empty()) {
                r.error = assets.fail(name, "frame \"" + fr.name + "\": \"texture\" must be a non-empty string", line);
                return r;
            }
            fr.texture = assetSibling(name, page->get<std::string>());
        }
        r.value.frames.push_back(std::move(fr));
    }
    return r;
}

SpriteFrame* Atlas::find(std::string_view frame) const {
    auto it = frames.find(frame);
    return it == frames.end() ? nullptr : it->second.get();
}

// Every failure returns an error with an empty atlas, also when some frames were already built.
Result<Atlas> loadAtlas(std::string_view name) {
    Result<Atlas> r;
    auto text = Assets::get().readText(name);
    if (!text) {
        r.error = text.error;
        return r;
    }
    auto desc = parseAtlas(text.value, name);
    if (!desc) {
        r.error = desc.error;
        return r;
    }
    auto tex = TextureCache::get().load(desc.value.texture);
    if (!tex) {
        r.error = Assets::get().fail(name, "texture " + desc.value.texture + " did not load");
        return r;
    }
    r.value.name = std::string(name);
    r.value.texture = tex.value;
    for (const auto& f : desc.value.frames) {
        RefPtr<Texture> page = tex.value;
        // A frame that names the atlas texture itself shares the one already loaded and adds
        // nothing to `pages`.
        if (!f.texture.empty() && f.texture != desc.value.texture) {
            page = nullptr;
            // Pages loaded for earlier frames are reused, so `pages` gets one entry for a texture
            // that many frames name. The match relies on a texture's name() equalling the path it
            // was loaded with.
            for (const auto& p : r.value.pages)
                if (p->name() == f.texture) page = p;
            if (!page) {
                auto loaded = TextureCache::get().load(f.texture);
                if (!loaded) {
                    r.error = Assets::get().fail(name, "texture " + f.texture + " of frame \"" + f.name + "\" did not load",
                                                 gfx::lineOfKey(text.value, f.name));
                    r.value = {};
                    return r;
                }
                page = loaded.value;
                r.value.pages.push_back(page);
            }
        }
        // Touching the edge is allowed: x 100 with w 28 fits a 128 wide page, w 29 does not. The
        // test uses the frame's own page, which may differ in size from the atlas texture.
        if (f.x + f.w > page->width() || f.y + f.h > page->height()) {
            r.error = Assets::get().fail(name, "frame \"" + f.name + "\" lies outside its " +
                                                   std::to_string(page->width()) + "x" +
                                                   std::to_string(page->height()) + " texture",
                                         gfx::lineOfKey(text.value, f.name));
            r.value = {};
            return r;
        }
        Rect rect{{float(f.x), float(f.y)}, {float(f.w), float(f.h)}};
        r.value.frames[f.name] = makeRef<SpriteFrame>(f.name, page, rect);
    }
    return r;
}

SpriteFrameCache& SpriteFrameCache::get() {
    static SpriteFrameCache instance;
    return instance;
}

// Returns an empty string on success and the error text otherwise. An atlas already listed is not
// read again. Loading finishes before frames_ is touched, so a failure leaves the table as it was.
std::string SpriteFrameCache::addAtlas(std::string_view atlasName) {
    if (hasAtlas(atlasName)) return {};
    auto atlas = loadAtlas(atlasName);
    if (!atlas) return atlas.error;
    // A frame whose name is already taken replaces the older one in the table.
    for (auto& [name, frame] : atlas.value.frames) frames_[name] = frame;
    atlases_.emplace_back(atlasName);
    return {};
}

bool SpriteFrameCache::hasAtlas(std::string_view atlasName) const {
    return std::find(atlases_.begin(), atlases_.end(), atlasName) != atlases_.end();
}

void SpriteFrameCache::addFrame(RefPtr<SpriteFrame> frame) {
    if (!frame) return;
    // Look the slot up before the move: the assignment's right side is evaluated first.
    auto& slot = frames_[frame->name()];
    slot = std::move(frame);
}

// Quiet lookup: a missing name gives null and no report, unlike frame(), which sets an error
// through reportOnce().
SpriteFrame* SpriteFrameCache::find(std::string_view frameName) const {
    auto it = frames_.find(frameName);
    return it == frames_.end() ? nullptr : it->second.get();
}

Result<RefPtr<SpriteFrame>> SpriteFrameCache::frame(std::string_view frameName) const {
    Result<RefPtr<SpriteFrame>> r;
    if (auto* f = find(frameName)) {
        r.value = f;
        return r;
    }
    r.error = Assets::get().reportOnce("frame " + std::string(frameName) + ": not in any loaded atlas");
    return r;
}

// Both lists must go together. If atlases_ kept its names, addAtlas() would take those atlases as
// loaded and never bring their frames back.
void SpriteFrameCache::removeAll() {
    frames_.clear();
    atlases_.clear();
}

}  // namespace eng
