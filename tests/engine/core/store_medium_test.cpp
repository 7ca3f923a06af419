// The store on a medium other than a file (as a browser's local storage is):
// the same set-aside and flush rules, reached only through the medium.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/store.h"

namespace {

// Documents by name, like keys of a browser's storage: "doc" is the store,
// "doc.corrupt", "doc.corrupt.1", ... what was set aside.
struct Shelf {
    // Keyed by document name. A std::map serves well here because tests compare whole entries and
    // also check that it is empty.
    std::map<std::string, std::string> docs;
    // Wins over docs: while it is set, load() answers Unreadable and exists() answers true even
    // though docs has no "doc". setAside() clears it.
    bool unreadable = false;  // "doc" is there but cannot be read
    // Stops setAside() as well as save(). Both return before touching docs, so a refused call
    // leaves the shelf as it was.
    bool full = false;        // saves fail, as on a full quota
    // Counts successful saves only, since save() returns before the increment when the shelf is
    // full.
    int saves = 0;
};

// Keeps its state in a Shelf owned by the test, so a document outlives the store that wrote it. A
// second store on the same Shelf then plays the part of a restart.
class ShelfMedium : public eng::StoreMedium {
public:
    explicit ShelfMedium(Shelf& shelf) : shelf_(shelf) {}
    std::string describe() const override { return "store on the shelf"; }
    Load load(std::string& text, std::string& why) override {
        if (shelf_.unreadable) {
            why = "locked";
            return Load::Unreadable;
        }
        auto it = shelf_.docs.find("doc");
        if (it == shelf_.docs.end()) return Load::Missing;
        text = it->second;
        return Load::Read;
    }
    bool exists() const override { return shelf_.unreadable || shelf_.docs.count("doc"); }
    bool setAside(std::string& movedTo, std::string& why) override {
        if (shelf_.full) {
            why = "no room";
            return false;
        }
        std::string name = "doc.corrupt";
        // Takes the first free name: with "doc.corrupt" and "doc.corrupt.1" present, i stops at 2
        // and the document goes to "doc.corrupt.2".
        for (int i = 1; shelf_.docs.count(name); ++i) name = "doc.corrupt." + std::to_string(i);
        // The unreadable document has no entry in docs, so a fixed text stands for its bytes and
        // shows the test that it was moved.
        shelf_.docs[name] = shelf_.unreadable ? "unreadable bytes" : shelf_.docs["doc"];
        shelf_.docs.erase("doc");
        shelf_.unreadable = false;
        movedTo = name;
        return true;
    }
    bool save(const std::string& text, std::string& why) override {
        if (shelf_.full) {
            why = "quota exceeded";
            return false;
        }
        ++shelf_.saves;
        shelf_.docs["doc"] = text;
        return true;
    }

private:
    // A reference, not a copy: the Shelf must outlive the medium and the store that owns it, so
    // tests declare it first.
    Shelf& shelf_;
};

std::unique_ptr<eng::StoreMedium> on(Shelf& shelf) { return std::make_unique<ShelfMedium>(shelf); }

class StoreMediumTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::log::setQuiet(true);
        // Earlier reports would otherwise be counted by tests that check how many lines were
        // reported.
        eng::log::clearReported();
    }
    void TearDown() override { eng::log::setQuiet(false); }
};

TEST_F(StoreMediumTest, ValuesRoundTripAndOnlyFlushWrites) {
    Shelf shelf;
    {
        eng::KeyValueStore s(on(shelf));
        s.setInt("gold_num", 25);
        s.setBool("music_on", false);
        s.setDouble("time_last", 1.5);
        EXPECT_EQ(shelf.saves, 0);
        ASSERT_TRUE(s.flush()) << s.lastError();
        EXPECT_EQ(shelf.saves, 1);
        EXPECT_TRUE(s.path().empty());
    }
    eng::KeyValueStore again(on(shelf));
    EXPECT_EQ(again.getInt("gold_num", 0), 25);
    EXPECT_FALSE(again.getBool("music_on", true));
    EXPECT_DOUBLE_EQ(again.getDouble("time_last", 0), 1.5);
    EXPECT_TRUE(eng::log::reported().empty());
}

TEST_F(StoreMediumTest, CorruptDocumentsAreSetAsideUnderFreshNames) {
    Shelf shelf;
    shelf.docs["doc.corrupt"] = "older";
    // Three kinds of damage: JSON that is cut off, a root that is not an object, and a value of a
    // type the store does not hold. "older" occupies the plain name, so they land in .1, .2 and
    // .3.
    for (const char* text : {"{\"gold_num\": 10", "[1]", "{\"a\": \"text\"}"}) {
        shelf.docs["doc"] = text;
        eng::KeyValueStore s(on(shelf));
        EXPECT_TRUE(s.values().empty());
    }
    EXPECT_EQ(shelf.docs.count("doc"), 0u);
    EXPECT_EQ(shelf.docs["doc.corrupt"], "older");
    EXPECT_EQ(shelf.docs["doc.corrupt.1"], "{\"gold_num\": 10");
    EXPECT_EQ(shelf.docs["doc.corrupt.2"], "[1]");
    EXPECT_EQ(shelf.docs["doc.corrupt.3"], "{\"a\": \"text\"}");
    ASSERT_EQ(eng::log::reported().size(), 3u);
    EXPECT_NE(eng::log::reported()[0].find("store on the shelf is corrupt"), std::string::npos);
    EXPECT_NE(eng::log::reported()[0].find("moved to doc.corrupt.1"), std::string::npos);
}

TEST_F(StoreMediumTest, UnreadableDocumentIsSetAsideByTheFirstFlushNotOverwritten) {
    Shelf shelf;
    shelf.unreadable = true;
    eng::KeyValueStore s(on(shelf));
    EXPECT_TRUE(s.values().empty());
    EXPECT_TRUE(shelf.docs.empty());  // nothing moves before a flush
    s.setInt("gold_num", 3);
    ASSERT_TRUE(s.flush()) << s.lastError();
    EXPECT_EQ(shelf.docs["doc.corrupt"], "unreadable bytes");
    // Reads through a new store, so the 3 comes from the shelf and not from the memory of s.
    EXPECT_EQ(eng::KeyValueStore(on(shelf)).getInt("gold_num", 0), 3);
}

TEST_F(StoreMediumTest, FailedSaveReportsTheMediumAndKeepsValuesForARetry) {
    Shelf shelf;
    shelf.docs["doc"] = "{\"gold_num\": 1}";
    eng::KeyValueStore s(on(shelf));
    s.setInt("gold_num", 2);
    shelf.full = true;
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(s.lastError(), "cannot flush store on the shelf: quota exceeded");
    EXPECT_EQ(shelf.docs["doc"], "{\"gold_num\": 1}");
    // flushedValues() still gives the 1 that was loaded, while s itself holds 2. The next flush
    // can therefore write 2 without another set.
    EXPECT_EQ(std::get<int64_t>(s.flushedValues().at("gold_num")), 1);
    shelf.full = false;
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(eng::KeyValueStore(on(shelf)).getInt("gold_num", 0), 2);
}

}  // namespace
