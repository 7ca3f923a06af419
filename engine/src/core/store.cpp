// Loading, reading and atomic flushing of the key-value store file.
#include "engine/store.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/log.h"

namespace eng {

namespace {

using Json = nlohmann::json;
using ValueMap = std::map<std::string, KeyValueStore::Value>;

std::string errnoText(int err) { return std::strerror(err); }

// Builds the map straight from parse events and stops at the first thing a
// store file never holds (nesting, strings, null), so even a huge or deeply
// nested corrupt file costs no more than a scan.
class FlatObjectReader : public nlohmann::json_sax<Json> {
public:
    ValueMap values;
    std::string problem;

    bool null() override { return reject("a null value"); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(static_cast<int64_t>(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        // Beyond int64 it cannot be an int; keep it as the number it is.
        if (v > static_cast<number_unsigned_t>(INT64_MAX)) return put(static_cast<double>(v));
        return put(static_cast<int64_t>(v));
    }
    bool number_float(number_float_t v, const string_t&) override {
        // 1e999 parses as infinity, which could never be written back.
        if (!std::isfinite(v)) return reject("a number out of range");
        return put(static_cast<double>(v));
    }
    bool string(string_t&) override { return reject("a string value"); }
    bool binary(binary_t&) override { return reject("a binary value"); }
    bool start_object(std::size_t) override {
        if (depth_++ == 0) return true;
        return reject("a nested object");
    }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        return reject(depth_ == 0 ? "an array instead of an object" : "an array value");
    }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return reject("invalid JSON near byte " + std::to_string(position));
    }

private:
    bool put(KeyValueStore::Value v) {
        if (depth_ == 0) return reject("a bare value instead of an object");
        values[key_] = v;
        return true;
    }
    bool reject(std::string why) {
        if (problem.empty()) problem = std::move(why);
        return false;
    }

    int depth_ = 0;
    std::string key_;
};

enum class ReadResult { Missing, Read, Unreadable };

ReadResult readWholeFile(const std::string& path, std::string& out, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR: a parent is a plain file, so the store file cannot exist.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        why = errnoText(errno);
        return ReadResult::Unreadable;
    }
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            why = errnoText(errno);
            ::close(fd);
            return ReadResult::Unreadable;
        }
    }
    ::close(fd);
    return ReadResult::Read;
}

bool pathExists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0 || errno != ENOENT;
}

// Renames `path` to the first free name of path.corrupt, path.corrupt.1, ...
// never replacing an earlier set-aside file.
bool moveAside(const std::string& path, std::string& movedTo, std::string& why) {
    for (int i = 0; i < 10000; ++i) {
        std::string target = path + ".corrupt";
        if (i > 0) target += "." + std::to_string(i);
#if defined(__linux__) && defined(RENAME_NOREPLACE)
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            movedTo = target;
            return true;
        }
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) {
            why = errnoText(errno);
            return false;
        }
        // The file system cannot refuse to replace; check first instead.
#endif
        if (pathExists(target)) continue;
        if (::rename(path.c_str(), target.c_str()) == 0) {
            movedTo = target;
            return true;
        }
        why = errnoText(errno);
        return false;
    }
    why = "no free .corrupt name";
    return false;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string serialise(const ValueMap& values) {
    Json doc = Json::object();
    for (const auto& [key, value] : values) {
        if (const bool* b = std::get_if<bool>(&value)) {
            doc[key] = *b;
        } else if (const int64_t* i = std::get_if<int64_t>(&value)) {
            doc[key] = *i;
        } else {
            // Written with a fraction or exponent ("3.0"), so it loads back as a double.
            doc[key] = std::get<double>(value);
        }
    }
    // Keys are the caller's bytes; one that is not UTF-8 must not stop the
    // whole flush, so its bad bytes become U+FFFD in the file.
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool makeFolders(const std::string& folder) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

KeyValueStore::KeyValueStore(std::string path) : path_(std::move(path)) {
    std::string text;
    std::string why;
    switch (readWholeFile(path_, text, why)) {
    case ReadResult::Missing:
        return;
    case ReadResult::Unreadable:
        // Left where it is: the cause may be passing. The first flush sets it
        // aside before writing, so its bytes are never lost.
        asidePending_ = true;
        log::error("store file " + path_ + " cannot be read (" + why + "); starting empty");
        return;
    case ReadResult::Read:
        break;
    }
    FlatObjectReader reader;
    if (Json::sax_parse(text, &reader)) {
        values_ = std::move(reader.values);
        flushed_ = values_;
        return;
    }
    std::string movedTo;
    std::string moveWhy;
    if (moveAside(path_, movedTo, moveWhy)) {
        log::warning("store file " + path_ + " is corrupt (" + reader.problem + "); moved to " + movedTo +
                     ", starting empty");
    } else {
        asidePending_ = true;
        log::warning("store file " + path_ + " is corrupt (" + reader.problem + ") and could not be moved aside (" +
                     moveWhy + "); starting empty");
    }
}

bool KeyValueStore::getBool(const std::string& key, bool def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const bool* b = std::get_if<bool>(&it->second)) return *b;
    return def;
}

