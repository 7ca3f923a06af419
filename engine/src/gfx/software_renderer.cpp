#include "engine/software_renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
#include <cmath>

#include "engine/texel_reach.h"
#include "quad_shape.h"
#include "stb_image_write.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace eng {

Image::Image(int w, int h, Color4 fill) : width(std::max(w, 0)), height(std::max(h, 0)) {
    const size_t n = size_t(width) * size_t(height);
    rgba.resize(n * 4);
    // One word per pixel: a frame is cleared this way every time it is drawn whole.
    const uint8_t bytes[4] = {fill.r, fill.g, fill.b, fill.a};
    uint32_t word;
    std::memcpy(&word, bytes, 4);
    std::vector<uint32_t> row(size_t(width), word);
    for (int y = 0; y < height; ++y) std::memcpy(&rgba[size_t(y) * size_t(width) * 4], row.data(), size_t(width) * 4);
}

Color4 Image::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

namespace {

struct P { float x, y; };

// x / 255 rounded, exact for 0..65535.
inline uint32_t div255(uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; }

// Texels as they are in memory, R G B A: red in the low byte.
static_assert(std::endian::native == std::endian::little, "texels are read as little-endian words");
inline uint32_t texel(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Texel fetch for each pixel format, as one premultiplied RGBA word; `x`
// counts texels along a row.
// pair(): texels x and x + 1 as one word, x in the low half.
struct Rgba8Texels {
    static constexpr size_t kBytes = 4;
    static uint32_t at(const uint8_t* row, size_t x) { return texel(row + x * 4); }
    static uint64_t pair(const uint8_t* row, size_t x) {
        uint64_t v;
        std::memcpy(&v, row + x * 4, 8);
        return v;
    }
};
// Coverage alone is white at that alpha: every channel is the alpha.
struct A8Texels {
    static constexpr size_t kBytes = 1;
    static uint32_t at(const uint8_t* row, size_t x) { return uint32_t(row[x]) * 0x01010101u; }
    static uint64_t pair(const uint8_t* row, size_t x) { return at(row, x) | uint64_t(at(row, x + 1)) << 32; }
};

// Texture positions in 1/65536 texel, texel centres at +32768: the
// bilinear weight is the second byte, the texel the upper half. Positions
// outside the texture clamp to its edge.
struct Sampler {
    const uint8_t* px = nullptr;  // as the texture holds them, in its format
    int w = 0, h = 0;
    size_t stride = 0;  // bytes per row
    int32_t loX = 0, hiX = 0, loY = 0, hiY = 0;
    // Each texel beside its bilinear neighbours (engine/texel_quads.h), for
    // small pictures drawn turned; null when not looked up or not kept.
    const uint32_t* quads = nullptr;
    // Long turned rows: bytes from a texel to where the rows a few below
    // read its texture row (a line on at least), asked for ahead; 0 where
    // not worked out (the texel's own line).
    intptr_t ahead = 0;
    explicit Sampler(const Texture* t) {
        if (!t) return;
        px = t->pixels().data();
        w = t->storedWidth();
        h = t->storedHeight();
        stride = size_t(w) * size_t(bytesPerTexel(t->format()));
        loX = -32768, hiX = w * 65536 - 32768, loY = -32768, hiY = h * 65536 - 32768;
    }
    template <class Fmt>
    uint32_t nearest(int32_t tx, int32_t ty) const {
        // Back from centre-relative positions to plain ones.
        const int x = std::clamp((tx + 32768) >> 16, 0, w - 1), y = std::clamp((ty + 32768) >> 16, 0, h - 1);
        return Fmt::at(px + size_t(y) * stride, size_t(x));
    }
};

// The shader's tint: colour times opacity, opacity alone for alpha.
struct Tint {
    uint32_t r, g, b, a;
    uint16_t lanes[16];  // R G B A four times over, as vector lanes take them
    explicit Tint(Color4 c) : r(div255(c.r * c.a)), g(div255(c.g * c.a)), b(div255(c.b * c.a)), a(c.a) {
        for (int i = 0; i < 16; i += 4)
            lanes[i] = uint16_t(r), lanes[i + 1] = uint16_t(g), lanes[i + 2] = uint16_t(b), lanes[i + 3] = uint16_t(a);
    }
};

// Two channels per word (bits 0-7 and 16-23), each x / 255 rounded exactly
// as div255() does: no lane carries into the other for x up to 65025.
inline uint32_t div255Pair(uint32_t x) {
    const uint32_t t = x + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Two channels of at most 510 each, clamped to 255.
inline uint32_t saturatePair(uint32_t x) {
    const uint32_t over = ((x & 0x01000100u) >> 8) * 0xFFu;
    return (x | over) & 0x00FF00FFu;
}

// A texel spread to four 16-bit lanes (R, B, G, A from the bottom), so a
// blend of two texels takes one multiply per texel; each lane is computed
// to (a * (256 - t) + b * t + 128) >> 8 and never carries into the next.
inline uint64_t spread(uint32_t v) { return (v & 0x00FF00FFull) | uint64_t(v & 0xFF00FF00u) << 24; }
inline uint32_t gather(uint64_t v) { return uint32_t(v & 0x00FF00FFu) | uint32_t(v >> 24 & 0xFF00FF00u); }
inline uint64_t lerpSpread(uint64_t a, uint64_t b, uint32_t t) {
    return ((a * (256 - t) + b * t + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
}

// The bilinear sample of four texels (top left, top right, bottom left,
// bottom right): across, then down. Interpolating premultiplied texels keeps
// transparent texels from bleeding their colour into the edges of a sprite. Blending equal texels
// gives them back unchanged, so a flat area (transparent, mostly) needs no
// arithmetic.
inline uint32_t blend4(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t ax, uint32_t ay) {
    if (((a ^ b) | (a ^ c) | (a ^ d)) == 0) return a;
    return gather(lerpSpread(lerpSpread(spread(a), spread(b), ax), lerpSpread(spread(c), spread(d), ax), ay));
}

// Puts one premultiplied texel, tinted, over the pixel at `d`.
// Plain: the quad's colour is opaque white, so texels go through unchanged.
template <bool Additive, bool Plain>
inline void shadePixel(uint8_t* d, uint32_t s, const Tint& tint) {
    if (s == 0) return;  // transparent texels: most of an effect's square
    uint32_t sa, srcRB, srcGA;  // the premultiplied source as two channel pairs
    if constexpr (Plain) {
        sa = s >> 24;
        srcRB = s & 0x00FF00FFu;
        srcGA = (s >> 8) & 0x00FF00FFu;
    } else {
        // Each channel times its tint, two to a word.
        srcRB = div255Pair((s & 255) * tint.r | ((s >> 16) & 255) * tint.b << 16);
        srcGA = div255Pair(((s >> 8) & 255) * tint.g | (s >> 24) * tint.a << 16);
        sa = srcGA >> 16;
    }
    if (sa == 0) return;
    const uint32_t dst = texel(d);
    uint32_t rb, ga;
    if constexpr (Additive) {
        rb = saturatePair((dst & 0x00FF00FFu) + srcRB);
        ga = saturatePair(((dst >> 8) & 0x00FF00FFu) + srcGA);
    } else if (sa == 255) {
        rb = srcRB;
        ga = srcGA;
    } else {
        const uint32_t ia = 255 - sa;
        rb = saturatePair(srcRB + div255Pair((dst & 0x00FF00FFu) * ia));
        ga = saturatePair(srcGA + div255Pair(((dst >> 8) & 0x00FF00FFu) * ia));
    }
    const uint32_t out = rb | ga << 8;
    std::memcpy(d, &out, 4);
}

// Several pixels at once: vectors of 16-bit lanes, R G B A of each pixel
// in turn, computed lane for lane as blend4() and shadePixel() compute them
// (every intermediate fits 16 bits), so every path draws the same bytes.
// Written with the compiler's vector extensions: two pixels a vector on any
// target (SSE2 on x86-64, NEON on ARM, 128-bit SIMD or plain code on the
// web), four where the CPU has AVX2, whose copy of the span code also uses
// a few of its own instructions for the same arithmetic.
#if defined(__GNUC__) && !defined(__clang__)
// Only this file passes these vectors, between its own inline functions.
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
template <int N>
struct Lanes;
template <>
struct Lanes<2> {
    using U16 = uint16_t __attribute__((vector_size(16)));
    using U8 = uint8_t __attribute__((vector_size(8)));
    using U32 = uint32_t __attribute__((vector_size(8)));
    using I32 = int32_t __attribute__((vector_size(8)));
};
template <>
struct Lanes<4> {
    using U16 = uint16_t __attribute__((vector_size(32)));
    using U8 = uint8_t __attribute__((vector_size(16)));
    using U32 = uint32_t __attribute__((vector_size(16)));
    using I32 = int32_t __attribute__((vector_size(16)));
};
#define MORLO_VECTOR_INLINE [[gnu::always_inline]] inline
#define MORLO_LAMBDA_INLINE __attribute__((always_inline))
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Wide vectors (AVX2, chosen at run time).
#define MORLO_HAS_AVX2_SPANS 1
#endif

// Floor of a / b for b > 0.
inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The steps k in [0, n) at which lo <= t + k * dt <= hi, as [first, last]
// (first > last when there are none).
[[gnu::always_inline]] inline std::pair<int64_t, int64_t> stepsWithin(int64_t t, int64_t dt, int64_t lo, int64_t hi, int64_t n) {
    int64_t first = 0, last = n - 1;
    // Both ends within: all steps are (the common case, without dividing).
    const int64_t end = t + last * dt;
    if (t >= lo && t <= hi && end >= lo && end <= hi) return {first, last};
    if (dt > 0) {
        first = std::max(first, -floorDiv(t - lo, dt));
        last = std::min(last, floorDiv(hi - t, dt));
    } else if (dt < 0) {
        first = std::max(first, -floorDiv(hi - t, -dt));
        last = std::min(last, floorDiv(t - lo, -dt));
    } else if (t < lo || t > hi) {
        last = -1;
    }
    return {first, last};
}

struct Clip { int x0, y0, x1, y1; };  // inclusive


// Nearest-texel and flat-colour spans.
template <class Fmt, bool Textured, bool Additive, bool Plain>
void plainSpan(uint8_t* row, int x0, int x1, int64_t tx, int64_t ty, int64_t dtx, int64_t dty, const Sampler& smp,
               const Tint& tint) {
    uint8_t* d = row + size_t(x0) * 4;
    for (int x = x0; x <= x1; ++x, d += 4, tx += dtx, ty += dty) {
        uint32_t s = 0xFFFFFFFFu;
        if constexpr (Textured) {
            const auto cx = int32_t(std::clamp<int64_t>(tx, smp.loX, smp.hiX));
            const auto cy = int32_t(std::clamp<int64_t>(ty, smp.loY, smp.hiY));
            s = smp.nearest<Fmt>(cx, cy);
        }
        shadePixel<Additive, Plain>(d, s, tint);
    }
}

using ShapeFn = void (*)(Image&, const Sampler&, const Tint&, const raster::Shape&, const Clip&);

// Two pixels a vector in every build; four where the CPU has AVX2, the same
// code built for it (chosen at run time).
namespace portable {
constexpr int kLanes = 2;
#include "software_spans.inc"
}  // namespace portable
#ifdef MORLO_HAS_AVX2_SPANS
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
constexpr int kLanes = 4;
#define MORLO_AVX2_BUILD 1
#include "software_spans.inc"
#undef MORLO_AVX2_BUILD
}  // namespace avx2
#pragma GCC pop_options
#endif

template <class Fmt, bool Additive, bool Plain>
ShapeFn shapeFor(bool textured, Sampling sampling, bool wide) {
#ifdef MORLO_HAS_AVX2_SPANS
    if (wide) return avx2::shapeFor<Fmt, Additive, Plain>(textured, sampling);
#else
    (void)wide;
#endif
    return portable::shapeFor<Fmt, Additive, Plain>(textured, sampling);
}

template <class Fmt>
ShapeFn shapeFor(bool textured, Sampling sampling, bool additive, Color4 color, bool wide) {
    const bool plain = color == Color4{255, 255, 255, 255};
    if (additive)
        return plain ? shapeFor<Fmt, true, true>(textured, sampling, wide)
                     : shapeFor<Fmt, true, false>(textured, sampling, wide);
    return plain ? shapeFor<Fmt, false, true>(textured, sampling, wide)
                 : shapeFor<Fmt, false, false>(textured, sampling, wide);
}

ShapeFn shapeFor(const Texture* texture, Sampling sampling, bool additive, Color4 color, bool wide) {
    if (texture && texture->format() == PixelFormat::A8)
        return shapeFor<A8Texels>(true, sampling, additive, color, wide);
    return shapeFor<Rgba8Texels>(texture != nullptr, sampling, additive, color, wide);
}

}  // namespace

SoftwareRenderer::SoftwareRenderer(Vectors vectors) {
#ifdef MORLO_HAS_AVX2_SPANS
    wide_ = vectors == Vectors::Widest && __builtin_cpu_supports("avx2");
#else
    (void)vectors;
#endif
}

namespace {
// Screen area in pixels from which a quad's clip is cut to its texels' reach...
constexpr float kWorthNarrowing = 32 * 32;
// ... when its ink leaves out at least 1 / kWorthCutting of the texels it reads.
constexpr int64_t kWorthCutting = 8;
int64_t boxTexels(const TexelBox& b) { return b.empty() ? 0 : int64_t(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1); }

// Cuts `clip` to where quad `q`, its corners at `v` on screen, can show
// its texels; false when it can show none. Out of line: most quads never
// come here, and the drawing loop keeps its registers.
[[gnu::noinline]] bool narrowToInk(const Quad& q, const P* v, const Sampler& smp, Sampling sampling,
                                   TexelCoverage& coverage, Clip& clip) {
    const TexelBox window = texelsRead(q.uv, smp.w, smp.h, sampling);
    const TexelBox ink = coverage.nonZeroWithin(*q.texture, window);
    // Ink over nearly all it reads (a sprite cut to its ink): the cut
    // would save less than working it out.
    if (!ink.empty() && boxTexels(ink) * kWorthCutting >= boxTexels(window) * (kWorthCutting - 1)) return true;
    const Vec2 screen[4] = {{v[0].x, v[0].y}, {v[1].x, v[1].y}, {v[2].x, v[2].y}, {v[3].x, v[3].y}};
    const Reach reach = reachOf(screen, q.uv, smp.w, smp.h, sampling, ink);
    if (reach.kind == Reach::Nothing) return false;
    if (reach.kind == Reach::Within)
        clip = {std::max(clip.x0, reach.box.x0), std::max(clip.y0, reach.box.y0), std::min(clip.x1, reach.box.x1),
                std::min(clip.y1, reach.box.y1)};
    return clip.x0 <= clip.x1 && clip.y0 <= clip.y1;
}
}  // namespace

void SoftwareRenderer::draw(const RenderList& list, Image& image, const RasterOptions& opt) {
    if (image.width <= 0 || image.height <= 0) return;
    Clip clip{0, 0, image.width - 1, image.height - 1};
    if (!opt.clip.empty()) {
        clip = {std::max(0, opt.clip.x), std::max(0, opt.clip.y), std::min(image.width, opt.clip.x + opt.clip.w) - 1,
                std::min(image.height, opt.clip.y + opt.clip.h) - 1};
        if (clip.x0 > clip.x1 || clip.y0 > clip.y1) return;
    }
    // Quads in a row mostly share a texture (particles, glyphs, blocks): its
    // pixels are looked up once for them all.
    const Texture* lastTexture = nullptr;
    bool usable = true;
    Sampler smp(nullptr);
    TexelCoverage* coverage = nullptr;
    bool quadsLooked = false;  // the texture's neighbour blocks asked for
    // Quads in a row mostly share their blend and colour too: the fill and
    // tint are chosen again only when one of them changes.
    ShapeFn fill = nullptr;
    const Texture* fillTexture = nullptr;
    BlendMode fillBlend = BlendMode::Normal;
    Color4 fillColor{};
    Tint tint(fillColor);
    // Set up anew for each piece: kept across quads, not zeroed for each.
    raster::QuadPieces pieces;
    raster::Shape shape;
    for (const Quad& q : list.quads) {
        if (q.color.a == 0) continue;
        if (q.texture != lastTexture) {
            lastTexture = q.texture;
            // A texture whose pixels do not cover its size would be read past the end.
            usable = !q.texture || (q.texture->storedWidth() > 0 && q.texture->storedHeight() > 0 &&
                                    q.texture->pixels().size() >= q.texture->byteSize());
            if (usable) smp = Sampler(q.texture);
            quadsLooked = false;
            coverage = usable && q.texture ? coverage_.of(*q.texture) : nullptr;
        }
        if (!usable) continue;
        bool finite = true;
        for (const Vec2& t : q.uv) finite = finite && std::isfinite(t.x) && std::isfinite(t.y);
        P v[4];
        float minX = 0, maxX = 0, minY = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            v[i].x = (q.corner[i].x - opt.offset.x) * opt.scale;
            v[i].y = float(image.height) - (q.corner[i].y - opt.offset.y) * opt.scale;
            finite = finite && std::isfinite(v[i].x) && std::isfinite(v[i].y);
            minX = i ? std::min(minX, v[i].x) : v[i].x;
            maxX = i ? std::max(maxX, v[i].x) : v[i].x;
            minY = i ? std::min(minY, v[i].y) : v[i].y;
            maxY = i ? std::max(maxY, v[i].y) : v[i].y;
        }
        // A corner that is not a number leaves no shape to fill.
        if (!finite) continue;
        // Outside the clip: no texels to prepare, no rows to walk.
        if (maxX < float(clip.x0) || minX > float(clip.x1 + 1) || maxY < float(clip.y0) || minY > float(clip.y1 + 1))
            continue;
        // Only where its texels can show: the rest of it changes nothing.
        // (Not worth the look for a small quad: particles, glyphs.)
        Clip quadClip = clip;
        if (coverage && (maxX - minX) * (maxY - minY) >= kWorthNarrowing &&
            !narrowToInk(q, v, smp, opt.sampling, *coverage, quadClip))
            continue;
        raster::Point corner[4];
        int64_t tex[4][2] = {};
        for (int i = 0; i < 4; ++i) {
            corner[i] = {raster::snap(v[i].x), raster::snap(v[i].y)};
            if (q.texture)
                tex[i][0] = raster::texturePosition(q.uv[i].x, smp.w),
                tex[i][1] = raster::texturePosition(q.uv[i].y, smp.h);
        }
        if (!fill || q.texture != fillTexture || q.blend != fillBlend || q.color != fillColor) {
            fill = shapeFor(q.texture, opt.sampling, q.blend == BlendMode::Additive, q.color, wide_);
            fillTexture = q.texture, fillBlend = q.blend, fillColor = q.color;
            tint = Tint(q.color);
        }
        raster::piecesOf(corner, tex, pieces);
        for (int p = 0; p < pieces.count; ++p) {
            if (!raster::setUpShape(pieces.v[p], pieces.corners[p], quadClip.y0, quadClip.y1, shape)) continue;
            if (q.texture) {
                raster::setUpTexture(pieces.map[p], image.width, shape);
                // Only turned quads read them: asked for at the first.
                if (wide_ && !quadsLooked && shape.tex.step[1] != 0) {
                    smp.quads = quads_.of(*q.texture);
                    quadsLooked = true;
                }
            }
            fill(image, smp, tint, shape, quadClip);
        }
    }
}

void rasterize(const RenderList& list, Image& image, const RasterOptions& opt) {
    SoftwareRenderer renderer;
    renderer.draw(list, image, opt);
}

Image renderScene(Node* root, int width, int height, const RasterOptions& options, Color4 clear) {
    Image img(width, height, clear);
    RenderList list;
    collectScene(root, list);
    rasterize(list, img, options);
    return img;
}

namespace {

// Writes all of `bytes` to a new `path` and checks every step, close
// included: a full disk shows up there as much as in write.
std::string writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    size_t done = 0;
    int err = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return {};
    // No half picture is left to pass for a whole one.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    return std::strerror(err);
}

}  // namespace

std::string savePng(const Image& image, const std::string& path) {
    if (image.width <= 0 || image.height <= 0) return "png " + path + ": empty image";
    std::vector<unsigned char> png;
    auto append = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        return "png " + path + ": cannot encode";
    if (std::string why = writeWholeFile(path, png); !why.empty()) return "png " + path + ": cannot write (" + why + ")";
    return {};
}

}  // namespace eng
