/*
 * Decodes UTF-8 into code points without rejecting the string: malformed input yields U+FFFD, and
 * after a bad lead, a missing byte or a wrong continuation byte decoding resumes one byte further
 * on.
 */
#include "engine/bitmap_font.h"

namespace eng {

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    constexpr uint32_t kBad = 0xFFFD;
    size_t i = 0;
    while (i < s.size()) {
        auto b = uint8_t(s[i]);
        int extra;
        uint32_t cp;
        if (b < 0x80) { out.push_back(b); ++i; continue; }
        if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
        else { out.push_back(kBad); ++i; continue; }
        // i + extra is the index of the last byte needed, so equality already means it is missing:
        // E2 82 alone gives 0 + 2 >= 2.
        if (i + size_t(extra) >= s.size()) {  // truncated sequence
            out.push_back(kBad);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = uint8_t(s[i + size_t(k)]);
            if ((c & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) { out.push_back(kBad); ++i; continue; }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below kMin[1], and gives one U+FFFD for both bytes, since i still
        // advances by the full length.
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kBad;
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

}  // namespace eng
