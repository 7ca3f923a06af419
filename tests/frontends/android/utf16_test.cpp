// Strings cross to and from Java as UTF-16, whatever they hold.
#include <gtest/gtest.h>

#include "utf16.h"

namespace {

TEST(Utf16, WellFormedTextRoundTrips) {
    const char* cases[] = {"", "btn_start", "通道", "jvm-shop-通道", "\xF0\x9F\x98\x80 grin", "\xC3\xA9t\xC3\xA9"};
    for (const char* c : cases) EXPECT_EQ(android::utf16ToUtf8(android::utf8ToUtf16(c)), c) << c;
    EXPECT_EQ(android::utf8ToUtf16(std::string_view("a\0b", 3)).size(), 3u) << "NUL is a character like any other";
    EXPECT_EQ(android::utf8ToUtf16("\xF0\x9F\x98\x80"), u"\xD83D\xDE00") << "beyond U+FFFF: a surrogate pair";
    EXPECT_EQ(android::utf8ToUtf16("通"), u"通");
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    struct Case {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"a\xFF" "b", u"a\xFFFD" "b"},
        {"\xC0\x80", u"\xFFFD"},              // overlong NUL
        {"\xE9\x80", u"\xFFFD"},              // truncated at the end
        {"\xE9\x80x", u"\xFFFDx"},            // truncated before a character
        {"\xED\xA0\x80", u"\xFFFD"},          // a surrogate written as UTF-8
        {"\xF4\x90\x80\x80", u"\xFFFD"},      // beyond U+10FFFF
        {"\x80\x80", u"\xFFFD\xFFFD"},        // stray continuation bytes
    };
    for (const Case& c : cases) EXPECT_EQ(android::utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(android::utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx") << "a lone high surrogate";
    EXPECT_EQ(android::utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD") << "a lone low surrogate";
}

}  // namespace
