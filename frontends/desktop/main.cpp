// morlo-desktop: the game in a window. See options.cpp for the command line.
#include <iostream>
#include <string>
#include <vector>

#include "desktop_app.h"
#include "options.h"

int main(int argc, char** argv) {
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
