#pragma once
// A persistent key-value store: bool, int and double values kept in memory,
// written to a JSON file by flush() with an atomic replace.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace eng {

class KeyValueStore {
public:
    using Value = std::variant<bool, int64_t, double>;

    // Opens (or starts) the store at `path`; a missing file is an empty store.
    // A corrupt file (not a JSON object of bool and number values) is moved
    // aside to `path + ".corrupt"` (or ".corrupt.1", ... if taken) with a
    // one-line warning. A file that exists but cannot be read is left in place
    // with a one-line error and set aside by the first flush. Either way the
    // store starts empty.
    explicit KeyValueStore(std::string path);

    bool getBool(const std::string& key, bool def) const;
    int getInt(const std::string& key, int def) const;
    double getDouble(const std::string& key, double def) const;
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    // NaN and infinity have no JSON form: refused with an error, value unchanged.
    void setDouble(const std::string& key, double v);

    // Makes every written value durable: writes `path + ".tmp.<pid>"`, syncs
    // it, renames it over the file and syncs the folder, so a crash leaves the
    // old or the new content. Returns false (and reports the reason) when the
    // file cannot be written; values stay in memory.
    bool flush();
    const std::string& lastError() const { return lastError_; }

    const std::map<std::string, Value>& values() const { return values_; }
    const std::map<std::string, Value>& flushedValues() const { return flushed_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::map<std::string, Value> values_;
    std::map<std::string, Value> flushed_;
    std::string lastError_;
    bool asidePending_ = false;  // an unreadable or unmovable old file is still at path_
};

// The user's data folder for `app`: $XDG_DATA_HOME/app if that is an absolute
// path, else $HOME/.local/share/app; created if missing (an error is
// reported if it cannot be).
std::string userDataFolder(const std::string& app);

}  // namespace eng
