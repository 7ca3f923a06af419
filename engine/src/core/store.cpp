// Loading, reading and atomic flushing of the key-value store file.
#include "engine/store.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/file_read.h"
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

// Follows symbolic links at `path` to the file they lead to (which may not
// exist yet), so a flush replaces the target and keeps the link.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return path;
        target.resize(static_cast<size_t>(n));
        if (target.front() != '/') {
            const size_t slash = path.find_last_of('/');
            if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
        path = std::move(target);
    }
    return path;  // a loop: opening it fails and is reported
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

bool writeAll(const StoreFileOps& ops, int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ops.write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;  // a write that makes no progress would loop for ever
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// "<name>.tmp.<digits>": what a flush of `name` writes before its rename.
bool isTempOf(const std::string& entry, const std::string& name) {
    const std::string prefix = name + ".tmp.";
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    return entry.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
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

bool KeyValueStore::parseText(const std::string& text, std::map<std::string, Value>& out, std::string& problem) {
    FlatObjectReader reader;
    if (!Json::sax_parse(text, &reader)) {
        problem = reader.problem.empty() ? "invalid JSON" : reader.problem;
        return false;
    }
    out = std::move(reader.values);
    return true;
}

std::string KeyValueStore::formatText(const std::map<std::string, Value>& values) { return serialise(values); }

StoreFileOps StoreFileOps::system() {
    StoreFileOps ops;
    ops.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
    ops.fsync = [](int fd) { return ::fsync(fd); };
    ops.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    return ops;
}

KeyValueStore::KeyValueStore(std::string path, StoreFileOps ops) : path_(std::move(path)), ops_(std::move(ops)) {
    open();
}

KeyValueStore::KeyValueStore(std::unique_ptr<StoreMedium> medium) : medium_(std::move(medium)) { openMedium(); }

KeyValueStore::~KeyValueStore() {
    if (lockFd_ >= 0) ::close(lockFd_);  // closing releases the lock
}

void KeyValueStore::open() {
    if (path_.empty()) {
        memoryOnly_ = true;
        return;
    }
    file_ = followLinks(path_);
    std::string text;
    const FileReadResult read = readRegularFile(file_, kMaxStoreFileBytes, text);
    if (read.status == FileReadStatus::NotRegular) {
        // Someone else's folder, a FIFO or a device: never read, moved or replaced.
        memoryOnly_ = true;
        log::error("store " + path_ + " " + read.why + ", not a store file; values are kept in memory only");
        return;
    }
    if (!takeLock()) {
        memoryOnly_ = true;
        log::warning("store " + path_ + " is in use by another instance; this one keeps its values in memory only");
        // The values are still worth showing; only writing them is the first one's.
        std::string ignored;
        if (read.ok() && !parseText(text, values_, ignored)) values_.clear();
        flushed_ = values_;
        return;
    }
    removeLeftoverTemps();

    std::string problem;
    switch (read.status) {
    case FileReadStatus::Missing:
        return;
    case FileReadStatus::NotRegular:
    case FileReadStatus::Failed:
        // Left where it is: the cause may be passing. The first flush sets it
        // aside before writing, so its bytes are never lost.
        asidePending_ = true;
        log::error("store file " + path_ + " cannot be read (" + read.why + "); starting empty");
        return;
    case FileReadStatus::TooLarge:
        problem = read.why;
        break;
    case FileReadStatus::Read:
        if (parseText(text, values_, problem)) {
            flushed_ = values_;
            return;
        }
        break;
    }
    std::string movedTo;
    std::string moveWhy;
    if (moveAside(file_, movedTo, moveWhy)) {
        log::warning("store file " + path_ + " is corrupt (" + problem + "); moved to " + movedTo + ", starting empty");
    } else {
        asidePending_ = true;
        log::warning("store file " + path_ + " is corrupt (" + problem + ") and could not be moved aside (" + moveWhy +
                     "); starting empty");
    }
}

// One writer per store file: an advisory lock on a file beside it (the store
// file itself is replaced by every flush, so it cannot carry the lock). A
// lock file that cannot be made (a read-only folder) leaves the store
// unlocked; its flushes fail and say so.
bool KeyValueStore::takeLock() {
    const std::string lockPath = file_ + ".lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lockFd_ < 0) return true;
    while (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool held = errno == EWOULDBLOCK;
        ::close(lockFd_);
        lockFd_ = -1;
        return !held;
    }
    return true;
}

// A flush killed between creating its temporary file and the rename leaves
// that file behind; only the lock holder flushes here, so any such file left
// now belongs to a process that is gone.
void KeyValueStore::removeLeftoverTemps() const {
    const std::string folder = folderOf(file_);
    const size_t slash = file_.find_last_of('/');
    const std::string name = slash == std::string::npos ? file_ : file_.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* e = ::readdir(dir)) {
        if (!isTempOf(e->d_name, name)) continue;
        const std::string entry = folder + "/" + e->d_name;
        struct stat st;
        if (::lstat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(entry.c_str());
    }
    ::closedir(dir);
}

bool KeyValueStore::fail(const std::string& message) {
    lastError_ = message;
    // A full disk fails every flush the same way: said once, not per flush.
    if (message != lastLogged_) log::error(message);
    lastLogged_ = message;
    return false;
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

void KeyValueStore::openMedium() {
    const std::string where = medium_->describe();
    std::string text;
    std::string why;
    switch (medium_->load(text, why)) {
    case StoreMedium::Load::Missing:
        return;
    case StoreMedium::Load::Unreadable:
        asidePending_ = true;
        log::error(where + " cannot be read (" + why + "); starting empty");
        return;
    case StoreMedium::Load::Read:
        break;
    }
    std::string problem;
    if (text.size() > kMaxStoreFileBytes) {
        problem = "larger than " + std::to_string(kMaxStoreFileBytes) + " bytes";
    } else {
        FlatObjectReader reader;
        if (Json::sax_parse(text, &reader)) {
            values_ = std::move(reader.values);
            flushed_ = values_;
            return;
        }
        problem = reader.problem;
    }
    std::string movedTo;
    std::string moveWhy;
    if (medium_->setAside(movedTo, moveWhy)) {
        log::warning(where + " is corrupt (" + problem + "); moved to " + movedTo + ", starting empty");
    } else {
        asidePending_ = true;
        log::warning(where + " is corrupt (" + problem + ") and could not be moved aside (" + moveWhy +
                     "); starting empty");
    }
}

bool KeyValueStore::flushMedium() {
    const std::string where = medium_->describe();
    std::string why;
    if (asidePending_) {
        std::string movedTo;
        if (medium_->exists() && !medium_->setAside(movedTo, why))
            return fail("cannot flush " + where + ": old document could not be moved aside: " + why);
        asidePending_ = false;
    }
    if (!medium_->save(serialise(values_), why)) return fail("cannot flush " + where + ": " + why);
    flushed_ = values_;
    lastError_.clear();
    lastLogged_.clear();
    return true;
}

bool KeyValueStore::flush() {
    if (medium_) return flushMedium();
    if (memoryOnly_) {
        lastError_ = path_.empty() ? "memory-only store" : "store " + path_ + " is kept in memory only";
        return false;
    }
    const auto failErr = [this](const std::string& what, int err) {
        return fail("cannot flush store " + path_ + ": " + what + ": " + errnoText(err));
    };

    if (asidePending_) {
        std::string movedTo;
        std::string why;
        if (pathExists(file_) && !moveAside(file_, movedTo, why))
            return fail("cannot flush store " + path_ + ": old file could not be moved aside: " + why);
        asidePending_ = false;
    }

    const std::string text = serialise(values_);
    const std::string tmp = file_ + ".tmp." + std::to_string(::getpid());
    // A stale file of ours (a reused pid) is replaced; anything planted at the
    // name (a link, a folder) makes the create fail instead of being followed.
    ::unlink(tmp.c_str());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return failErr("create " + tmp, errno);

    const auto failAndRemove = [&](const std::string& what, int err) {
        ::unlink(tmp.c_str());
        return failErr(what, err);
    };
    if (!writeAll(ops_, fd, text)) {
        const int err = errno;
        ::close(fd);
        return failAndRemove("write " + tmp, err);
    }
    if (ops_.fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return failAndRemove("sync " + tmp, err);
    }
    if (::close(fd) != 0) return failAndRemove("close " + tmp, errno);
    if (ops_.rename(tmp.c_str(), file_.c_str()) != 0) return failAndRemove("replace with " + tmp, errno);

    // The rename is durable only once the folder entry is on disk.
    const std::string folder = folderOf(file_);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return failErr("open folder " + folder, errno);
    // Some file systems cannot sync a folder (EINVAL); nothing more can be done there.
    if (ops_.fsync(dirFd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(dirFd);
        return failErr("sync folder " + folder, err);
    }
    ::close(dirFd);

    flushed_ = values_;
    lastError_.clear();
    lastLogged_.clear();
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
