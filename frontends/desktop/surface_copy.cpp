/*
 * Works out which RGBA byte belongs in each byte of a surface pixel, then copies rows in that
 * order. byteOrderOf turns a format's channel masks into the order or refuses the format;
 * copyInOrder takes the order and picks plain memcpy, the AVX2 loop or the portable loop. The
 * paths give the same bytes, and the AVX2 loop hands its leftover pixels to the portable one.
 */
#include "surface_copy.h"

#include <SDL.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MORLO_SURFACE_COPY_AVX2 1
#endif

namespace desktop {

std::optional<ByteOrder> byteOrderOf(uint32_t sdlFormat) {
    if (SDL_ISPIXELFORMAT_FOURCC(sdlFormat) || SDL_BYTESPERPIXEL(sdlFormat) != 4) return std::nullopt;
    int bpp = 0;
    Uint32 masks[4] = {};
    if (!SDL_PixelFormatEnumToMasks(sdlFormat, &bpp, &masks[0], &masks[1], &masks[2], &masks[3])) return std::nullopt;
    // Starting at 3 everywhere leaves alpha in the byte that no mask claims.
    ByteOrder order{{3, 3, 3, 3}};
    bool taken[4] = {};
    // Red, green and blue must each fill one byte of the pixel; alpha, if
    // the format has it, the fourth.
    for (int channel = 0; channel < 4; ++channel) {
        if (masks[channel] == 0 && channel == 3) break;
        int shift = -1;
        for (int s = 0; s < 32; s += 8)
            if (masks[channel] == Uint32(0xff) << s) shift = s;
        if (shift < 0) return std::nullopt;
        // The shift is a place in the 32-bit value, the byte a place in memory: a mask of
        // 0x00ff0000 has shift 16, which is byte 2 on a little-endian machine and byte 1 on a
        // big-endian one.
        const int byte = SDL_BYTEORDER == SDL_LIL_ENDIAN ? shift / 8 : 3 - shift / 8;
        if (taken[byte]) return std::nullopt;
        taken[byte] = true;
        order.from[byte] = uint8_t(channel);
    }
    return order;
}

namespace {

bool identity(const ByteOrder& order) { return order == ByteOrder{{0, 1, 2, 3}}; }

void copyRowPortable(const uint8_t* src, uint8_t* dst, int width, const ByteOrder& order) {
    const uint8_t a = order.from[0], b = order.from[1], c = order.from[2], d = order.from[3];
    for (int x = 0; x < width; ++x, src += 4, dst += 4) {
        const uint8_t p[4] = {src[0], src[1], src[2], src[3]};
        dst[0] = p[a];
        dst[1] = p[b];
        dst[2] = p[c];
        dst[3] = p[d];
    }
}

#ifdef MORLO_SURFACE_COPY_AVX2
// Eight pixels a step; the last few as the portable copy does them.
__attribute__((target("avx2"))) void copyRowsAvx2(const uint8_t* src, size_t srcPitch, uint8_t* dst, size_t dstPitch,
                                                  int width, int height, const ByteOrder& order) {
    alignas(32) uint8_t lanes[32];
    // The shuffle picks within each 16-byte half by an index's low four bits, so 16 to 31 act as 0
    // to 15 of the upper half. Order {2, 1, 0, 3} gives 2, 1, 0, 3, 6, 5, 4, 7 and so on.
    for (int i = 0; i < 32; ++i) lanes[i] = uint8_t((i & ~3) + order.from[i & 3]);
    const __m256i shuffle = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
    // Rounds down to a multiple of 8: a width of 450 gives 448 and leaves 2 pixels.
    const int whole = width & ~7;
    for (int y = 0; y < height; ++y, src += srcPitch, dst += dstPitch) {
        for (int x = 0; x < whole; x += 8) {
            const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + size_t(x) * 4));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(x) * 4), _mm256_shuffle_epi8(p, shuffle));
        }
        copyRowPortable(src + size_t(whole) * 4, dst + size_t(whole) * 4, width - whole, order);
    }
}
#endif

}  // namespace

void copyInOrder(const uint8_t* src, size_t srcPitch, uint8_t* dst, size_t dstPitch, int width, int height,
                 const ByteOrder& order, CopyVectors vectors) {
    if (width <= 0 || height <= 0) return;
    if (identity(order)) {
        for (int y = 0; y < height; ++y) std::memcpy(dst + size_t(y) * dstPitch, src + size_t(y) * srcPitch, size_t(width) * 4);
        return;
    }
#ifdef MORLO_SURFACE_COPY_AVX2
    // Asked of the processor once; without AVX2 the vector loop would stop on an illegal
    // instruction.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (vectors == CopyVectors::Widest && avx2) {
        copyRowsAvx2(src, srcPitch, dst, dstPitch, width, height, order);
        return;
    }
#else
    (void)vectors;
#endif
    for (int y = 0; y < height; ++y) copyRowPortable(src + size_t(y) * srcPitch, dst + size_t(y) * dstPitch, width, order);
}

}  // namespace desktop
