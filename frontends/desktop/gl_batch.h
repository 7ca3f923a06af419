#pragma once
// What the GL is told to do in one step, made on the thread that owns the
// textures (GlTextureLedger) and carried out on the one that owns the GL
// context (GlDrawer). Nothing in it reads a texture: the texels it needs are
// taken when the batch is made, so the game may change a texture (a glyph
// page gaining glyphs, a picture decoded at a new density) while the GL
// draws an older frame.
#include <cstdint>
#include <vector>

#include "engine/damage.h"
#include "engine/render_list.h"

namespace desktop {

// One texture's texels on their way to the GL.
struct GlUpload {
    uint64_t texture = 0;  // eng::Texture::id()
    eng::PixelFormat format = eng::PixelFormat::Rgba8;
    int width = 0, height = 0;  // the texture's stored size when taken
    // A new GL texture for it (replacing any older copy), or only rows
    // [top, bottom) of the copy the GL has, changed in place.
    bool whole = true;
    int top = 0, bottom = 0;
    // Whole: every row. Rows: those rows only, unless the GL keeps the
    // texture halved to fit its limit: then every row, to halve again.
    std::vector<uint8_t> texels;
};

// A quad that shows, and the texture it draws with (0: flat colour).
struct GlQuad {
    const eng::Quad* quad = nullptr;
    uint64_t texture = 0;
    bool coverage = false;  // an A8 texture
};

struct GlBatch {
    // Done first, in this order: GL copies that go, then uploads.
    std::vector<uint64_t> dropped;
    std::vector<GlUpload> uploads;
    // Then the frame, when there is one.
    bool hasFrame = false;
    // The frame's quads, pointing into a draw list that stays unchanged
    // until the batch has been carried out.
    std::vector<GlQuad> quads;
    int fbWidth = 0, fbHeight = 0;
    float scale = 1;
    // Drawn as GlRenderer::drawChanged() draws, only inside `areas`; else all of it.
    bool onlyChanged = false;
    std::vector<eng::PixelRect> areas;

    void clear() {
        dropped.clear();
        uploads.clear();
        hasFrame = false;
        quads.clear();
        onlyChanged = false;
        areas.clear();
    }
};

}  // namespace desktop
