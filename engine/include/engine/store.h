#pragma once
// A persistent key-value store: bool, int and double values kept in memory,
// written to a JSON file by flush() with an atomic replace.
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace eng {

// Where a store's document lives when it is not a file (a browser's local
// storage). The store decides what is corrupt and when to write; the medium
// only keeps text.
class StoreMedium {
public:
    enum class Load { Missing, Read, Unreadable };
    virtual ~StoreMedium() = default;
    // How reports name the place, e.g. "store in local storage \"morlo.store\"".
    virtual std::string describe() const = 0;
    // The whole document; `why` says what failed when it is Unreadable.
    virtual Load load(std::string& text, std::string& why) = 0;
    // Whether a document (even an unreadable one) is there now.
    virtual bool exists() const = 0;
    // Moves the document out of the way under the first name that no earlier
    // set-aside document holds; `movedTo` names it.
    virtual bool setAside(std::string& movedTo, std::string& why) = 0;
    // Replaces the document, so that a crash leaves the old or the new text.
    virtual bool save(const std::string& text, std::string& why) = 0;
};

// The system calls a flush makes, as a seam: tests replace them to fail a
// write, a sync or the rename the way a full disk or a read-only folder
// would, which permissions cannot show when tests run as root.
struct StoreFileOps {
    std::function<ssize_t(int fd, const void* data, size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
    static StoreFileOps system();
};

class KeyValueStore {
public:
    using Value = std::variant<bool, int64_t, double>;

    // Opens (or starts) the store at `path`; a missing file is an empty store.
    // A symbolic link at `path` is followed: the file it leads to is read and
    // replaced, the link stays. A corrupt file (not a JSON object of bool and
    // number values, or larger than kMaxStoreFileBytes) is moved aside to
    // `path + ".corrupt"` (or ".corrupt.1", ... if taken) with a one-line
    // warning. A regular file that cannot be read is left in place with a
    // one-line error and set aside by the first flush. Either way the store
    // starts empty.
    //
    // The store runs in memory only, said in one line, when something other
    // than a regular file is at the path (a folder, FIFO or device: refused,
    // never read, moved or replaced), or when another store holds the lock
    // file `path + ".lock"` (a second instance reads the first one's values
    // but never overwrites its progress). An empty path is a memory-only store.
    // Temporary files left by killed flushes are removed by the lock holder.
    explicit KeyValueStore(std::string path, StoreFileOps ops = StoreFileOps::system());
    // The same rules on another medium: a corrupt document (or one larger
    // than kMaxStoreFileBytes) is set aside there at once, an unreadable one
    // by the first flush; flush() saves the whole document.
    explicit KeyValueStore(std::unique_ptr<StoreMedium> medium);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    bool getBool(const std::string& key, bool def) const;
    int getInt(const std::string& key, int def) const;
    double getDouble(const std::string& key, double def) const;
    void setBool(const std::string& key, bool v);
    void setInt(const std::string& key, int v);
    // NaN and infinity have no JSON form: refused with an error, value unchanged.
    void setDouble(const std::string& key, double v);

    // Makes every written value durable: writes `<file>.tmp.<pid>` beside the
    // file (a link's target), syncs it, renames it over the file and syncs
    // the folder, so a crash leaves the old or the new content. Returns false
    // when the file cannot be written (reported once until a flush succeeds)
    // and for a memory-only store; values stay in memory, the old file whole.
    bool flush();
    const std::string& lastError() const { return lastError_; }
    bool memoryOnly() const { return memoryOnly_; }

    // The file's text form, on its own (the fuzz target and tests use these):
    // parseText accepts one flat JSON object of bool and number values (false
    // with a short reason otherwise); formatText writes what parseText reads.
    static bool parseText(const std::string& text, std::map<std::string, Value>& out, std::string& problem);
    static std::string formatText(const std::map<std::string, Value>& values);

    const std::map<std::string, Value>& values() const { return values_; }
    const std::map<std::string, Value>& flushedValues() const { return flushed_; }
    const std::string& path() const { return path_; }
    // The file actually read and written: `path` with its links followed.
    const std::string& filePath() const { return file_; }

private:
    void open();
    void openMedium();
    bool flushMedium();
    bool takeLock();
    void removeLeftoverTemps() const;
    bool fail(const std::string& message);

    std::string path_;
    std::string file_;
    std::unique_ptr<StoreMedium> medium_;  // set: no file at all
    StoreFileOps ops_;
    int lockFd_ = -1;
    bool memoryOnly_ = false;
    std::string lastLogged_;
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
