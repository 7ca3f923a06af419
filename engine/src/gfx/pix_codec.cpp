// The engine's own picture format (".mpix", see engine/FORMATS.md): premultiplied
// RGBA8 in a handful of byte-aligned run codes that decode at memory speed.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/box_filter.h"
#include "engine/texture_cache.h"

namespace eng {

namespace {

constexpr uint8_t kMagic[4] = {'M', 'P', 'I', 'X'};
constexpr uint8_t kVersion = 1;
// Runs start at byte 16, after the signature at 0, version at 4, width at 8 and height at 12;
// pixInfo() does not look at bytes 5 to 7.
constexpr size_t kHeaderBytes = 16;
// At this limit a picture has 2^28 pixels, so its 2^30 bytes still fit a 32-bit size.
constexpr int kMaxSide = 16384;

// The top two bits of a run's tag, so these four values cover every tag and the switch in
// decodeRuns() needs no default.
enum Op : uint8_t { kLiteral = 0, kRepeat = 1, kAbove = 2, kDelta = 3 };

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

// Looks at the signature alone; the size test comes first so that memcmp never reads past a
// shorter buffer.
bool isPix(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, kMagic, 4) == 0; }

// Checks the header only, so success says nothing about the runs after it. Both decoders call it
// first, and decodeRuns() relies on the 16 bytes and the nonzero, bounded sides it guarantees.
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
    // Tested while unsigned: a side of 2^31 or more could turn negative in the cast to int below
    // and pass an upper limit.
    if (w == 0 || h == 0 || w > uint32_t(kMaxSide) || h > uint32_t(kMaxSide)) {
        r.error = Assets::get().fail(name, "image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
        return r;
    }
    r.value = {int(w), int(h)};
    return r;
}

namespace {

// Decodes the runs into `ringRows` rows of the picture's width used in turn
// (all its rows: the whole picture), handing each row to `rowDone` when it
// is complete. Runs are split at row ends, so a row can be handed over and
// its slot reused two rows later: "copy from above" reads only the row
// before. Returns the error, empty when the picture is whole.
template <class RowDone>
std::string decodeRuns(const std::vector<uint8_t>& bytes, size_t width, size_t height, uint8_t* buf, size_t ringRows,
                       RowDone rowDone, size_t& done) {
    const size_t total = width * height;
    const uint8_t* in = bytes.data() + kHeaderBytes;
    const uint8_t* end = bytes.data() + bytes.size();
    auto slot = [&](size_t row) { return buf + (row % ringRows) * width * 4; };
    done = 0;
    while (done < total) {
        if (in >= end) return "data ends early";
        const uint8_t tag = *in++;
        // Tag 0x45 is op 1 with count 5, a repeat of 6 pixels once the one is added below.
        const uint8_t op = tag >> 6;
        size_t count = tag & 63u;
        if (count == 63) {
            // A longer count goes on in 7-bit groups, low bits first.
            size_t more = 0;
            int shift = 0;
            uint8_t b = 0x80;
            while (b & 0x80) {
                // Allows five groups, at shifts 0 to 28. After a count of 63, bytes 0x85 0x01 give
                // 5 + 128 = 133 more, so the run is 63 + 133 + 1 = 197 pixels.
                if (in >= end || shift > 28) return "run length cut off or too long";
                b = *in++;
                more |= size_t(b & 0x7F) << shift;
                shift += 7;
            }
            count += more;
        }
        ++count;
        // Must come before the length checks and the writes: it bounds count by the picture, which
        // keeps count * 4 from overflowing and every piece inside its row slot.
        if (count > total - done) return "run of " + std::to_string(count) + " pixels past the end";
        if (op == kLiteral && size_t(end - in) < count * 4) return "literal pixels cut off";
        if (op == kDelta && size_t(end - in) < count * 2) return "delta pixels cut off";
        // Judged by where the run starts, so a copy that starts in the first row is refused even
        // if it would reach the second. Past this check, row - 1 below cannot wrap.
        if (op == kAbove && done < width) return "copy from above in the first row";
        while (count > 0) {
            const size_t row = done / width, x = done % width;
            const size_t piece = std::min(count, width - x);
            uint8_t* dst = slot(row) + x * 4;
            // The pixel before this one in reading order, taken afresh for each piece: repeats and
            // deltas carry on from the end of one row to the start of the next. The very first
            // pixel follows transparent black.
            uint8_t prev[4] = {0, 0, 0, 0};
            if (x > 0) std::memcpy(prev, dst - 4, 4);
            else if (row > 0) std::memcpy(prev, slot(row - 1) + (width - 1) * 4, 4);
            switch (op) {
            case kLiteral:
                std::memcpy(dst, in, piece * 4);
                in += piece * 4;
                break;
            case kRepeat:
                for (size_t i = 0; i < piece; ++i) std::memcpy(dst + i * 4, prev, 4);
                break;
            case kAbove:
                std::memcpy(dst, slot(row - 1) + x * 4, piece * 4);
                break;
            case kDelta:
                for (size_t i = 0; i < piece; ++i, in += 2) {
                    // Each nibble is a step of -8 to 7, added modulo 256: 250 with nibble 15
                    // becomes 257, stored as 1. The sum stays in prev as the base for the next
                    // pixel.
                    prev[0] = uint8_t(prev[0] + (in[0] >> 4) - 8);
                    prev[1] = uint8_t(prev[1] + (in[0] & 15) - 8);
                    prev[2] = uint8_t(prev[2] + (in[1] >> 4) - 8);
                    prev[3] = uint8_t(prev[3] + (in[1] & 15) - 8);
                    std::memcpy(dst + i * 4, prev, 4);
                }
                break;
            }
            done += piece;
            count -= piece;
            // Pieces stop at row ends, so each row is handed over once, from top to bottom.
            if (x + piece == width) rowDone(slot(row));
        }
    }
    if (in != end) return std::to_string(end - in) + " bytes after the last pixel";
    return {};
}

}  // namespace

Result<std::vector<uint8_t>> decodePixPixels(const std::vector<uint8_t>& bytes, std::string_view name) {
    Result<std::vector<uint8_t>> r;
    auto info = pixInfo(bytes.data(), bytes.size(), name);
    if (!info) {
        r.error = info.error;
        return r;
    }
    const size_t width = size_t(info.value.width), height = size_t(info.value.height);
    std::vector<uint8_t> out(width * height * 4);
    size_t done = 0;
    // With a slot for every row nothing is overwritten, so the row callback has no work. On a
    // failed run `done` still counts only the pixels before it, which places the error.
    std::string why = decodeRuns(bytes, width, height, out.data(), height, [](const uint8_t*) {}, done);
    if (!why.empty()) {
        r.error = Assets::get().fail(name, "corrupt picture: " + why + " at pixel " + std::to_string(done));
        return r;
    }
    r.value = std::move(out);
    return r;
}

// Gives the picture at the stored size without holding it whole: at 16384 pixels wide the two rows
// take 128 KiB, where a square picture would take 1 GiB.
Result<std::vector<uint8_t>> decodePixShrunk(const std::vector<uint8_t>& bytes, std::string_view name,
                                             int storedWidth, int storedHeight) {
    Result<std::vector<uint8_t>> r;
    auto info = pixInfo(bytes.data(), bytes.size(), name);
    if (!info) {
        r.error = info.error;
        return r;
    }
    if (storedWidth == info.value.width && storedHeight == info.value.height) return decodePixPixels(bytes, name);
    const size_t width = size_t(info.value.width), height = size_t(info.value.height);
    // Two rows of the full picture at a time: the one being decoded and the one above it.
    std::vector<uint8_t> rows(width * 4 * std::min<size_t>(height, 2));
    BoxShrink shrink(info.value.width, info.value.height, storedWidth, storedHeight);
    size_t done = 0;
    std::string why = decodeRuns(bytes, width, height, rows.data(), std::min<size_t>(height, 2),
                                 [&](const uint8_t* row) { shrink.addRow(row); }, done);
    if (!why.empty()) {
        r.error = Assets::get().fail(name, "corrupt picture: " + why + " at pixel " + std::to_string(done));
        return r;
    }
    // Reached only when decodeRuns() succeeded, so the shrinker has been given every row.
    r.value = shrink.take();
    return r;
}

}  // namespace eng
