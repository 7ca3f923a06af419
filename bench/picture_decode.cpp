// Decoding the game's biggest pictures: the engine's own .mpix (whole, shrunk
// as it decodes, and from the copy shipped shrunk) beside the same pixels as
// PNG (encoded here by stb_image_write, so both hold exactly the same
// image). Each decode includes what it takes to reach the premultiplied
// pixels a texture holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/texture_cache.h"
#include "stb_image_write.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kPictures[] = {"gui/gui2.mpix", "animation/text/skeleton.mpix", "gui/world_bg.mpix"};

Bytes shipped(int which) {
    eng::Assets::get().setRoot(MORLO_ASSETS_DIR);
    return eng::Assets::get().readBytes(kPictures[which]).value;
}

// The same pixels as a PNG (un-premultiplied back, so it decodes to them).
Bytes asPng(const Bytes& mpix, int which) {
    auto t = eng::decodeImage(mpix, kPictures[which]).value;
    std::vector<uint8_t> rgba = t->pixels();
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const unsigned a = rgba[i + 3];
        for (size_t c = 0; c < 3 && a > 0 && a < 255; ++c) rgba[i + c] = uint8_t(std::min(255u, (rgba[i + c] * 255 + a / 2) / a));
    }
    Bytes out;
    stbi_write_png_to_func([](void* to, void* data, int size) {
        auto* b = static_cast<Bytes*>(to);
        b->insert(b->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &out, t->width(), t->height(), 4, rgba.data(), t->width() * 4);
    return out;
}

void decode(benchmark::State& state, const Bytes& bytes, int which) {
    size_t pixels = 0;
    for (auto _ : state) {
        auto t = eng::decodeImage(bytes, kPictures[which]);
        pixels = t.value->pixels().size();
        benchmark::DoNotOptimize(t.value->pixels().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels));
    state.counters["file_KiB"] = double(bytes.size()) / 1024;
}

void BM_DecodeMpix(benchmark::State& state) {
    const int which = int(state.range(0));
    state.SetLabel(kPictures[which]);
    decode(state, shipped(which), which);
}

void BM_DecodePngOfTheSamePixels(benchmark::State& state) {
    const int which = int(state.range(0));
    state.SetLabel(kPictures[which]);
    decode(state, asPng(shipped(which), which), which);
}

// A shipped picture and the size a 450-pixel-wide window keeps it at.
struct ShrunkCase {
    Bytes bytes;
    eng::ImageInfo info;
    int w = 0, h = 0;
};

ShrunkCase shrunkCase(benchmark::State& state, int which) {
    state.SetLabel(kPictures[which]);
    ShrunkCase c;
    c.bytes = shipped(which);
    c.info = eng::pixInfo(c.bytes.data(), c.bytes.size(), kPictures[which]).value;
    const float density = eng::pictureDensityLevel(450.f / 1536.f);
    c.w = eng::storedSide(c.info.width, density);
    c.h = eng::storedSide(c.info.height, density);
    return c;
}

// Decoded straight to the density a 450-pixel-wide window keeps pictures at
// (a row at a time through the box filter).
void BM_DecodeMpixShrunk(benchmark::State& state) {
    const int which = int(state.range(0));
    const auto [bytes, info, w, h] = shrunkCase(state, which);
    for (auto _ : state) {
        auto px = eng::decodePixShrunk(bytes, kPictures[which], w, h);
        benchmark::DoNotOptimize(px.value.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(info.width) * info.height * 4);
}

// The same size read from the copy shipped shrunk to that level, as such a
// window does.
void BM_DecodeShippedShrunkCopy(benchmark::State& state) {
    const int which = int(state.range(0));
    const auto [bytes, info, w, h] = shrunkCase(state, which);
    for (auto _ : state) {
        auto px = eng::decodeShrunkCopy(kPictures[which], info, w, h);
        if (!px) {
            state.SkipWithError("no shrunk copy shipped");
            break;
        }
        benchmark::DoNotOptimize(px->data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(info.width) * info.height * 4);
}

BENCHMARK(BM_DecodeMpix)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeShippedShrunkCopy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMpixShrunk)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePngOfTheSamePixels)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
