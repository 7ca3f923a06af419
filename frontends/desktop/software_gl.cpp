#include "software_gl.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace desktop {

bool isSoftwareGl(std::string_view rendererName) {
    std::string s(rendererName);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (s.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace desktop
