// morlo-desktop: the game in a window. See options.cpp for the command line.
#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "desktop_app.h"
#include "options.h"

int main(int argc, char** argv) {
    // Big buffers (decoded pictures, sounds, frames) come from the system and
    // go back to it when freed. glibc's default raises this threshold after
    // the first such free, and the pictures after it stay in the heap's
    // arenas once released.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
