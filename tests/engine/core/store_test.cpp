/*
 * Exercises KeyValueStore on real files, along with the log and the user data folder it is used
 * with. A typical test writes a file or flushes a store, opens a second store on the same path,
 * and compares what that one reads, so the values must have passed through the disk. Failures are
 * observed in three places: the return value of flush(), lastError(), and the lines kept by the
 * log. Since that list is shared, the fixture clears it before each test, and tests with several
 * phases clear it again between them.
 */
#include "engine/store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <vector>

#include "engine/log.h"
#include "store_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::KeyValueStore;

class StoreTest : public store_test::TempDirTest {
protected:
    // Lists the folder itself without descending, so comparing the result with an exact set also
    // catches leftover temporary or set-aside files.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
        return names;
    }
    // Both conditions must hold for one and the same line. rfind with position 0 can match only at
    // the start, which makes the first test a prefix check.
    static bool reportedContains(const std::string& prefix, const std::string& needle) {
        for (const std::string& line : eng::log::reported()) {
            if (line.rfind(prefix, 0) == 0 && line.find(needle) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(StoreTest, ValuesSurviveARestartWithTheirTypes) {
    const std::string file = path("save.json");
    {
        // This store goes out of scope before the file is opened again, so the reads further down
        // cannot be served from its memory.
        KeyValueStore s(file);
        s.setBool("music_on", true);
        s.setBool("double_on", false);
        s.setInt("gold_num", 1234);
        s.setInt("lowest", INT_MIN);
        s.setInt("highest", INT_MAX);
        // 0.1 has no exact binary form and is compared with EXPECT_EQ after the reload, so the
        // written text must carry enough digits to give back the same double.
        s.setDouble("ratio", 0.1);
        s.setDouble("whole", 3.0);
        s.setDouble("tiny", -1e-300);
        s.setInt("quote\"slash/\u00fc", 8);
        ASSERT_TRUE(s.flush()) << s.lastError();
        s.setInt("gold_num", 99);  // flushed again: the second file replaces the first
        ASSERT_TRUE(s.flush()) << s.lastError();
    }
    // The temporary file is gone once renamed over the store; the lock file stays.
    EXPECT_EQ(entries(), (std::set<std::string>{"save.json", "save.json.lock"}));

    KeyValueStore s(file);
    EXPECT_TRUE(s.getBool("music_on", false));
    EXPECT_FALSE(s.getBool("double_on", true));
    EXPECT_EQ(s.getInt("gold_num", 0), 99);
    EXPECT_EQ(s.getInt("lowest", 0), INT_MIN);
    EXPECT_EQ(s.getInt("highest", 0), INT_MAX);
    EXPECT_EQ(s.getDouble("ratio", 0), 0.1);
    EXPECT_EQ(s.getDouble("tiny", 0), -1e-300);
    EXPECT_EQ(s.getInt("quote\"slash/\u00fc", 0), 8);
    // A whole double stays a double, so an int read of it gives the default.
    EXPECT_EQ(s.getDouble("whole", 0), 3.0);
    EXPECT_EQ(s.getInt("whole", -7), -7);
    EXPECT_EQ(s.flushedValues(), s.values());
    EXPECT_TRUE(eng::log::reported().empty());

    // Checks the text with a plain JSON parser, independent of the store's getters. The type lives
    // in the text alone: if 3.0 were written as 3, the next load would take it for an integer.
    const nlohmann::json doc = nlohmann::json::parse(readFile(file));
    EXPECT_TRUE(doc.at("music_on").is_boolean());
    EXPECT_TRUE(doc.at("gold_num").is_number_integer());
    EXPECT_TRUE(doc.at("whole").is_number_float());
}

TEST_F(StoreTest, MissingFileStartsEmptyAndMissingKeysReadTheGivenDefault) {
    KeyValueStore s(path("absent.json"));
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(eng::log::reported().empty());
    // Two different defaults for one key: the first read must not leave its 1 behind for the
    // second to find.
    EXPECT_EQ(s.getInt("level", 1), 1);
    EXPECT_EQ(s.getInt("level", 900), 900);
    EXPECT_TRUE(s.getBool("double_on", true));
    EXPECT_FALSE(s.getBool("double_on", false));
    EXPECT_EQ(s.getDouble("x", 2.5), 2.5);
    // Reading never creates the key or the file.
    EXPECT_TRUE(s.values().empty());
    EXPECT_FALSE(fs::exists(path("absent.json")));
}

TEST_F(StoreTest, ValueOfAnotherTypeReadsAsDefault) {
    const std::string file = path("typed.json");
    // "over" and "under" lie one past the int32 limits, and "huge" is 2^64 - 1, too large for a
    // signed 64-bit integer. None of them makes the file corrupt; the range matters only when an
    // int is read.
    writeFile(file, R"({"b": true, "i": 7, "neg": -5, "d": 2.5, "w": 3, "over": 2147483648,
                        "under": -2147483649, "huge": 18446744073709551615})");
    KeyValueStore s(file);
    ASSERT_TRUE(eng::log::reported().empty());
    s.setDouble("mem_d", 4.0);  // written in memory, not yet flushed
    s.setBool("mem_b", false);

    enum Kind { Int, Double, Bool };
    // One table serves three getters, so def and expected are doubles, and bools are written as 0
    // and 1.
    struct Case {
        const char* key;
        Kind kind;
        double def;
        double expected;
    };
    // "i" is read as a bool twice, with defaults 1 and 0, because with default 1 alone a
    // conversion of 7 to true would pass as well.
    const Case cases[] = {
        {"i", Int, -1, 7},
        {"neg", Int, 0, -5},
        {"w", Int, -1, 3},
        {"b", Int, -1, -1},          // bool is not an int
        {"d", Int, -1, -1},          // nor is a double
        {"mem_d", Int, -1, -1},
        {"over", Int, -1, -1},       // beyond int32
        {"under", Int, -1, -1},
        {"huge", Int, -1, -1},
        {"d", Double, 0, 2.5},
        {"w", Double, 0, 3},         // a double read accepts an integer
        {"over", Double, 0, 2147483648.0},
        {"huge", Double, 0, 18446744073709551615.0},
        {"b", Double, -1, -1},
        {"mem_b", Double, -1, -1},
        {"b", Bool, 0, 1},
        {"mem_b", Bool, 1, 0},
        {"i", Bool, 1, 1},
        {"i", Bool, 0, 0},
        {"d", Bool, 1, 1},
    };
    for (const Case& c : cases) {
        double got = 0;
        switch (c.kind) {
        case Int: got = s.getInt(c.key, static_cast<int>(c.def)); break;
        case Double: got = s.getDouble(c.key, c.def); break;
        case Bool: got = s.getBool(c.key, c.def != 0) ? 1 : 0; break;
        }
        EXPECT_EQ(got, c.expected) << c.key << " read as kind " << c.kind;
    }
}

TEST_F(StoreTest, WritingAKeyReplacesItsType) {
    KeyValueStore s(path("t.json"));
    s.setInt("k", 5);
    s.setBool("k", true);
    // A key holds one value of one type: the bool has replaced the 5, so the int read falls back
    // to -1.
    EXPECT_EQ(s.getInt("k", -1), -1);
    EXPECT_TRUE(s.getBool("k", false));
    s.setDouble("k", 1.5);
    EXPECT_FALSE(s.getBool("k", false));
    EXPECT_EQ(s.getDouble("k", 0), 1.5);
}

TEST_F(StoreTest, KeyThatIsNotUtf8DoesNotStopTheFlush) {
    const std::string file = path("k.json");
    {
        KeyValueStore s(file);
        // The byte 0xff never occurs in UTF-8. It is written as the replacement character U+FFFD,
        // so after the reload the key is "bad" followed by the bytes ef bf bd.
        s.setInt("bad\xff", 1);
        s.setInt("good", 2);
        ASSERT_TRUE(s.flush()) << s.lastError();
    }
    KeyValueStore again(file);
    EXPECT_EQ(again.getInt("good", 0), 2);
    EXPECT_EQ(again.getInt("bad\xef\xbf\xbd", 0), 1);
    EXPECT_TRUE(eng::log::reported().empty());
}

TEST_F(StoreTest, NonFiniteDoubleIsRefusedSoTheFileStaysValid) {
    const std::string file = path("nf.json");
    {
        KeyValueStore s(file);
        s.setDouble("d", 1.25);
        // JSON has no notation for NaN or infinity. A refused set leaves the key as it was: "d"
        // keeps 1.25, and "fresh" is not created, so its read gives the default 9.
        s.setDouble("d", std::numeric_limits<double>::quiet_NaN());
        s.setDouble("d", std::numeric_limits<double>::infinity());
        s.setDouble("fresh", -std::numeric_limits<double>::infinity());
        EXPECT_EQ(s.getDouble("d", 0), 1.25);
        EXPECT_EQ(s.getDouble("fresh", 9), 9);
        EXPECT_TRUE(reportedContains("error: ", "\"d\""));
        ASSERT_TRUE(s.flush());
    }
    // Drops the reports of the refused values, so that the last check covers only the second load.
    eng::log::clearReported();
    KeyValueStore again(file);
    EXPECT_EQ(again.getDouble("d", 0), 1.25);
    EXPECT_TRUE(eng::log::reported().empty());
}

TEST_F(StoreTest, CorruptFileIsSetAsideIntactAndStoreStartsEmpty) {
    // Besides broken syntax, the list has valid JSON that the store cannot hold: a root that is
    // not an object, and string, array, object and null values. 1e999 is beyond the range of a
    // double. An empty file counts as corrupt too, unlike a missing one, which is not reported.
    const char* contents[] = {
        "not json at all",
        "",
        "{\"a\": 1,",                 // cut off mid-write
        "{\"a\": 1} trailing",
        "[1, 2]",
        "42",
        "{\"a\": \"text\"}",
        "{\"a\": [1]}",
        "{\"a\": {\"b\": 1}}",
        "{\"a\": null}",
        "{\"a\": 1e999}",
        "\xff\xfe{}",
    };
    const std::string file = path("c.json");
    for (const char* text : contents) {
        SCOPED_TRACE(std::string("content: ") + text);
        eng::log::clearReported();
        writeFile(file, text);
        KeyValueStore s(file);
        EXPECT_TRUE(s.values().empty());
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(readFile(file + ".corrupt"), text);
        ASSERT_EQ(eng::log::reported().size(), 1u);
        EXPECT_TRUE(reportedContains("warning: ", file));
        // Frees the plain name for the next pass; otherwise the next file would go to ".corrupt.1"
        // and the check above would read the old one.
        fs::remove(file + ".corrupt");
    }
}

TEST_F(StoreTest, SetAsideNeverOverwritesAnEarlierCorruptFile) {
    const std::string file = path("c.json");
    writeFile(file + ".corrupt", "first");
    writeFile(file + ".corrupt.1", "second");
    writeFile(file, "third");
    {
        KeyValueStore s(file);
        // The plain name and ".1" are taken, so the third file goes to ".2", and the warning names
        // that path.
        EXPECT_TRUE(reportedContains("warning: ", file + ".corrupt.2"));
        // The store works normally afterwards.
        s.setInt("level_now", 4);
        ASSERT_TRUE(s.flush());
    }
    EXPECT_EQ(readFile(file + ".corrupt"), "first");
    EXPECT_EQ(readFile(file + ".corrupt.1"), "second");
    EXPECT_EQ(readFile(file + ".corrupt.2"), "third");
    EXPECT_EQ(KeyValueStore(file).getInt("level_now", 0), 4);
}

TEST_F(StoreTest, FolderAtTheStorePathIsRefusedNeverRenamed) {
    // Someone's folder where the file should be: not ours to move or fill.
    const std::string file = path("u.json");
    fs::create_directory(file);
    writeFile(file + "/keep", "precious");
    {
        KeyValueStore s(file);
        EXPECT_TRUE(s.values().empty());
        // The store still serves reads and writes from memory, but flush() fails for as long as it
        // is in this state.
        EXPECT_TRUE(s.memoryOnly());
        ASSERT_EQ(eng::log::reported().size(), 1u);
        EXPECT_TRUE(reportedContains("error: ", file + " is a folder"));

        s.setInt("gold_num", 10);
        EXPECT_FALSE(s.flush());
        EXPECT_EQ(s.getInt("gold_num", 0), 10);
        // Still one report: the failed flush does not repeat what was already said when the store
        // was opened.
        EXPECT_EQ(eng::log::reported().size(), 1u);
    }
    // No lock, temporary or set-aside file has appeared beside the folder.
    EXPECT_EQ(entries(), std::set<std::string>{"u.json"});
    EXPECT_EQ(readFile(file + "/keep"), "precious");
}

TEST_F(StoreTest, FailedFlushReportsAndKeepsValuesInMemory) {
    // A path under a plain file cannot be created, whoever runs the test.
    writeFile(path("blocker"), "x");
    const std::string file = path("blocker") + "/save.json";
    KeyValueStore s(file);
    // Opening treats this path like a missing file; the trouble is first reported by the flush.
    EXPECT_TRUE(eng::log::reported().empty());
    s.setInt("gold_num", 50);
    EXPECT_FALSE(s.flush());
    EXPECT_NE(s.lastError().find(file), std::string::npos) << s.lastError();
    ASSERT_EQ(eng::log::reported().size(), 1u);
    EXPECT_TRUE(reportedContains("error: ", file));
    EXPECT_EQ(s.getInt("gold_num", 0), 50);
    EXPECT_TRUE(s.flushedValues().empty());
    EXPECT_EQ(entries(), std::set<std::string>{"blocker"});
}

TEST_F(StoreTest, FailedFlushLeavesThePreviousFileAndCanBeRetried) {
    const std::string file = path("save.json");
    KeyValueStore s(file);
    s.setInt("gold_num", 1);
    ASSERT_TRUE(s.flush());
    s.setInt("gold_num", 2);

    // Occupy the temporary name with a folder so the write step fails.
    const std::string tmp = file + ".tmp." + std::to_string(::getpid());
    // The name must match the one the store builds from its path and the process id. With another
    // name the flush would succeed and the test would fail.
    fs::create_directory(tmp);
    EXPECT_FALSE(s.flush());
    EXPECT_FALSE(s.lastError().empty());
    // Memory holds 2, while flushedValues() and the file both still hold 1.
    EXPECT_EQ(s.getInt("gold_num", 0), 2);
    EXPECT_EQ(std::get<int64_t>(s.flushedValues().at("gold_num")), 1);
    EXPECT_EQ(KeyValueStore(file).getInt("gold_num", 0), 1);
    EXPECT_TRUE(fs::is_directory(tmp));  // not ours to remove

    fs::remove(tmp);
    ASSERT_TRUE(s.flush()) << s.lastError();
    // A successful flush also clears the error of the failed one.
    EXPECT_TRUE(s.lastError().empty());
    EXPECT_EQ(KeyValueStore(file).getInt("gold_num", 0), 2);
}

// Runs without the fixture, so it sets the quiet flag and clears the reports itself, and at the
// end leaves the list empty and printing on.
TEST(Log, ReportsAreKeptOneLinePrefixedAndPrintedUnlessQuiet) {
    eng::log::clearReported();
    eng::log::setQuiet(false);
    ::testing::internal::CaptureStderr();
    // The line break inside the message becomes a space, so one report stays one line both in the
    // list and on stderr.
    eng::log::error("cannot open a\nb.json");
    eng::log::warning("odd value");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "error: cannot open a b.json\nwarning: odd value\n");
    EXPECT_EQ(eng::log::reported(), (std::vector<std::string>{"error: cannot open a b.json", "warning: odd value"}));

    eng::log::setQuiet(true);
    ::testing::internal::CaptureStderr();
    // Quiet stops the printing only; the line is still added to the reports.
    eng::log::error("silent");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(eng::log::reported().back(), "error: silent");
    eng::log::clearReported();
    EXPECT_TRUE(eng::log::reported().empty());
    eng::log::setQuiet(false);
}

// Changes an environment variable for the lifetime of the object, a null value meaning unset, and
// then restores what was there. had_ tells a variable that was unset from one that was empty.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        // Copied before the change below, since setenv and unsetenv may invalidate the pointer
        // getenv returned.
        if (had_) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvOverride() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    bool had_;
    std::string old_;
};

TEST_F(StoreTest, UserDataFolderFollowsXdgThenHomeAndIsCreated) {
    {
        // The string from path() lasts until the end of this statement, which is enough because
        // setenv copies the value.
        EnvOverride xdg("XDG_DATA_HOME", path("xdg/nested").c_str());
        const std::string folder = eng::userDataFolder("morlo");
        EXPECT_EQ(folder, path("xdg/nested/morlo"));
        EXPECT_TRUE(fs::is_directory(folder));
    }
    // Unset, empty and relative values all lead to the HOME folder. The cast gives the three
    // elements one type, without which the braced list could not be deduced.
    for (const char* xdgValue : {static_cast<const char*>(nullptr), "", "relative/ignored"}) {
        EnvOverride xdg("XDG_DATA_HOME", xdgValue);
        EnvOverride home("HOME", path("home").c_str());
        const std::string folder = eng::userDataFolder("morlo");
        EXPECT_EQ(folder, path("home/.local/share/morlo"));
        EXPECT_TRUE(fs::is_directory(folder));
    }
    EXPECT_TRUE(eng::log::reported().empty());
}

}  // namespace
