#pragma once
// The asset resolver: every file the game and the engine read comes through
// here, by the name the game uses ("text/MyFont.fnt"), relative to one root.
// Failures are reported once per asset and reason and returned to the caller.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

// A loaded value or the reason it could not be loaded. `error` is one line,
// already prefixed with the asset name ("asset x.plist:3: ...").
template <class T>
struct Result {
    T value{};
    std::string error;
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
};

class Assets {
public:
    static Assets& get();

    // The folder asset names are relative to. Default: $MORLO_ASSETS if set,
    // else the "assets" folder next to the running executable.
    void setRoot(std::string dir);
    const std::string& root() const { return root_; }
    // Root joined with the name (no check that it exists or is allowed).
    std::string fullPath(std::string_view name) const;
    // A regular file under an allowed name (not absolute, no ".." part).
    bool exists(std::string_view name) const;
    // Why a name is refused (a short reason), or null if it may be opened.
    static const char* refusedNameReason(std::string_view name);

    // Whole-file reads: only regular files up to kMaxAssetFileBytes
    // (engine/file_read.h), only under allowed names.
    Result<std::string> readText(std::string_view name);
    Result<std::vector<uint8_t>> readBytes(std::string_view name);
    // The first `limit` bytes (fewer if the file is shorter), for a header.
    Result<std::vector<uint8_t>> readPrefix(std::string_view name, size_t limit);
    // Reads and parses a JSON asset; parse errors carry the line number.
    Result<nlohmann::json> readJson(std::string_view name);

    // Builds "asset <name>[:<line>]: <reason>", logs it through eng::log::error
    // the first time this exact message occurs, and returns it.
    std::string fail(std::string_view name, std::string_view reason, int line = 0);
    // Logs any one-line message once (same de-duplication as fail) and returns it.
    std::string reportOnce(std::string message);
    // The same for a warning (something was missing but a fallback was used).
    std::string warnOnce(std::string message);
    // Forgets which failures were already reported (tests).
    void clearReported();

private:
    Assets();
    std::string root_;
    // Pictures decode on a loading thread too, and report from there.
    std::mutex reportedMutex_;
    std::set<std::string> reported_;
};

// "ui/ui.plist" + "ui.png" -> "ui/ui.png": a path relative to a file's folder.
std::string assetSibling(std::string_view file, std::string_view relative);
// 1-based line number of a byte offset in text (offsets past the end give the last line).
int lineOfOffset(std::string_view text, size_t offset);

}  // namespace eng
