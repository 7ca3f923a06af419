#pragma once
// The GL renderer's bookkeeping of textures, kept on the thread that owns
// them (the game's): which the GL holds, at which stored size and version,
// and when each was last drawn. From a draw list it makes the GL's batch
// (gl_batch.h): the quads that show, with the texels of textures the GL
// lacks or holds an older version of taken along. The GL side follows the
// batches in order, so its copies are always what this ledger says.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/render_list.h"
#include "gl_batch.h"

namespace desktop {

class GlTextureLedger {
public:
    // The GL's largest texture side (textures above it are kept halved).
    void setMaxTextureSize(int side) { maxTextureSize_ = side; }
    // A frame of `list` into `out` (its quads point into `list`). Pictures
    // not decoded yet decode here on their first draw. Textures long
    // undrawn and held by nothing else go from the GL (in `out.dropped`).
    void stageFrame(const eng::RenderList& list, int fbWidth, int fbHeight, float scale, GlBatch& out);
    // Pictures decoded but not in the GL yet, up to about `maxBytes` of them
    // (at least one), into `out`: meant for the time between frames, so the
    // frame that first draws one does not pay for it. True while more are
    // waiting (or still decoding). Their decoded pixels go with the batch.
    // A picture the GL holds at a density it is no longer kept at is decoded
    // anew on the loading thread, and drawn from the old copy meanwhile. It
    // also learns which uploaded pictures something still holds: those stay
    // in the GL however long they go undrawn (the others leave after 120
    // frames).
    bool stageAhead(size_t maxBytes, GlBatch& out);
    // Textures the last stageFrame() uploads (first drawn, or back after eviction).
    int uploads() const { return uploads_; }
    // Pictures stageAhead() has sent so far.
    long uploadedAhead() const { return uploadedAhead_; }
    // The GL context is gone: it holds nothing.
    void forget() { known_.clear(); }

private:
    struct Known {
        uint64_t lastFrame;
        uint64_t version;  // of the texture's pixels when last sent
        bool halved;       // the GL keeps it shrunk to fit its limit
        bool drawn;        // false while uploaded ahead and not drawn yet
        bool held;         // a cached picture that more than the cache holds (see stageAhead())
        int width, height; // the stored size then: another one is uploaded anew
    };
    using KnownMap = std::unordered_map<uint64_t, Known>;
    static bool sameStoredSize(const Known& k, const eng::Texture& t) {
        return k.width == t.storedWidth() && k.height == t.storedHeight();
    }
    // Whether the GL's copy of a texture now kept at another density is
    // drawn until stageAhead() brings the new one, rather than decoding and
    // uploading it in the frame: so while the host calls stageAhead().
    bool servesMeanwhile() const { return aheadInUse_; }
    // The GL texture a quad draws with, sending what the GL lacks; false
    // when the texture has nothing to draw.
    bool resolve(const eng::Texture& t, GlBatch& out);
    KnownMap::iterator sendWhole(eng::Texture& t, GlBatch& out);
    void sendChangedRows(const eng::Texture& t, Known& known, GlBatch& out);
    void evictUnused(GlBatch& out);

    KnownMap known_;
    uint64_t frame_ = 0;
    int uploads_ = 0;
    long uploadedAhead_ = 0;
    bool aheadInUse_ = false;
    int maxTextureSize_ = 2048;
};

}  // namespace desktop
