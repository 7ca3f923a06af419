/*
 * Reads typed values out of a parsed JSON document and turns the first bad one into a single error
 * line. document() comes first, parsing the text and checking its format. The keyed reads then
 * look up one key in an object, returning true with the output untouched when the key is absent
 * and false once fail() has recorded an error. fail() stores its message in error_, which failed()
 * tests, so a caller can stop at the first false and still find the reason in the reader.
 */
#include "fx_json.h"

#include <cmath>

#include "../gfx/json_util.h"
#include "engine/assets.h"

namespace eng::fx {

namespace {

// At this size neighbouring floats are 1 apart, so whole numbers still survive the cast in
// asFloat().
constexpr double kMaxMagnitude = 1e7;

// A finite number small enough that float keeps it meaningful.
bool isBoundedNumber(const nlohmann::json& v) {
    // The type test has to come first, because get<double>() throws on a value that is not a
    // number.
    return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= kMaxMagnitude;
}

float asFloat(const nlohmann::json& v) { return static_cast<float>(v.get<double>()); }

}  // namespace

std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

nlohmann::json JsonReader::document(std::string_view format) {
    nlohmann::json doc = gfx::parseJsonText(text_, name_, error_);
    // A parse error ends the call before checkFormat(), so the format check never sees a document
    // that failed to parse.
    if (failed() || !gfx::checkFormat(doc, format, text_, name_, error_)) return nullptr;
    return doc;
}

void JsonReader::fail(const std::string& reason, std::string_view near) {
    if (failed()) return;
    // Without a word to look up, 0 is passed as the line.
    error_ = Assets::get().fail(name_, reason, near.empty() ? 0 : gfx::lineOfKey(text_, near));
}

bool JsonReader::number(const nlohmann::json& obj, const char* key, float& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!isBoundedNumber(*it)) {
        fail(where + ": " + inQuotes(key) + " must be a number (magnitude up to 1e7)", key);
        return false;
    }
    out = asFloat(*it);
    return true;
}

bool JsonReader::string(const nlohmann::json& obj, const char* key, std::string& out, const std::string& where,
                        bool nullable) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    // Null differs from an absent key: it empties `out`, while an absent key keeps the caller's
    // default.
    if (nullable && it->is_null()) {
        out.clear();
        return true;
    }
    if (!it->is_string()) {
        fail(where + ": " + inQuotes(key) + " must be a string" + (nullable ? " or null" : ""), key);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool JsonReader::color(const nlohmann::json& value, Color4& out, const std::string& where) {
    bool ok = value.is_array() && (value.size() == 3 || value.size() == 4);
    // Alpha starts opaque, so [10, 20, 30] gives {10, 20, 30, 255}.
    uint8_t ch[4] = {255, 255, 255, 255};
    for (size_t i = 0; ok && i < value.size(); ++i) {
        const auto& v = value[i];
        // The range is checked on the wide integer, since 256 cast to a byte would become 0. A
        // value written as 255.0 is rejected too, being a float.
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255) {
            ok = false;
        } else {
            ch[i] = static_cast<uint8_t>(v.get<int64_t>());
        }
    }
    if (!ok) {
        fail(where + ": colour must be [r, g, b] or [r, g, b, a] with integers 0..255", "color");
        return false;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}

bool JsonReader::range(const nlohmann::json& obj, const char* key, float& lo, float& hi, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (isBoundedNumber(*it)) {
        lo = hi = asFloat(*it);
        return true;
    }
    if (it->is_array() && it->size() == 2 && isBoundedNumber((*it)[0]) && isBoundedNumber((*it)[1])) {
        // The order is kept as written, so [9, 2] gives lo 9 and hi 2; a caller that needs lo <=
        // hi has to sort them.
        lo = asFloat((*it)[0]);
        hi = asFloat((*it)[1]);
        return true;
    }
    fail(where + ": " + inQuotes(key) + " must be a number or [min, max]", key);
    return false;
}

bool JsonReader::pair(const nlohmann::json& obj, const char* key, Vec2& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    // Both elements are checked before `out` is written, so a failed read never leaves half a
    // pair.
    if (it->is_array() && it->size() == 2 && isBoundedNumber((*it)[0]) && isBoundedNumber((*it)[1])) {
        out = {asFloat((*it)[0]), asFloat((*it)[1])};
        return true;
    }
    fail(where + ": " + inQuotes(key) + " must be [x, y]", key);
    return false;
}

}  // namespace eng::fx
