/*
 * Shrinks an image by repeated 2 x 2 averaging, each pass reading the result of the one before,
 * until neither side exceeds the limit.
 */
#include "texture_fit.h"

#include <algorithm>

namespace desktop {
namespace {

FittedImage halve(const uint8_t* src, int w, int h, int channels) {
    FittedImage out;
    // Rounds up so that an odd last column survives: 5 wide becomes 3, and the third texel
    // averages column 4 with itself.
    out.width = std::max(1, (w + 1) / 2);
    out.height = std::max(1, (h + 1) / 2);
    const size_t n = static_cast<size_t>(channels);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * n);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
            int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
            for (size_t c = 0; c < n; ++c) {
                auto at = [&](int px, int py) { return src[(static_cast<size_t>(py) * w + px) * n + c]; };
                int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                // Adding 2 rounds to the nearest value: a sum of 7 gives 2, not 1.
                out.rgba[(static_cast<size_t>(y) * out.width + x) * n + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

}  // namespace

FittedImage fitTexture(const uint8_t* texels, int width, int height, int maxSide, int channels) {
    FittedImage cur;
    if (maxSide <= 0 || (width <= maxSide && height <= maxSide)) return cur;
    cur = halve(texels, width, height, channels);
    while (cur.width > maxSide || cur.height > maxSide) cur = halve(cur.rgba.data(), cur.width, cur.height, channels);
    return cur;
}

}  // namespace desktop
