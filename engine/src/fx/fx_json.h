#pragma once
// Reading helpers shared by the skeleton and particle parsers: typed reads
// that turn a wrong or missing value into one error line naming the key.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/geometry.h"

namespace eng::fx {

// Collects the first error of a parse; later ones are dropped so the report
// names the root cause.
class JsonReader {
public:
    JsonReader(std::string_view text, std::string_view name) : text_(text), name_(name) {}

    // Parses the text and checks the "format" key; null on failure.
    nlohmann::json document(std::string_view format);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    // Records an error (reported once through Assets); `near` is a word
    // whose first quoted appearance gives the line.
    void fail(const std::string& reason, std::string_view near = {});

    // Optional number: absent leaves `out`; present must be a finite number
    // of magnitude <= 1e7.
    bool number(const nlohmann::json& obj, const char* key, float& out, const std::string& where);
    // Optional string; null is allowed when `nullable` (out becomes empty).
    bool string(const nlohmann::json& obj, const char* key, std::string& out, const std::string& where,
                bool nullable = false);
    // [r, g, b] or [r, g, b, a], integers 0..255.
    bool color(const nlohmann::json& value, Color4& out, const std::string& where);
    // [lo, hi] or a single number (both ends equal).
    bool range(const nlohmann::json& obj, const char* key, float& lo, float& hi, const std::string& where);
    // [x, y].
    bool pair(const nlohmann::json& obj, const char* key, Vec2& out, const std::string& where);

    const std::string& name() const { return name_; }

private:
    std::string_view text_;
    std::string name_;
    std::string error_;
};

std::string inQuotes(std::string_view s);

}  // namespace eng::fx
