/*
 * Decides from a renderer name, or from the device files present, whether GL would draw on the
 * CPU.
 */
#include "software_gl.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

namespace desktop {

bool isSoftwareGl(std::string_view rendererName) {
    std::string s(rendererName);
    // tolower needs a non-negative value, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
        if (s.find(word) != std::string::npos) return true;
    return false;
}

bool gpuDevicePresent(const std::string& devices) {
    namespace fs = std::filesystem;
    // With an error code these calls report failure instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(devices, ec)) return true;
    if (fs::exists(fs::path(devices) / "nvidia0", ec)) return true;
    const fs::path dri = fs::path(devices) / "dri";
    if (!fs::is_directory(dri, ec)) return false;
    for (const auto& e : fs::directory_iterator(dri, ec)) {
        const std::string name = e.path().filename().string();
        // Matches prefixes, such as "card0" and "renderD128".
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    // Set when the folder could not be opened.
    return ec ? true : false;
}

}  // namespace desktop
