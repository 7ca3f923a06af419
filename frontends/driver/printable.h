#pragma once
// Script text echoed in error messages: control bytes become \xNN so that a
// report stays on one line whatever the script held.
#include <cstdio>
#include <string>
#include <string_view>

namespace driver {

inline std::string printable(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace driver
