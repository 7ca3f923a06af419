// morlo-headless: the game without a device, driven by a script.
//   morlo-headless [--store FILE] [--seed N] [--screen WxH] [--clock-ms T]
//                  [--assets DIR] [--channel NAME] [--analytics-log FILE] [SCRIPT|-]
// Exit status: 0 when the script ran, 2 on a script error, 1 on bad options.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "driver/interpreter.h"
#include "driver/session.h"
#include "engine/texture_cache.h"

namespace {

const char* kUsage =
    "usage: morlo-headless [--store FILE] [--seed N] [--screen WxH] [--clock-ms T] [--assets DIR]\n"
    "                      [--channel NAME] [--analytics-log FILE] [SCRIPT|-]\n";

// The whole text must be the number: "12x" fails because parsing stops before the end. from_chars
// also refuses leading spaces and a plus sign, and a minus sign for an unsigned type such as the
// seed.
template <class T>
bool parseNumber(std::string_view s, T& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

int fail(const std::string& msg) {
    std::cerr << "morlo-headless: " << msg << '\n' << kUsage;
    return 1;
}

}  // namespace

// Options are read left to right, and a repeated one overwrites the earlier value. Assets and
// script are checked before the session exists, so a bad command line starts no game.
int main(int argc, char** argv) {
    driver::Options opt;
    std::string assets;
    std::string script = "-";
    bool scriptGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Captures i by reference and steps it past the value, so the loop does not read that
        // value as an option. With nothing left it returns false and i stays put.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string_view v;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--store") {
            if (!value(v)) return fail("--store needs a file");
            opt.storePath = v;
        } else if (a == "--seed") {
            if (!value(v) || !parseNumber(v, opt.seed)) return fail("--seed needs a non-negative integer");
        } else if (a == "--screen") {
            size_t x = 0;
            // The order of the tests matters: x is set before substr uses it, and both sizes are
            // parsed before their range is checked. "1080x1920" splits at index 4; "0x1920" parses
            // but fails the range test.
            if (!value(v) || (x = v.find('x')) == std::string_view::npos ||
                !parseNumber(v.substr(0, x), opt.screenWidth) || !parseNumber(v.substr(x + 1), opt.screenHeight) ||
                opt.screenWidth <= 0 || opt.screenHeight <= 0 || opt.screenWidth > 16384 || opt.screenHeight > 16384)
                return fail("--screen needs WxH in pixels, e.g. 1080x1920");
        } else if (a == "--clock-ms") {
            int64_t t = 0;
            if (!value(v) || !parseNumber(v, t) || t < 0 || t > driver::Session::kLatestWallClockMs)
                return fail("--clock-ms needs milliseconds since 1970, at most " +
                            std::to_string(driver::Session::kLatestWallClockMs));
            opt.clockMs = t;
        } else if (a == "--assets") {
            if (!value(v)) return fail("--assets needs a folder");
            assets = v;
        } else if (a == "--channel") {
            if (!value(v)) return fail("--channel needs a name");
            opt.channel = v;
        } else if (a == "--analytics-log") {
            if (!value(v)) return fail("--analytics-log needs a file");
            opt.analyticsLog = v;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return fail("unknown option " + std::string(a));
        } else {
            // A separate flag is needed because script already holds "-" by default, so its value
            // cannot show whether one was given.
            if (scriptGiven) return fail("only one script may be given");
            script = a;
            scriptGiven = true;
        }
    }

    std::string error;
    opt.assetsDir = driver::findAssetsRoot(assets, driver::executablePath(), MORLO_ASSETS_DIR, error);
    if (opt.assetsDir.empty()) return fail(error);

    std::ifstream file;
    std::istream* in = &std::cin;
    if (script != "-") {
        file.open(script);
        if (!file) return fail("cannot read script " + script);
        in = &file;
    }

    // Nothing is drawn here but a `shot`, which decodes what it shows.
    eng::TextureCache::get().setPrefetchEnabled(false);
    driver::Session session(opt);
    if (!session.launch(error)) return fail(error);
    driver::Interpreter interpreter(session);
    // The store is flushed below whatever the script returned, so a script error still keeps what
    // was stored, and the script's status is passed on unchanged.
    int rc = interpreter.run(*in, std::cout, std::cerr);
    session.finish();
    return rc;
}