int KeyValueStore::getInt(const std::string& key, int def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) {
        if (*i >= INT_MIN && *i <= INT_MAX) return static_cast<int>(*i);
    }
    return def;
}

double KeyValueStore::getDouble(const std::string& key, double def) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const double* d = std::get_if<double>(&it->second)) return *d;
    // JSON writers may drop the fraction of a whole number.
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) return static_cast<double>(*i);
    return def;
}

void KeyValueStore::setBool(const std::string& key, bool v) { values_[key] = v; }

void KeyValueStore::setInt(const std::string& key, int v) { values_[key] = static_cast<int64_t>(v); }

void KeyValueStore::setDouble(const std::string& key, double v) {
    if (!std::isfinite(v)) {
        // JSON has no NaN or infinity; storing one would corrupt the file.
        log::error("store " + path_ + ": refused non-finite value for key \"" + key + "\"");
        return;
    }
    values_[key] = v;
}

bool KeyValueStore::flush() {
    const auto fail = [this](const std::string& what, int err) {
        lastError_ = "cannot flush store " + path_ + ": " + what + ": " + errnoText(err);
        log::error(lastError_);
        return false;
    };

    if (asidePending_) {
        std::string movedTo;
        std::string why;
        if (pathExists(path_) && !moveAside(path_, movedTo, why)) {
            lastError_ = "cannot flush store " + path_ + ": old file could not be moved aside: " + why;
            log::error(lastError_);
            return false;
        }
        asidePending_ = false;
    }

    const std::string text = serialise(values_);
    const std::string tmp = path_ + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create " + tmp, errno);

    const auto failAndRemove = [&](const std::string& what, int err) {
        ::unlink(tmp.c_str());
        return fail(what, err);
    };
    if (!writeAll(fd, text)) {
        const int err = errno;
        ::close(fd);
        return failAndRemove("write " + tmp, err);
    }
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return failAndRemove("sync " + tmp, err);
    }
    if (::close(fd) != 0) return failAndRemove("close " + tmp, errno);
    if (::rename(tmp.c_str(), path_.c_str()) != 0) return failAndRemove("replace with " + tmp, errno);

    // The rename is durable only once the folder entry is on disk.
    const std::string folder = folderOf(path_);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return fail("open folder " + folder, errno);
    // Some file systems cannot sync a folder (EINVAL); nothing more can be done there.
    if (::fsync(dirFd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(dirFd);
        return fail("sync folder " + folder, err);
    }
    ::close(dirFd);

    flushed_ = values_;
    lastError_.clear();
    return true;
}

std::string userDataFolder(const std::string& app) {
    std::string base;
    // Relative XDG paths are invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] == '\0') {
            const passwd* user = ::getpwuid(::getuid());
            home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : ".";
        }
        base = std::string(home) + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string folder = base + "/" + app;
    if (!makeFolders(folder)) log::error("cannot create data folder " + folder + ": " + errnoText(errno));
    return folder;
}

}  // namespace eng
