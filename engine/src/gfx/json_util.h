#pragma once
// Small helpers shared by the engine's JSON asset parsers (gfx and fx).
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets.h"

namespace eng::gfx {

// Parses JSON text; on failure fills `error` (with the line) and returns null.
nlohmann::json parseJsonText(std::string_view text, std::string_view name, std::string& error);
// The line where "key" first appears in the text, 0 if it does not: the DOM
// keeps no positions, so semantic errors point at the key's first spelling.
int lineOfKey(std::string_view text, std::string_view key);
// Checks the "format" key against the expected word and version.
bool checkFormat(const nlohmann::json& doc, std::string_view expected, std::string_view text,
                 std::string_view name, std::string& error);

}  // namespace eng::gfx
