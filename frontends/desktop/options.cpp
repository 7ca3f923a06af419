/*
 * Turns the argument list into an Options value in one pass from left to right. Each option that
 * takes a value pulls the next argument through value(), and the first bad one ends the parse with
 * a message from bad(). A repeated option overwrites the earlier one, so the last wins. Rules that
 * join two options are checked after the loop, which makes their order on the command line
 * irrelevant.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace desktop {

// Plain text that parseOptions() does not read: an option added there appears here only when
// written in by hand.
const char* const kUsage =
    "usage: morlo-desktop [--size WxH] [--fullscreen] [--stats] [--renderer gl|software] [--store FILE]\n"
    "                     [--seed N] [--clock-ms T] [--script FILE] [--quit-after S] [--screenshot FILE]\n"
    "                     [--assets DIR] [--analytics-log FILE] [--verbose]\n"
    "  --stats            show the frame-rate and draw-call corner text (--no-stats: hide it, the default)\n"
    "  --renderer R       draw with OpenGL ES (gl) or the engine's own renderer (software); by default\n"
    "                     software when the GL driver draws in software or is missing\n"
    "  --script FILE      play a morlo-headless script; its waits run in real time\n"
    "  --quit-after S     quit after S seconds of game time (script included)\n"
    "  --screenshot FILE  with --quit-after: run as fast as possible, then save the\n"
    "                     window as a PNG and quit\n"
    "  --analytics-log FILE  append every analytics call to FILE as a JSON line\n"
    "                     (the window keeps none in memory, so dumps show none)\n";

namespace {

// Accepts a number only when it fills the whole string: "12" passes, while "12x", " 12", "+12" and
// an empty string fail. Values too large for T fail as well, and so does a minus sign when T is
// unsigned.
template <class T>
bool parseNumber(std::string_view s, T& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        std::string_view v;
        // Moves i past the value, so the loop does not take it for an option. The next argument is
        // used whatever it looks like, even with leading dashes.
        auto value = [&]() {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        // Returning nullopt drops the half-filled Options, so a branch may write into o before it
        // has checked everything.
        auto bad = [&](const std::string& msg) {
            error = msg;
            return std::nullopt;
        };
        if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option later on still gives an error.
            o.help = true;
        } else if (a == "--size") {
            size_t x = 0;
            // value() has to run first because it fills v. For "450x800" x is 3, leaving "450" and
            // "800"; "450x" fails on the empty second part and "4x5x6" on the leftover "x6".
            // Negative sizes do parse, and the lower limit then turns them away.
            if (!value() || (x = v.find('x')) == std::string_view::npos || !parseNumber(v.substr(0, x), o.width) ||
                !parseNumber(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 || o.width > 16384 ||
                o.height > 16384)
                return bad("--size needs WxH from 64 to 16384, e.g. 450x800");
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--no-stats") {
            o.stats = false;
        } else if (a == "--renderer") {
            if (!value() || (v != "gl" && v != "software")) return bad("--renderer needs gl or software");
            o.renderer = v == "gl" ? RendererChoice::Gl : RendererChoice::Software;
        } else if (a == "--store") {
            if (!value() || v.empty()) return bad("--store needs a file");
            o.storePath = v;
        } else if (a == "--seed") {
            uint64_t s = 0;
            if (!value() || !parseNumber(v, s)) return bad("--seed needs a non-negative integer");
            // Stored as an optional, so a given seed of 0 differs from no seed.
            o.seed = s;
        } else if (a == "--clock-ms") {
            int64_t t = 0;
            // The type is signed, so a negative time parses and needs its own check.
            if (!value() || !parseNumber(v, t) || t < 0) return bad("--clock-ms needs milliseconds since 1970");
            o.clockMs = t;
        } else if (a == "--script") {
            if (!value() || v.empty()) return bad("--script needs a file");
            o.scriptPath = v;
        } else if (a == "--screenshot") {
            if (!value() || v.empty()) return bad("--screenshot needs a file");
            o.screenshotPath = v;
        } else if (a == "--quit-after") {
            // strtod needs a terminated string, which a view does not promise. A missing value
            // becomes an empty string and is refused below.
            std::string s(value() ? v : std::string_view());
            char* end = nullptr;
            double secs = s.empty() ? -1 : std::strtod(s.c_str(), &end);
            // The empty test comes first because end is still null in that case. strtod also reads
            // "nan" and "inf"; NaN would pass both range comparisons, so isfinite has to catch it.
            if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(secs) || secs < 0 || secs > 1e6)
                return bad("--quit-after needs seconds from 0 to 1000000");
            o.quitAfter = secs;
        } else if (a == "--assets") {
            if (!value() || v.empty()) return bad("--assets needs a folder");
            o.assetsDir = v;
        } else if (a == "--analytics-log") {
            if (!value() || v.empty()) return bad("--analytics-log needs a file");
            o.analyticsLog = v;
        } else if (a == "--verbose" || a == "-v") {
            o.verbose = true;
        } else {
            return bad("unknown option " + std::string(a));
        }
    }
    // Tests whether --quit-after was given, not its size: --quit-after 0 is enough.
    if (!o.screenshotPath.empty() && !o.quitAfter) {
        error = "--screenshot needs --quit-after S (when to take it)";
        return std::nullopt;
    }
    return o;
}

}  // namespace desktop
