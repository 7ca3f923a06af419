#pragma once
// Draws the engine's quad list with OpenGL ES 2.0-level calls: one vertex
// buffer filled per frame, one draw call per run of quads that share a texture
// and blend mode. The same calls serve WebGL 1 and phones.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/damage.h"
#include "engine/render_list.h"

namespace desktop {

class GlRenderer {
public:
    GlRenderer() = default;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;
    ~GlRenderer();

    // Compiles the shader and makes the buffers; needs a current GL context.
    bool init(std::string& error);
    // The context its objects lived in is gone (a phone's surface was
    // destroyed): forgets them without a GL call, so that destroying this
    // renderer cannot delete another context's objects of the same names.
    void forgetContext();
    // Draws `list` into the current framebuffer of fbWidth x fbHeight pixels
    // at `scale` pixels per design point, design (0, 0) at the bottom left.
    // Pixels stay square: a visible height rounded up to whole points only
    // loses a sliver at the top.
    void draw(const eng::RenderList& list, int fbWidth, int fbHeight, float scale);
    // Like draw(), but into a kept frame (a texture the framebuffer's size)
    // and only inside `areas` (pixel rows counted from the top), which are
    // cleared and drawn again; then the whole kept frame is copied into the
    // framebuffer. The GPU fills only what changed, whatever the back buffer
    // held. A new size starts the kept frame over: all of it is drawn. Areas
    // spanning half the screen or more are drawn as draw() does, straight
    // into the framebuffer (the kept frame is drawn whole when next used);
    // areas that nearly fill their bounding box are drawn as that one box.
    // False (nothing drawn) when the GL cannot render into a texture.
    bool drawChanged(const eng::RenderList& list, int fbWidth, int fbHeight, float scale,
                     const std::vector<eng::PixelRect>& areas);
    // Uploads pictures that are decoded but not in the GL yet (a prefetch
    // finished), up to about `maxBytes` of them (at least one), so that the
    // frame that first draws one does not pay for it; the GL's copy then
    // stands in for the decoded pixels, which go. Meant for the time between
    // frames. True while more are waiting (or still decoding). A picture the
    // GL holds at a density it is no longer kept at is decoded anew on the
    // loading thread, and drawn from the old copy meanwhile. It also tells
    // which uploaded pictures something still holds: those stay in the GL
    // however long they go undrawn (the others leave after 120 frames).
    bool uploadAhead(size_t maxBytes);
    // Pictures uploadAhead() has uploaded so far.
    long uploadedAhead() const { return uploadedAhead_; }
    // Draw calls of the last draw().
    int drawCalls() const { return drawCalls_; }
    // Textures the last draw uploaded (first drawn, or back after eviction).
    int uploads() const { return uploads_; }
    // Largest texture side the GL implementation takes; larger ones are halved to fit.
    int maxTextureSize() const { return maxTextureSize_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        uint8_t additive, pad[3];  // 1: BlendMode::Additive
    };
    struct CachedTexture {
        unsigned id;
        uint64_t lastFrame;
        uint64_t version;  // of the texture's pixels when last uploaded
        bool halved;       // uploaded shrunk to fit the GL's limit
        bool drawn;        // false while uploaded ahead and not drawn yet
        bool held;         // a cached picture that more than the cache holds (see uploadAhead())
        int width, height; // the texture's stored size then: another one is uploaded anew
    };
    using TextureMap = std::unordered_map<uint64_t, CachedTexture>;
    // Uploads the texture's pixels, replacing any older copy.
    TextureMap::iterator upload(const eng::Texture& t);
    static bool sameStoredSize(const CachedTexture& c, const eng::Texture& t) {
        return c.width == t.storedWidth() && c.height == t.storedHeight();
    }
    // Whether the GL's copy of a texture now kept at another density is
    // drawn until uploadAhead() brings the new one, rather than decoding and
    // uploading it in the frame: so while the host calls uploadAhead().
    bool servesMeanwhile(const eng::Texture& t) const;
    // How drawChanged() draws its areas: the whole frame, or these areas.
    struct ChangedPlan {
        bool whole = false;
        std::vector<eng::PixelRect> areas;
    };
    static ChangedPlan planChanged(const std::vector<eng::PixelRect>& areas, int fbWidth, int fbHeight);
    // A GL texture, and whether it holds coverage alone (an A8 texture).
    struct Bound {
        unsigned id;
        bool coverage;
    };
    Bound textureFor(const eng::Texture* t);
    // Uploads the rows of a texture changed in place since it was last uploaded.
    void updateRows(const eng::Texture& t, CachedTexture& cached);
    void evictUnused();
    // Draws quads of the prepared vertices with one texture.
    void flush(Bound texture, size_t firstQuad, size_t quadCount);
    // Fills the vertex buffer with the list's visible quads (and, for the
    // kept frame, one more covering the framebuffer) and sets the state.
    bool prepare(const eng::RenderList& list, int fbWidth, int fbHeight, float scale, bool withCopyQuad);
    // Draw calls for the prepared quads.
    void issue();
    bool ensureKeptFrame(int fbWidth, int fbHeight);
    void dropKeptFrame();

    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int locPos_ = -1, locUv_ = -1, locColor_ = -1, locAdditive_ = -1, locProj_ = -1, locTex_ = -1, locCoverage_ = -1;
    size_t pointerBase_ = 0;    // the quad the vertex attributes start at
    bool coverageSet_ = false;  // u_coverage as last set
    std::vector<const eng::Quad*> drawn_;  // this frame's quads that show
    std::vector<Vertex> vertices_;
    size_t indexCapacityQuads_ = 0;
    TextureMap textures_;
    uint64_t frame_ = 0;
    int drawCalls_ = 0;
    int uploads_ = 0;
    long uploadedAhead_ = 0;
    bool aheadInUse_ = false;  // the host calls uploadAhead()
    unsigned keptFbo_ = 0, keptTexture_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool keptUnusable_ = false;  // the GL refused a texture framebuffer
    bool keptStale_ = false;     // the last frame went straight to the framebuffer
    int maxTextureSize_ = 2048;
};

}  // namespace desktop
