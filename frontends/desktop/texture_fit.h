#pragma once
// Textures larger than the GL implementation allows (4096, even 2048, on many
// phones and browsers) are halved until they fit. Texture coordinates are
// fractions of the image, so quads cut from them stay right, only blurrier.
#include <cstdint>
#include <vector>

namespace desktop {

struct FittedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // empty when the input already fits
};

// Halves (2 x 2 box average, an odd last row or column kept) until both
// sides are at most `maxSide`.
FittedImage fitTexture(const uint8_t* rgba, int width, int height, int maxSide);

}  // namespace desktop
