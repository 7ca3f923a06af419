/*
 * Parses JSON assets and turns what goes wrong into messages with the file name and, where one can
 * be found, the line. Failures go through Assets::fail, and its text comes back in `error`.
 */
#include "json_util.h"

namespace eng::gfx {

nlohmann::json parseJsonText(std::string_view text, std::string_view name, std::string& error) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        std::string what = e.what();
        // Cuts off what the library writes before the first ": "; the line is passed to fail
        // separately.
        if (auto p = what.find(": "); p != std::string::npos) what = what.substr(p + 2);
        // The library counts bytes from 1, so byte 1 is offset 0.
        error = Assets::get().fail(name, "invalid JSON: " + what, lineOfOffset(text, e.byte == 0 ? 0 : e.byte - 1));
    } catch (const std::exception& e) {
        error = Assets::get().fail(name, std::string("invalid JSON: ") + e.what());
    }
    return nullptr;
}

int lineOfKey(std::string_view text, std::string_view key) {
    // With the quotes included, "file" does not match inside "files".
    std::string quoted(1, '"');
    quoted += key;
    quoted += '"';
    auto p = text.find(quoted);
    return p == std::string_view::npos ? 0 : lineOfOffset(text, p);
}

bool checkFormat(const nlohmann::json& doc, std::string_view expected, std::string_view text,
                 std::string_view name, std::string& error) {
    if (!doc.is_object()) {
        error = Assets::get().fail(name, "top level must be a JSON object", 1);
        return false;
    }
    auto it = doc.find("format");
    if (it == doc.end() || !it->is_string() || it->get<std::string>() != expected) {
        error = Assets::get().fail(name, "\"format\" must be \"" + std::string(expected) + "\"",
                                   lineOfKey(text, "format"));
        return false;
    }
    return true;
}

}  // namespace eng::gfx
