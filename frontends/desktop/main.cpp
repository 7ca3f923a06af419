// morlo-desktop: the game in a window. See options.cpp for the command line.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "desktop_app.h"
#include "options.h"

namespace {
constexpr int kMmapThreshold = 128 * 1024;
constexpr int kTrimThreshold = 16 * 1024 * 1024;
}  // namespace

int main(int argc, char** argv) {
    // Big buffers (decoded pictures, sounds, frames) come from the system and
    // go back to it when freed. glibc's default raises this threshold after
    // the first such free, and the pictures after it stay in the heap's
    // arenas once released.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    // Fixing that threshold also fixes the heap's trim threshold at its
    // 128 KiB default: each frame then gives back the top of the heap that
    // the GL driver's per-frame buffers (a few MiB in a busy frame) were
    // freed into, and faults it in again the next frame, about 2 ms of the
    // heaviest frame's main thread with software GL. Freed space at the top
    // is kept up to this much instead; the peak is the same either way.
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = desktop::parseOptions(args, error);
    if (!options) {
        std::cerr << "morlo-desktop: " << error << '\n' << desktop::kUsage;
        return 1;
    }
    if (options->help) {
        std::cout << desktop::kUsage;
        return 0;
    }
    return desktop::runDesktop(*options);
}
