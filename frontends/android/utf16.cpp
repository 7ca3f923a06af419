/*
 * Converts text between UTF-8 and UTF-16 by way of single code points. Each direction decodes one
 * character, puts U+FFFD in place of what is malformed, and passes the code point to the append
 * helper of the other encoding. Conversion does not fail: bad input costs only the characters
 * concerned.
 */
#include "utf16.h"

#include <cstdint>

namespace android {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The caller must pass a valid code point, since surrogates are not checked here. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Taking off 0x10000 leaves 20 bits, ten for each surrogate: U+1F600 leaves 0xF600, which
        // gives D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    // Enough for any input, as no UTF-8 sequence yields more UTF-16 units than it has bytes.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        // `least` is the smallest code point that needs this length; it exposes overlong forms
        // such as C0 80, which decodes to 0.
        char32_t c = 0, least = 0;
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, least = 0x10000;
        } else {
            // A stray continuation byte or an impossible lead byte is replaced alone, so 80 80
            // gives two replacements.
            out += static_cast<char16_t>(kReplacement);
            ++i;
            continue;
        }
        size_t n = 1;
        while (n < len && i + n < s.size() && isContinuation(static_cast<unsigned char>(s[i + n]))) {
            c = (c << 6) | (static_cast<unsigned char>(s[i + n]) & 0x3F);
            ++n;
        }
        if (n < len || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // A bad sequence is replaced once and reading goes on after it.
            out += static_cast<char16_t>(kReplacement);
            // Only the bytes consumed are skipped, so the byte that broke the sequence is read
            // afresh: E2 82 41 gives U+FFFD and then A.
            i += n;
            continue;
        }
        appendUtf16(out, c);
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra ++i steps over the
            // second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace android
