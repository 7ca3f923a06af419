#pragma once
// Text between the game (UTF-8) and Java (UTF-16). JNI's own "UTF" calls use
// a modified UTF-8 that differs for characters beyond U+FFFF and for NUL, so
// strings cross as UTF-16 and are converted here.
#include <string>
#include <string_view>

namespace android {

// Malformed input (a bad or truncated sequence, an overlong form, a
// surrogate) becomes U+FFFD, one per bad sequence.
std::u16string utf8ToUtf16(std::string_view s);
// An unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

}  // namespace android
