#include "gl_texture_ledger.h"

#include <algorithm>
#include <vector>

#include "engine/texture_cache.h"

namespace desktop {
namespace {

// Textures that no quad used for this many frames are released.
constexpr uint64_t kEvictAfterFrames = 120;

// Whether a quad lies wholly outside [0, right] x [0, top] (design units).
bool outside(const eng::Quad& q, float right, float top) {
    float x0 = q.corner[0].x, x1 = x0, y0 = q.corner[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q.corner[i].x), x1 = std::max(x1, q.corner[i].x);
        y0 = std::min(y0, q.corner[i].y), y1 = std::max(y1, q.corner[i].y);
    }
    return x1 < 0 || y1 < 0 || x0 > right || y0 > top;
}

}  // namespace

void GlTextureLedger::stageFrame(const eng::RenderList& list, int fbWidth, int fbHeight, float scale, GlBatch& out) {
    ++frame_;
    uploads_ = 0;
    out.hasFrame = true;
    out.fbWidth = fbWidth;
    out.fbHeight = fbHeight;
    out.scale = scale;
    out.quads.clear();
    out.quads.reserve(list.quads.size());
    // Fully transparent quads and those off the framebuffer cost the driver
    // and show nothing; a texture whose pixels do not cover its size would
    // be read past their end. Runs of quads share a texture: it is looked
    // up once per run.
    const float right = scale > 0 ? float(fbWidth) / scale : 0, top = scale > 0 ? float(fbHeight) / scale : 0;
    const eng::Texture* last = nullptr;
    bool lastDraws = false;
    for (const eng::Quad& q : list.quads) {
        if (q.color.a == 0 || outside(q, right, top)) continue;
        const eng::Texture* t = q.texture;
        if (t && t != last) {
            last = t;
            lastDraws = resolve(*t, out);
        }
        if (t && !lastDraws) continue;
        out.quads.push_back({&q, t ? t->id() : 0, t && t->format() == eng::PixelFormat::A8});
    }
    evictUnused(out);
}

bool GlTextureLedger::resolve(const eng::Texture& t, GlBatch& out) {
    // Pictures decode here on their first draw; once uploaded they are known good.
    const size_t need = t.byteSize();
    if (need == 0) return false;
    auto it = known_.find(t.id());
    if (it == known_.end() || !(sameStoredSize(it->second, t) || servesMeanwhile())) {
        if (t.pixels().size() < need) return false;
        ++uploads_;
        it = sendWhole(const_cast<eng::Texture&>(t), out);
    }
    Known& k = it->second;
    k.lastFrame = frame_;
    k.drawn = true;
    // (An old copy serving meanwhile has no rows to update: all are new.)
    if (k.version != t.version() && sameStoredSize(k, t)) sendChangedRows(t, k, out);
    return true;
}

GlTextureLedger::KnownMap::iterator GlTextureLedger::sendWhole(eng::Texture& t, GlBatch& out) {
    const int w = t.storedWidth(), h = t.storedHeight();
    GlUpload& u = out.uploads.emplace_back();
    u.texture = t.id();
    u.format = t.format();
    u.width = w;
    u.height = h;
    // The GL keeps its own copy now; a picture from a file can decode again if needed.
    u.texels = t.takePixels();
    const bool halved = w > maxTextureSize_ || h > maxTextureSize_;
    return known_.insert_or_assign(t.id(), Known{frame_, t.version(), halved, false, false, w, h}).first;
}

void GlTextureLedger::sendChangedRows(const eng::Texture& t, Known& known, GlBatch& out) {
    auto [top, bottom] = t.changedRowsSince(known.version);
    known.version = t.version();
    if (bottom <= top) return;
    const std::vector<uint8_t>& px = t.pixels();
    const size_t row = size_t(t.storedWidth()) * size_t(eng::bytesPerTexel(t.format()));
    GlUpload& u = out.uploads.emplace_back();
    u.texture = t.id();
    u.format = t.format();
    u.width = t.storedWidth();
    u.height = t.storedHeight();
    u.whole = false;
    if (known.halved) {
        // Too big for the GL: it was uploaded shrunk, so it is shrunk again whole.
        u.top = 0, u.bottom = u.height;
        u.texels = px;
        return;
    }
    u.top = top, u.bottom = bottom;
    u.texels.assign(px.begin() + long(size_t(top) * row), px.begin() + long(size_t(bottom) * row));
}

bool GlTextureLedger::stageAhead(size_t maxBytes, GlBatch& out) {
    aheadInUse_ = true;
    eng::TextureCache& cache = eng::TextureCache::get();
    const bool loading = cache.prefetching();
    std::unordered_map<uint64_t, bool> cached;  // id: held by more than the cache
    std::vector<eng::Texture*> todo;
    std::vector<eng::RefPtr<eng::Texture>> redecode;
    bool decoding = false;
    cache.forEach([&](const eng::Texture& t) {
        cached.emplace(t.id(), t.refCount() > 1);
        auto known = known_.find(t.id());
        if (known != known_.end() && sameStoredSize(known->second, t)) return;
        // While the loading thread decodes a picture it holds its pixels' lock.
        if (loading && cache.isPrefetching(t)) {
            decoding = true;
            return;
        }
        if (t.resident() && t.byteSize() > 0 && t.pixels().size() >= t.byteSize())
            todo.push_back(const_cast<eng::Texture*>(&t));
        else if (known != known_.end() && t.reloadable())
            redecode.emplace_back(const_cast<eng::Texture*>(&t));  // kept at another density now
    });
    // Those the GL holds at an old density decode at the new one on the
    // loading thread; the old copy serves until then.
    if (!loading && !redecode.empty()) {
        cache.prefetch(std::move(redecode));
        decoding = true;
    }
    for (auto it = known_.begin(); it != known_.end();) {
        const auto c = cached.find(it->first);
        // Uploaded ahead but never drawn, and gone from the cache: nothing will draw it.
        if (!it->second.drawn && c == cached.end()) {
            out.dropped.push_back(it->first);
            it = known_.erase(it);
            continue;
        }
        it->second.held = c != cached.end() && c->second;
        ++it;
    }
    size_t sent = 0;
    for (eng::Texture* t : todo) {
        const size_t bytes = t->byteSize();
        if (sent > 0 && sent + bytes > maxBytes) return true;
        sendWhole(*t, out);
        ++uploadedAhead_;
        sent += bytes;
    }
    return decoding;
}

void GlTextureLedger::evictUnused(GlBatch& out) {
    for (auto it = known_.begin(); it != known_.end();) {
        // One uploaded ahead waits for its first draw, and a picture that a
        // node, frame or skeleton still holds stays: its pixels went when it
        // was uploaded, and decoding them again would cost a frame that
        // draws it. (stageAhead() tells which are held, and drops what the
        // cache has let go.)
        if (it->second.drawn && !it->second.held && frame_ - it->second.lastFrame > kEvictAfterFrames) {
            out.dropped.push_back(it->first);
            it = known_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace desktop
