// Which GL the desktop can expect before it loads one.
#include "software_gl.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A throwaway folder takes the place of the device directory, and gpuDevicePresent must tell from
// the entries in it whether a GL driver has something to open. The second test covers the later
// question, whether a renderer name belongs to a CPU rasterizer.
TEST(SoftwareGl, AGraphicsDeviceIsOneOfTheNodesAGlDriverOpens) {
    const fs::path root = fs::temp_directory_path() / ("morlo-dev-" + std::to_string(::getpid()));
    struct Case {
        const char* what;
        std::vector<std::string> nodes;  // made under the folder; a trailing '/' makes a folder
        bool present;
    } cases[] = {
        {"nothing at all", {}, false},
        {"an empty dri folder", {"dri/"}, false},
        {"only other dri entries", {"dri/by-path/"}, false},
        {"a render node", {"dri/renderD128"}, true},
        {"a card", {"dri/card0"}, true},
        {"an NVIDIA device", {"nvidia0"}, true},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder; a render node left from an earlier case would
        // make the next ones pass or fail wrongly.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const std::string& n : c.nodes) {
            if (n.back() == '/') {
                fs::create_directories(root / n);
            } else {
                // An ofstream does not create folders, so without this "dri/card0" would silently
                // not exist. The entries are regular files, so the check cannot insist on real
                // device nodes.
                fs::create_directories((root / n).parent_path());
                std::ofstream(root / n).put('x');
            }
        }
        EXPECT_EQ(desktop::gpuDevicePresent(root.string()), c.present) << c.what;
    }
    fs::remove_all(root);
    // Nowhere to look: assume a device rather than give up on GL.
    EXPECT_TRUE(desktop::gpuDevicePresent((root / "missing").string()));
}

TEST(SoftwareGl, RecognisesTheCpuRasterizersByTheirRendererName) {
    struct Case {
        const char* name;
        bool software;
    };
    // "LLVMPIPE" requires the match to ignore case, and an empty name counts as hardware.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa DRI swrast", true},
        {"Google SwiftShader", true},
        {"LLVMPIPE", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},  // LLVM alone is no sign
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(desktop::isSoftwareGl(c.name), c.software) << c.name;
}

}  // namespace
