// Parsing of "morlo-particles 1" files.
#include <algorithm>

#include "engine/particle_system.h"
#include "fx_json.h"

namespace eng {

namespace {

using nlohmann::json;
using fx::inQuotes;

// With the key absent, the defaults already in `out` go through the same ordering and sign checks.
bool readRange(fx::JsonReader& in, const json& doc, const char* key, float (&out)[2], bool nonNegative) {
    if (!in.range(doc, key, out[0], out[1], "particles")) return false;
    // A reversed [9, 2] becomes 2 to 9. From here out[0] is the smaller end, so the sign check
    // below needs to look at it alone.
    if (out[0] > out[1]) std::swap(out[0], out[1]);
    if (nonNegative && out[0] < 0) {
        in.fail(inQuotes(key) + " must not be negative", key);
        return false;
    }
    return true;
}

bool readColor(fx::JsonReader& in, const json& doc, const char* key, Color4& out) {
    // color() takes the value itself and not a key, so the optional lookup is done here.
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!in.color(*it, out, inQuotes(key))) return false;
    return true;
}

}  // namespace

// The reads write straight into r.value through `c`, so fields read before an error are already
// filled. Every exit therefore goes through finish(), which replaces a partial configuration with
// a fresh one and copies the error across.
Result<ParticleConfig> parseParticles(std::string_view text, std::string_view name) {
    Result<ParticleConfig> r;
    fx::JsonReader in(text, name);
    json doc = in.document("morlo-particles 1");
    ParticleConfig& c = r.value;
    auto finish = [&]() -> Result<ParticleConfig>& {
        if (in.failed()) {
            r.value = {};
            r.error = in.error();
        }
        return r;
    };
    if (in.failed()) return finish();

    if (!in.string(doc, "texture", c.texture, "particles") || !in.string(doc, "frame", c.frame, "particles"))
        return finish();
    // Equal emptiness means both were given or neither was; an empty string counts as not given.
    // With both the error points at "frame", with neither at "format", as there is no key of its
    // own to show.
    if (c.texture.empty() == c.frame.empty()) {
        in.fail("needs exactly one of \"texture\" (an image) or \"frame\" (an atlas frame)",
                c.texture.empty() ? "format" : "frame");
        return finish();
    }

    if (auto it = doc.find("maxParticles"); it != doc.end()) {
        // The limits are tested as int64_t, so a huge number cannot wrap into range in the cast to
        // int.
        if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 100000) {
            in.fail("\"maxParticles\" must be an integer from 1 to 100000", "maxParticles");
            return finish();
        }
        c.maxParticles = int(it->get<int64_t>());
    }
    if (!in.number(doc, "rate", c.rate, "particles")) return finish();
    if (c.rate < 0) {
        in.fail("\"rate\" must not be negative", "rate");
        return finish();
    }
    if (!in.number(doc, "duration", c.duration, "particles")) return finish();
    // Only exactly -1 means forever, so -0.5 is an error. A duration of 0 passes, and the particle
    // system then starts inactive.
    if (c.duration < 0 && c.duration != -1) {
        in.fail("\"duration\" must be -1 (forever) or at least 0", "duration");
        return finish();
    }
    // Speed, angle and spin may be negative; lifetimes and sizes may not.
    if (!readRange(in, doc, "life", c.life, true) || !readRange(in, doc, "speed", c.speed, false) ||
        !readRange(in, doc, "angle", c.angle, false) || !readRange(in, doc, "startSize", c.startSize, true) ||
        !readRange(in, doc, "endSize", c.endSize, true) || !readRange(in, doc, "spin", c.spin, false))
        return finish();
    if (!in.pair(doc, "gravity", c.gravity, "particles") || !in.pair(doc, "positionVar", c.positionVar, "particles"))
        return finish();
    if (!readColor(in, doc, "startColor", c.startColor) || !readColor(in, doc, "endColor", c.endColor))
        return finish();
    // Starting from "normal" lets an absent key pass both tests below and leave c.blend at its
    // default.
    std::string blend = "normal";
    if (!in.string(doc, "blend", blend, "particles")) return finish();
    if (blend == "additive") {
        c.blend = BlendMode::Additive;
    } else if (blend != "normal") {
        in.fail("\"blend\" must be \"normal\" or \"additive\"", "blend");
    }
    // A bad blend name also leaves here, and finish() sees the failure recorded just above.
    return finish();
}

}  // namespace eng
