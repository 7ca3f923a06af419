#pragma once
// Draws a RenderList into an RGBA image without any device, for screenshots
// and tests. Design space has its origin at the bottom left; image row 0 is
// the top.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/render_list.h"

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
};

// Draws the quads in order over what `image` already holds: normal blending
// (source over) or additive, texels multiplied by the quad colour.
void rasterize(const RenderList& list, Image& image, const RasterOptions& options = {});
// Collects the scene under `root` and draws it on a cleared image.
Image renderScene(Node* root, int width, int height, const RasterOptions& options = {},
                  Color4 clear = {0, 0, 0, 255});
// Returns the error, empty on success.
std::string savePng(const Image& image, const std::string& path);

}  // namespace eng
