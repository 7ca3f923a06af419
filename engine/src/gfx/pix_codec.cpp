// The engine's own picture format (".mpix", see engine/FORMATS.md): premultiplied
// RGBA8 in a handful of byte-aligned run codes that decode at memory speed.
#include <cstring>

#include "engine/texture_cache.h"

namespace eng {

namespace {

constexpr uint8_t kMagic[4] = {'M', 'P', 'I', 'X'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderBytes = 16;
constexpr int kMaxSide = 16384;

enum Op : uint8_t { kLiteral = 0, kRepeat = 1, kAbove = 2, kDelta = 3 };

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

bool isPix(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, kMagic, 4) == 0; }

Result<ImageInfo> pixInfo(const uint8_t* data, size_t size, std::string_view name) {
    Result<ImageInfo> r;
    if (size < kHeaderBytes || !isPix(data, size)) {
        r.error = Assets::get().fail(name, "not a picture file: too short or no MPIX signature");
        return r;
    }
    if (data[4] != kVersion) {
        r.error = Assets::get().fail(name, "picture format version " + std::to_string(data[4]) + " not known");
        return r;
    }
    uint32_t w = le32(data + 8), h = le32(data + 12);
    if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) {
        r.error = Assets::get().fail(name, "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
        return r;
    }
    r.value = {int(w), int(h)};
    return r;
}

Result<std::vector<uint8_t>> decodePixPixels(const std::vector<uint8_t>& bytes, std::string_view name) {
    Result<std::vector<uint8_t>> r;
    auto info = pixInfo(bytes.data(), bytes.size(), name);
    if (!info) {
        r.error = info.error;
        return r;
    }
    const size_t width = size_t(info.value.width);
    const size_t total = width * size_t(info.value.height);
    std::vector<uint8_t> out(total * 4);
    uint8_t* px = out.data();
    const uint8_t* in = bytes.data() + kHeaderBytes;
    const uint8_t* end = bytes.data() + bytes.size();
    size_t done = 0;  // pixels written
    auto bad = [&](const std::string& why) {
        r.error = Assets::get().fail(name, "corrupt picture: " + why + " at pixel " + std::to_string(done));
        return r;
    };
    while (done < total) {
        if (in >= end) return bad("data ends early");
        const uint8_t tag = *in++;
        const uint8_t op = tag >> 6;
        size_t count = tag & 63u;
        if (count == 63) {
            // A longer count goes on in 7-bit groups, low bits first.
            size_t more = 0;
            int shift = 0;
            uint8_t b = 0x80;
            while (b & 0x80) {
                if (in >= end || shift > 28) return bad("run length cut off or too long");
                b = *in++;
                more |= size_t(b & 0x7F) << shift;
                shift += 7;
            }
            count += more;
        }
        ++count;
        if (count > total - done) return bad("run of " + std::to_string(count) + " pixels past the end");
        uint8_t* dst = px + done * 4;
        switch (op) {
        case kLiteral:
            if (size_t(end - in) < count * 4) return bad("literal pixels cut off");
            std::memcpy(dst, in, count * 4);
            in += count * 4;
            break;
        case kRepeat: {
            uint8_t prev[4] = {0, 0, 0, 0};
            if (done > 0) std::memcpy(prev, dst - 4, 4);
            for (size_t i = 0; i < count; ++i) std::memcpy(dst + i * 4, prev, 4);
            break;
        }
        case kAbove:
            if (done < width) return bad("copy from above in the first row");
            // Runs longer than a row copy what they have just written.
            if (count <= width) {
                std::memcpy(dst, dst - width * 4, count * 4);
            } else {
                for (size_t i = 0; i < count * 4; ++i) dst[i] = dst[i - width * 4];
            }
            break;
        case kDelta: {
            if (size_t(end - in) < count * 2) return bad("delta pixels cut off");
            uint8_t prev[4] = {0, 0, 0, 0};
            if (done > 0) std::memcpy(prev, dst - 4, 4);
            for (size_t i = 0; i < count; ++i, in += 2) {
                prev[0] = uint8_t(prev[0] + (in[0] >> 4) - 8);
                prev[1] = uint8_t(prev[1] + (in[0] & 15) - 8);
                prev[2] = uint8_t(prev[2] + (in[1] >> 4) - 8);
                prev[3] = uint8_t(prev[3] + (in[1] & 15) - 8);
                std::memcpy(dst + i * 4, prev, 4);
            }
            break;
        }
        }
        done += count;
    }
    if (in != end) return bad(std::to_string(end - in) + " bytes after the last pixel");
    r.value = std::move(out);
    return r;
}

}  // namespace eng
