/*
 * Finds and reads asset files below one root folder and reports what goes wrong. Each read goes
 * through readAsset, which checks the name before the path is built and turns every failing file
 * status into a message. Messages pass through fail() to reportOnce, which logs a given text once
 * but returns it each time, so callers can still put it in their Result. The set of texts already
 * logged is shared and guarded by a mutex.
 */
#include "engine/assets.h"

#include <unistd.h>

#include <cstdlib>
#include <type_traits>
#include <filesystem>

#include "engine/file_read.h"
#include "engine/log.h"
#include "json_util.h"

namespace eng {

namespace {

std::string defaultRoot() {
    // A non-empty environment setting wins, then the "assets" folder beside the executable, then
    // "assets" in the working directory.
    if (const char* env = std::getenv("MORLO_ASSETS"); env && *env) return env;
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        // readlink does not end the text with a zero, which is why one byte of the buffer was held
        // back.
        buf[n] = 0;
        return (std::filesystem::path(buf).parent_path() / "assets").string();
    }
    return "assets";
}

// Names come from the game and from asset files (a layout names its
// pictures, an atlas its texture), so they are outside input: one that is
// absolute or climbs out of the root through ".." is refused, never opened.
const char* badName(std::string_view name) {
    if (name.empty()) return "empty asset name";
    if (name.front() == '/') return "absolute path not allowed";
    if (name.find('\0') != std::string_view::npos) return "name contains a NUL byte";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Whole path parts are compared, so "a/../b" is refused while "a..b/c" is an ordinary
        // name.
        if (name.substr(start, end - start) == "..") return "\"..\" would leave the asset folder";
        start = end + 1;
    }
    return nullptr;
}

}  // namespace

Assets& Assets::get() {
    static Assets instance;
    return instance;
}

Assets::Assets() : root_(defaultRoot()) {}

const char* Assets::refusedNameReason(std::string_view name) { return badName(name); }

void Assets::setRoot(std::string dir) { root_ = std::move(dir); }

std::string Assets::fullPath(std::string_view name) const {
    // An empty root leaves the name relative to the working directory. It also protects the
    // out.back() below, which needs a non-empty string.
    if (root_.empty()) return std::string(name);
    std::string out = root_;
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

bool Assets::exists(std::string_view name) const {
    if (badName(name)) return false;
    // With an error code the check answers false on a file system error and does not throw.
    std::error_code ec;
    return std::filesystem::is_regular_file(fullPath(name), ec);
}

std::string Assets::fail(std::string_view name, std::string_view reason, int line) {
    std::string msg = "asset ";
    msg += name;
    if (line > 0) {
        msg += ':';
        msg += std::to_string(line);
    }
    msg += ": ";
    msg += reason;
    return reportOnce(std::move(msg));
}

std::string Assets::reportOnce(std::string message) {
    std::lock_guard<std::mutex> lock(reportedMutex_);
    // insert() tells whether the text is new, so a failure repeated every frame fills one log
    // line. Warnings share the same set.
    if (reported_.insert(message).second) log::error(message);
    return message;
}

std::string Assets::warnOnce(std::string message) {
    std::lock_guard<std::mutex> lock(reportedMutex_);
    if (reported_.insert(message).second) log::warning(message);
    return message;
}

// Lets problems that were already logged show up in the log again.
void Assets::clearReported() {
    std::lock_guard<std::mutex> lock(reportedMutex_);
    reported_.clear();
}

namespace {

// Checks the name, then reads the file whole (or only its first `prefix`
// bytes) into the caller's kind of buffer.
template <class Buffer>
Result<Buffer> readAsset(Assets& assets, std::string_view name, uint64_t prefix = 0) {
    Result<Buffer> r;
    if (const char* why = badName(name)) {
        r.error = assets.fail(name, why);
        return r;
    }
    FileReadResult read;
    // Reading only a prefix exists for byte buffers alone; for text `prefix` is not used. The
    // branch is chosen at compile time because the buffer types differ.
    if constexpr (std::is_same_v<Buffer, std::vector<uint8_t>>) {
        read = prefix ? readRegularFileStart(assets.fullPath(name), prefix, r.value)
                      : readRegularFile(assets.fullPath(name), kMaxAssetFileBytes, r.value);
    } else {
        read = readRegularFile(assets.fullPath(name), kMaxAssetFileBytes, r.value);
    }
    switch (read.status) {
    case FileReadStatus::Read:
        break;
    case FileReadStatus::Missing:
        r.error = assets.fail(name, "not found under " + assets.root());
        break;
    case FileReadStatus::NotRegular:
        r.error = assets.fail(name, read.why + ", not a file");
        break;
    case FileReadStatus::TooLarge:
        r.error = assets.fail(name, read.why);
        break;
    case FileReadStatus::Failed:
        r.error = assets.fail(name, "cannot be read (" + read.why + ")");
        break;
    }
    return r;
}

}  // namespace

Result<std::vector<uint8_t>> Assets::readBytes(std::string_view name) {
    return readAsset<std::vector<uint8_t>>(*this, name);
}

Result<std::vector<uint8_t>> Assets::readPrefix(std::string_view name, size_t limit) {
    // A prefix of 0 means the whole file to readAsset, so a limit of 0 is raised to one byte.
    return readAsset<std::vector<uint8_t>>(*this, name, limit == 0 ? 1 : limit);
}

Result<std::string> Assets::readText(std::string_view name) { return readAsset<std::string>(*this, name); }

Result<nlohmann::json> Assets::readJson(std::string_view name) {
    Result<nlohmann::json> r;
    auto text = readText(name);
    if (!text) {
        r.error = text.error;
        return r;
    }
    // Read errors were returned above; parse errors are written straight into r.error.
    r.value = gfx::parseJsonText(text.value, name, r.error);
    return r;
}

// Resolves a name against the folder of the file that mentions it: "ui/menu.json" with "bg.png"
// gives "ui/bg.png". Parts such as ".." are kept and left for the name check on reading.
std::string assetSibling(std::string_view file, std::string_view relative) {
    auto slash = file.rfind('/');
    if (slash == std::string_view::npos) return std::string(relative);
    std::string out(file.substr(0, slash + 1));
    out += relative;
    return out;
}

int lineOfOffset(std::string_view text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    int line = 1;
    for (size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

}  // namespace eng
