/*
 * Walks the query one '&'-separated pair at a time, from left to right. When seed comes more than
 * once the last one decides both results: a good seed clears an earlier warning, a bad one clears
 * an earlier number. Nothing is percent-decoded, so names and values must match byte for byte.
 */
#include "page_params.h"

#include <charconv>

namespace web {

PageParams parsePageParams(std::string_view query, std::string& warning) {
    PageParams p;
    warning.clear();
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t eq = pair.find('=');
        std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (pair.substr(0, eq) == "stats") {
            p.stats = value == "1";
            continue;
        }
        if (pair.substr(0, eq) != "seed") continue;
        uint64_t seed = 0;
        const char* end = value.data() + value.size();
        auto [ptr, ec] = std::from_chars(value.data(), end, seed);
        // from_chars stops at the first non-digit, so "7x" reads 7 but leaves ptr short of end and
        // is refused; "-1" and 18446744073709551616 fail through ec.
        if (value.empty() || ec != std::errc() || ptr != end) {
            // Shown as typed, but short: it comes from the address bar.
            std::string shown(value.substr(0, 40));
            // Without the cast, a signed char would make UTF-8 bytes negative and turn them into
            // '?' as well.
            for (char& c : shown)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
            warning = "seed=" + shown + " is not a whole number from 0 to 18446744073709551615; playing with a new seed";
            p.seed.reset();
        } else {
            p.seed = seed;
            warning.clear();
        }
    }
    return p;
}

}  // namespace web
