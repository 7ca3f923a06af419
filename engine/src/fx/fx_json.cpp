#include "fx_json.h"

#include <cmath>

#include "engine/assets.h"

namespace eng::fx {

namespace {

constexpr double kMaxMagnitude = 1e7;

int lineOfWord(std::string_view text, std::string_view word) {
    if (word.empty()) return 0;
    std::string q = inQuotes(word);
    auto p = text.find(q);
    return p == std::string_view::npos ? 0 : lineOfOffset(text, p);
}

}  // namespace

std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

nlohmann::json JsonReader::document(std::string_view format) {
    nlohmann::json doc = nlohmann::json::parse(text_.begin(), text_.end(), nullptr, false);
    if (doc.is_discarded()) {
        // Parse again with exceptions only to learn where it broke.
        try {
            nlohmann::json probe = nlohmann::json::parse(text_.begin(), text_.end());
            (void)probe;
            error_ = Assets::get().fail(name_, "invalid JSON");
        } catch (const nlohmann::json::parse_error& e) {
            std::string what = e.what();
            if (auto p = what.find(": "); p != std::string::npos) what = what.substr(p + 2);
            error_ = Assets::get().fail(name_, "invalid JSON: " + what,
                                        lineOfOffset(text_, e.byte == 0 ? 0 : e.byte - 1));
        } catch (const std::exception& e) {
            error_ = Assets::get().fail(name_, std::string("invalid JSON: ") + e.what());
        }
        return nullptr;
    }
    if (!doc.is_object()) {
        fail("top level must be a JSON object");
        return nullptr;
    }
    auto it = doc.find("format");
    if (it == doc.end() || !it->is_string() || it->get<std::string>() != format) {
        fail("\"format\" must be " + inQuotes(format), "format");
        return nullptr;
    }
    return doc;
}

void JsonReader::fail(const std::string& reason, std::string_view near) {
    if (failed()) return;
    error_ = Assets::get().fail(name_, reason, lineOfWord(text_, near));
}

bool JsonReader::number(const nlohmann::json& obj, const char* key, float& out, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_number() || !std::isfinite(it->get<double>()) || std::fabs(it->get<double>()) > kMaxMagnitude) {
        fail(where + ": " + inQuotes(key) + " must be a number (magnitude up to 1e7)", key);
        return false;
    }
    out = static_cast<float>(it->get<double>());
    return true;
}

bool JsonReader::string(const nlohmann::json& obj, const char* key, std::string& out, const std::string& where,
                        bool nullable) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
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
    uint8_t ch[4] = {255, 255, 255, 255};
    for (size_t i = 0; ok && i < value.size(); ++i) {
        const auto& v = value[i];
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
    auto isNum = [](const nlohmann::json& v) {
        return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= kMaxMagnitude;
    };
    if (isNum(*it)) {
        lo = hi = static_cast<float>(it->get<double>());
        return true;
    }
    if (it->is_array() && it->size() == 2 && isNum((*it)[0]) && isNum((*it)[1])) {
        lo = static_cast<float>((*it)[0].get<double>());
        hi = static_cast<float>((*it)[1].get<double>());
        return true;
    }
    fail(where + ": " + inQuotes(key) + " must be a number or [min, max]", key);
    return false;
}

bool JsonReader::pair(const nlohmann::json& obj, const char* key, Vec2& out, const std::string& where) {
    float x = out.x, y = out.y;
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (it->is_array() && it->size() == 2) {
        bool ok = true;
        for (int i = 0; i < 2; ++i) {
            const auto& v = (*it)[i];
            if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > kMaxMagnitude)
                ok = false;
        }
        if (ok) {
            x = static_cast<float>((*it)[0].get<double>());
            y = static_cast<float>((*it)[1].get<double>());
            out = {x, y};
            return true;
        }
    }
    fail(where + ": " + inQuotes(key) + " must be [x, y]", key);
    return false;
}

}  // namespace eng::fx
