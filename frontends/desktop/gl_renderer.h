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
    // held. A new size starts the kept frame over: all of it is drawn. False
    // (nothing drawn) when the GL cannot render into a texture.
    bool drawChanged(const eng::RenderList& list, int fbWidth, int fbHeight, float scale,
                     const std::vector<eng::PixelRect>& areas);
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
    };
    struct CachedTexture {
        unsigned id;
        uint64_t lastFrame;
        uint64_t version;  // of the texture's pixels when last uploaded
        bool halved;       // uploaded shrunk to fit the GL's limit
        int width, height; // the texture's stored size then: another one is uploaded anew
    };
    // A GL texture, and whether it holds coverage alone (an A8 texture).
    struct Bound {
        unsigned id;
        bool coverage;
    };
    Bound textureFor(const eng::Texture* t);
    // Uploads the rows of a texture changed in place since it was last uploaded.
    void updateRows(const eng::Texture& t, CachedTexture& cached);
    void evictUnused();
    void flush(Bound texture, eng::BlendMode blend, size_t firstQuad, size_t quadCount);
    // Fills the vertex buffer with the list's visible quads (and, for the
    // kept frame, one more covering the framebuffer) and sets the state.
    bool prepare(const eng::RenderList& list, int fbWidth, int fbHeight, float scale, bool withCopyQuad);
    // Draw calls for the prepared quads.
    void issue();
    bool ensureKeptFrame(int fbWidth, int fbHeight);
    void dropKeptFrame();

    unsigned program_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    int locPos_ = -1, locUv_ = -1, locColor_ = -1, locProj_ = -1, locTex_ = -1, locCoverage_ = -1;
    bool coverageSet_ = false;  // u_coverage as last set
    std::vector<const eng::Quad*> drawn_;  // this frame's quads that show
    std::vector<Vertex> vertices_;
    size_t indexCapacityQuads_ = 0;
    std::unordered_map<uint64_t, CachedTexture> textures_;
    uint64_t frame_ = 0;
    int drawCalls_ = 0;
    int uploads_ = 0;
    unsigned keptFbo_ = 0, keptTexture_ = 0;
    int keptWidth_ = 0, keptHeight_ = 0;
    bool keptUnusable_ = false;  // the GL refused a texture framebuffer
    int maxTextureSize_ = 2048;
};

}  // namespace desktop
