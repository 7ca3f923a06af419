// The store's file layer against what a player's disk may hold: links,
// FIFOs, huge files, leftovers of killed flushes, a second instance, and
// (through the injection seam) a full disk or a read-only folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>

#include "engine/log.h"
#include "engine/store.h"
#include "store_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::KeyValueStore;

// Gives the tests two ways to see side effects: the exact names left in a folder, and how many
// logged reports mention a given text.
class StoreFileTest : public store_test::TempDirTest {
protected:
    // Returns bare names in a set, so a comparison ignores the order of the directory walk and
    // fails on one stray file as well as on a missing one.
    std::set<std::string> entries(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    // Counts lines, not occurrences: each comparison adds 0 or 1, so a line holding the text twice
    // still counts once.
    static int reportsContaining(const std::string& needle) {
        int n = 0;
        for (const std::string& line : eng::log::reported()) n += line.find(needle) != std::string::npos;
        return n;
    }
};

TEST_F(StoreFileTest, LinkIsFollowedAndKeptWhileItsTargetIsReplaced) {
    // A player's synced folder reached through a link, as a relative link.
    fs::create_directories(path("synced/deep"));
    const std::string target = path("synced/deep/real.json");
    writeFile(target, "{\"gold_num\": 3}");
    const std::string link = path("store.json");
    // A relative link target is resolved from the folder holding the link, not from the working
    // directory, so this one leads to the file written above.
    fs::create_symlink("synced/deep/real.json", link);
    {
        // The scope ends this store before the file is opened again below; while it lives, another
        // instance would run in memory only.
        KeyValueStore s(link);
        EXPECT_EQ(s.getInt("gold_num", 0), 3);
        EXPECT_EQ(s.filePath(), path("synced/deep/real.json"));
        s.setInt("gold_num", 40);
        ASSERT_TRUE(s.flush()) << s.lastError();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(KeyValueStore(link).getInt("gold_num", 0), 40);
    EXPECT_EQ(KeyValueStore(target).getInt("gold_num", 0), 40);
    // The lock sits beside the target, not beside the link, and the flush leaves no temporary file
    // there.
    EXPECT_EQ(entries(path("synced/deep")), (std::set<std::string>{"real.json", "real.json.lock"}));
    EXPECT_TRUE(eng::log::reported().empty());

    // A link to a file not made yet: the first flush makes the target.
    fs::create_symlink("synced/later.json", path("fresh.json"));
    {
        KeyValueStore s(path("fresh.json"));
        s.setBool("first", false);
        ASSERT_TRUE(s.flush()) << s.lastError();
    }
    EXPECT_TRUE(fs::is_symlink(path("fresh.json")));
    // The default is the opposite of the stored value, so a key that never reached the target
    // would read as true and fail.
    EXPECT_FALSE(KeyValueStore(path("synced/later.json")).getBool("first", true));
}

TEST_F(StoreFileTest, FifoOrDeviceAtThePathIsRefusedWithoutWaiting) {
    const std::string fifo = path("store.json");
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
    // reaches an end, so a plain open and read could hang on either.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& p : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(p);
        // Reports pile up across passes, and the check below expects exactly one for each path.
        eng::log::clearReported();
        const auto started = std::chrono::steady_clock::now();
        KeyValueStore s(p);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_TRUE(s.memoryOnly());
        EXPECT_TRUE(s.values().empty());
        ASSERT_EQ(eng::log::reported().size(), 1u);
        EXPECT_EQ(reportsContaining("in memory only"), 1);
        s.setInt("gold_num", 5);
        // The flush is refused, yet the value set just before stays readable for the rest of the
        // session.
        EXPECT_FALSE(s.flush());
        EXPECT_EQ(s.getInt("gold_num", 0), 5);
    }
    struct stat st;
    // lstat looks at the entry itself without opening it; the FIFO must still be there, with no
    // lock or temporary file next to it.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(dir_), std::set<std::string>{"store.json"});
}

TEST_F(StoreFileTest, HugeFileIsSetAsideNotLoaded) {
    const std::string file = path("store.json");
    writeFile(file, "{");
    // The cast matters: 64 << 30 is 68,719,476,736 bytes, which overflows a 32-bit int.
    fs::resize_file(file, uint64_t{64} << 30);  // sparse: costs no disk
    {
        KeyValueStore s(file);
        EXPECT_TRUE(s.values().empty());
        // Unlike a FIFO, an oversized file doesn't cost the player their saves: it moves out of
        // the way and the path is used for a new file.
        EXPECT_FALSE(s.memoryOnly());
        EXPECT_EQ(reportsContaining("larger than 4 MiB"), 1);
        s.setInt("level_now", 2);
        ASSERT_TRUE(s.flush());
    }
    // The unchanged size shows that the old file was kept whole rather than cut to the limit.
    EXPECT_EQ(fs::file_size(file + ".corrupt"), uint64_t{64} << 30);
    EXPECT_EQ(KeyValueStore(file).getInt("level_now", 0), 2);
}

TEST_F(StoreFileTest, LeftoversOfKilledFlushesAreRemovedAtTheNextOpen) {
    const std::string file = path("store.json");
    writeFile(file, "{\"gold_num\": 8}");
    // A leftover is the store's own file name, then ".tmp." and digits only; both of these match
    // and must go.
    for (const char* name : {"store.json.tmp.123", "store.json.tmp.99999"}) writeFile(path(name), "{\"gold");
    // Not a flush's leftover, or not a file: left alone.
    for (const char* name : {"store.json.tmp.", "store.json.tmp.12x", "other.json.tmp.5", "store.json.corrupt"})
        writeFile(path(name), "keep");
    // The name fits the leftover pattern, so only its being a directory spares it.
    fs::create_directory(path("store.json.tmp.77"));

    KeyValueStore s(file);
    EXPECT_EQ(s.getInt("gold_num", 0), 8);
    // The lock file is there although nothing was flushed: opening the store is enough to create
    // it.
    EXPECT_EQ(entries(dir_), (std::set<std::string>{"store.json", "store.json.lock", "store.json.tmp.",
                                                    "store.json.tmp.12x", "other.json.tmp.5",
                                                    "store.json.corrupt", "store.json.tmp.77"}));
    EXPECT_TRUE(eng::log::reported().empty());
}

TEST_F(StoreFileTest, SecondInstanceRunsInMemoryAndNeverOverwritesTheFirst) {
    const std::string file = path("store.json");
    {
        // Has to stay alive while the second store opens, since its hold on the file is what
        // pushes the second into memory.
        KeyValueStore first(file);
        first.setInt("high_score", 500);
        ASSERT_TRUE(first.flush());
        // The name matches a leftover, so an instance that owned the file would delete it on
        // opening.
        writeFile(path("store.json.tmp.1"), "in flight");  // not the second one's to remove

        KeyValueStore second(file);
        EXPECT_TRUE(second.memoryOnly());
        // Being memory only doesn't mean starting empty: the values on disk are still loaded.
        EXPECT_EQ(second.getInt("high_score", 0), 500);
        ASSERT_EQ(eng::log::reported().size(), 1u);
        EXPECT_EQ(reportsContaining("in use by another instance"), 1);
        second.setInt("high_score", 10);
        EXPECT_FALSE(second.flush());
        EXPECT_TRUE(fs::exists(path("store.json.tmp.1")));

        first.setInt("gold_num", 7);
        ASSERT_TRUE(first.flush());
    }
    // Both gone: the next one owns the file again.
    KeyValueStore next(file);
    EXPECT_FALSE(next.memoryOnly());
    // Had the second store's 10 reached the disk, this would not read 500.
    EXPECT_EQ(next.getInt("high_score", 0), 500);
    EXPECT_EQ(next.getInt("gold_num", 0), 7);
    // The same file that the second store had to leave is cleared now, because this instance owns
    // the store.
    EXPECT_FALSE(fs::exists(path("store.json.tmp.1")));
}

TEST_F(StoreFileTest, FullDiskOrReadOnlyFolderKeepsValuesAndTheOldFileWhole) {
    // Each row breaks one step of a flush, and its first field is also the word that lastError()
    // must contain.
    struct Case {
        const char* what;
        int failWrite, failFsync, failRename;  // errno to fail with, 0: works
        bool stallWrite;                        // write returns 0: no progress
    } cases[] = {
        {"write", ENOSPC, 0, 0, false},
        {"write", 0, 0, 0, true},
        {"sync", 0, EIO, 0, false},
        {"replace", 0, 0, EROFS, false},
    };
    const std::string file = path("store.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.stallWrite ? " (stalled)" : ""));
        // Every case starts from an empty folder and then gets a good file holding 1, the old
        // content that failed flushes must not touch.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        eng::log::clearReported();
        {
            KeyValueStore s(file);
            s.setInt("gold_num", 1);
            ASSERT_TRUE(s.flush());
        }
        const std::string before = readFile(file);

        bool broken = true;
        eng::StoreFileOps ops = eng::StoreFileOps::system();
        const auto real = eng::StoreFileOps::system();
        // The lambdas capture broken and c by reference, so clearing the flag later repairs the
        // disk under a store that is already open. These locals are declared before the store and
        // so outlive it.
        ops.write = [&](int fd, const void* data, size_t size) -> ssize_t {
            if (!broken) return real.write(fd, data, size);
            // Zero bytes written sets no errno, so a loop that retried until everything was out
            // would never end; the flush has to treat it as a failure.
            if (c.stallWrite) return 0;
            if (c.failWrite) {
                // Part of the text reaches the disk first, as on a disk that fills up.
                if (real.write(fd, data, size / 2) < 0) return -1;
                errno = c.failWrite;
                return -1;
            }
            return real.write(fd, data, size);
        };
        ops.fsync = [&](int fd) {
            if (broken && c.failFsync) {
                errno = c.failFsync;
                return -1;
            }
            return real.fsync(fd);
        };
        ops.rename = [&](const char* from, const char* to) {
            if (broken && c.failRename) {
                errno = c.failRename;
                return -1;
            }
            return real.rename(from, to);
        };

        KeyValueStore s(file, ops);
        s.setInt("gold_num", 2);
        EXPECT_FALSE(s.flush());
        s.setInt("gold_num", 3);
        EXPECT_FALSE(s.flush());
        EXPECT_NE(s.lastError().find(c.what), std::string::npos) << s.lastError();
        EXPECT_EQ(eng::log::reported().size(), 1u) << "one line for the same failure, not one per flush";
        EXPECT_EQ(s.getInt("gold_num", 0), 3);
        // Byte for byte the old text, even in the case where half of the new text was written
        // before the error.
        EXPECT_EQ(readFile(file), before);
        // A failed flush also removes its temporary file, so repeated failures don't fill the
        // folder.
        EXPECT_EQ(entries(dir_), (std::set<std::string>{"store.json", "store.json.lock"}));

        broken = false;  // space freed: the next flush catches up
        // Nothing is set between the failure and this call, so the store must still count its
        // values as unsaved. The file then holds 3, the latest value, not the 2 of the first
        // failed attempt.
        ASSERT_TRUE(s.flush()) << s.lastError();
        EXPECT_NE(readFile(file), before);
        EXPECT_NE(readFile(file).find("\"gold_num\": 3"), std::string::npos);
    }
}

}  // namespace
