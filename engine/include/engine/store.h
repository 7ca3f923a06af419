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

    // Opens (or starts) the store at `path`. A corrupt or unreadable file is
    // moved aside to `path + ".corrupt"` with a one-line warning; the store then starts empty.
    explicit KeyValueStore(std::string path);

    bool getBool(const std::string& key, bool def) const;
    int getInt(const std::string& key, int def) const;
    double getDouble(const std::string& key, double def) const;
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    void setDouble(const std::string& key, double v);

    // Makes every written value durable. Returns false (and reports the
    // reason) when the file cannot be written; values stay in memory.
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
};

// The user's data folder for `app` (XDG data home), created if missing.
std::string userDataFolder(const std::string& app);

}  // namespace eng
