#pragma once
// The desktop game's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

// Auto: GL unless the driver draws in software (or there is none), then our own renderer.
enum class RendererChoice { Auto, Gl, Software };

struct Options {
    int width = 450;   // window size in screen coordinates
    int height = 800;
    bool fullscreen = false;
    bool stats = false;         // the corner overlay, when the game switches it on
    RendererChoice renderer = RendererChoice::Auto;
    std::string storePath;      // empty: store.json in the user's data folder
    std::optional<uint64_t> seed;  // unset: a fresh seed each start
    std::optional<int64_t> clockMs;  // wall clock at start; unset: the real time
    std::string scriptPath;
    std::string screenshotPath;
    std::optional<double> quitAfter;  // seconds of game time
    std::string assetsDir;
    std::string analyticsLog;   // empty: analytics calls go nowhere
    bool verbose = false;
    bool help = false;
};

extern const char* const kUsage;

// Parses argv[1..]. On a bad option returns nullopt with a one-line `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace desktop
