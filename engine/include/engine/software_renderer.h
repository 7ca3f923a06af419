#pragma once
// Draws a RenderList into an RGBA image without any device, for screenshots
// and tests. Design space has its origin at the bottom left; image row 0 is
// the top.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/damage.h"
#include "engine/geometry.h"
#include "engine/render_list.h"
#include "engine/texel_coverage.h"
#include "engine/texel_quads.h"

namespace eng {

class Node;

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // row 0 is the top
    Image() = default;
    Image(int w, int h, Color4 fill = {0, 0, 0, 255});
    Color4 at(int x, int y) const;
};

enum class Sampling { Nearest, Bilinear };

struct RasterOptions {
    float scale = 1;  // pixels per design point
    Vec2 offset;      // design point drawn at the image's bottom-left pixel corner
    Sampling sampling = Sampling::Bilinear;
    PixelRect clip;   // only these pixels are drawn; empty: the whole image
};

// Draws quad lists on the CPU in integer arithmetic, straight from the
// textures' premultiplied pixels. Normal blending is source over, additive
// adds; texels are multiplied by the quad colour with its opacity, the same
// arithmetic as the GL renderer's shader. Only pixels inside the clip are
// touched, each exactly as a drawing of the whole image would leave it, so
// a kept frame can be patched where it changed.
class SoftwareRenderer {
public:
    // The vector instructions it draws with: the widest this CPU has, or the
    // ones every build has (both draw the same bytes; tests compare them).
    enum class Vectors { Widest, Portable };
    explicit SoftwareRenderer(Vectors vectors = Vectors::Widest);

    // Draws `list` in order over what `image` already holds, inside options.clip.
    void draw(const RenderList& list, Image& image, const RasterOptions& options = {});

private:
    bool wide_ = false;
    // Where the textures it drew are transparent: each quad is drawn only
    // where its texels can show (engine/texel_reach.h).
    TexelCoverageCache coverage_;
    // Small pictures' texels beside their neighbours, for turned quads.
    TexelQuadCache quads_;
};

// Draws the quads in order over what `image` already holds.
void rasterize(const RenderList& list, Image& image, const RasterOptions& options = {});
// Collects the scene under `root` and draws it on a cleared image.
Image renderScene(Node* root, int width, int height, const RasterOptions& options = {},
                  Color4 clear = {0, 0, 0, 255});
// Returns the error, empty on success.
std::string savePng(const Image& image, const std::string& path);

}  // namespace eng
