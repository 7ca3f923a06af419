#pragma once
// Textures larger than the GL implementation allows (4096, even 2048, on many
// phones and browsers) are halved until they fit. Texture coordinates are
// fractions of the image, so quads cut from them stay right, only blurrier.
#include <cstdint>
#include <vector>

namespace desktop {

struct FittedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // texels as given (`channels` bytes each); empty when the input already fits
};

// Halves (2 x 2 box average, an odd last row or column kept) until both
// sides are at most `maxSide`. Texels are `channels` bytes (4: RGBA, 1: alpha).
FittedImage fitTexture(const uint8_t* texels, int width, int height, int maxSide, int channels = 4);

}  // namespace desktop
