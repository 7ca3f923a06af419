#pragma once
// Draws the engine's quad list with OpenGL ES 2.0-level calls: one vertex
// buffer filled per frame, one draw call per run of quads that share a texture
// and blend mode. The same calls serve WebGL 1 and phones. The work is split
// in two: the ledger (gl_texture_ledger.h) runs where the game's textures
// live and says what the GL must do; the drawer carries it out where the GL
// context is current. The desktop runs them on two threads.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/damage.h"
#include "engine/render_list.h"
#include "gl_batch.h"
#include "gl_texture_ledger.h"

namespace desktop {

// The GL's side: carries out batches (gl_batch.h) with the current context.
// Every call, its destructor included, runs on the thread that has the
// context current.
class GlDrawer {
public:
    GlDrawer() = default;
    GlDrawer(const GlDrawer&) = delete;
    GlDrawer& operator=(const GlDrawer&) = delete;
    ~GlDrawer();

    // Compiles the shader and makes the buffers; needs a current GL context.
    bool init(std::string& error);
    // The context its objects lived in is gone: forgets them without a GL call.
    void forgetContext();
    // Drops and uploads what the batch says (freeing its texels), then
    // draws its frame, if any. False when a frame of changed areas could not
    // be drawn because the GL cannot render into a texture: nothing of the
    // frame is drawn then (the uploads are done), and running the batch again
    // with `onlyChanged` off draws all of it.
    bool run(GlBatch& batch);
    int drawCalls() const { return drawCalls_; }
    int maxTextureSize() const { return maxTextureSize_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        uint8_t additive, pad[3];  // 1: BlendMode::Additive
    };
    struct GlTexture {
        unsigned name;
        bool halved;  // uploaded shrunk to fit the GL's limit
    };
    // A GL texture, and whether it holds coverage alone (an A8 texture).
    struct Bound {
        unsigned id;
        bool coverage;
    };
    void upload(GlUpload& u);
    void draw(const GlBatch& frame);
    bool drawChanged(const GlBatch& frame);
    // How drawChanged() draws its areas: the whole frame, or these areas.
    struct ChangedPlan {
        bool whole = false;
        std::vector<eng::PixelRect> areas;
    };
    static ChangedPlan planChanged(const std::vector<eng::PixelRect>& areas, int fbWidth, int fbHeight);
    // Draws quads of the prepared vertices with one texture.
    void flush(Bound texture, size_t firstQuad, size_t quadCount);
    // Fills the vertex buffer with the frame's quads (and, for the kept
    // frame, one more covering the framebuffer) and sets the state.
    bool prepare(const GlBatch& frame, bool withCopyQuad);
    // Draw calls for the prepared quads.
    void issue();
    bool ensureKeptFrame(int fbWidth, int fbHeight);
    void dropKeptFrame();

    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int locPos_ = -1, locUv_ = -1, locColor_ = -1, locAdditive_ = -1, locProj_ = -1, locTex_ = -1, locCoverage_ = -1;
    size_t pointerBase_ = 0;    // the quad the vertex attributes start at
    bool coverageSet_ = false;  // u_coverage as last set
    std::vector<Bound> bound_;  // per prepared quad
    std::vector<Vertex> vertices_;
    size_t indexCapacityQuads_ = 0;
    std::unordered_map<uint64_t, GlTexture> textures_;  // by eng::Texture::id()
    int drawCalls_ = 0;
    unsigned keptFbo_ = 0, keptTexture_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool keptUnusable_ = false;  // the GL refused a texture framebuffer
    bool keptStale_ = false;     // the last frame went straight to the framebuffer
    int maxTextureSize_ = 2048;
};

// The ledger and the drawer on one thread: how the browser and the phone
// draw, and the tests.
class GlRenderer {
public:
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
    // Uploads pictures decoded ahead (see GlTextureLedger::stageAhead()).
    bool uploadAhead(size_t maxBytes);
    // Pictures uploadAhead() has uploaded so far.
    long uploadedAhead() const { return ledger_.uploadedAhead(); }
    // Draw calls of the last draw().
    int drawCalls() const { return drawer_.drawCalls(); }
    // Textures the last draw uploaded (first drawn, or back after eviction).
    int uploads() const { return ledger_.uploads(); }
    // Largest texture side the GL implementation takes; larger ones are halved to fit.
    int maxTextureSize() const { return drawer_.maxTextureSize(); }

private:
    GlTextureLedger ledger_;
    GlDrawer drawer_;
    GlBatch batch_;
};

}  // namespace desktop
