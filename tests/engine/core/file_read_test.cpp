// The bounded, regular-file-only reader behind the store and every asset.
#include "engine/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <filesystem>
#include <vector>

#include "store_temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::FileReadStatus;

// Makes real files, folders and FIFOs in a temporary folder and hands them to the engine's
// readers: whole file, start of file, and memory mapping. Each call reports a status and fills a
// buffer supplied by the caller. The tests pass buffers that already hold something, since a
// refused or empty read must leave them empty and not with the previous content. The FIFOs and the
// look into /proc tie these tests to Linux.
class FileReadTest : public store_test::TempDirTest {};

TEST_F(FileReadTest, HostileFilesAreRefusedAtOnceWithTheirKind) {
    constexpr uint64_t kLimit = 64;
    const std::string fifo = path("fifo");
    // A FIFO without a writer blocks an ordinary open for reading, so a reader that opened it
    // carelessly would hang here instead of returning NotRegular.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(path("folder"));
    // Sparse: claims far more than the limit without using the disk.
    const std::string huge = path("huge");
    writeFile(huge, "x");
    // 64 GiB. The cast comes before the shift because 64 << 30 does not fit in an int.
    fs::resize_file(huge, uint64_t{64} << 30);
    // The two files sit on either side of the limit: 64 bytes are accepted and 65 refused, so the
    // limit itself is still allowed.
    writeFile(path("at_limit"), std::string(kLimit, 'a'));
    writeFile(path("over_limit"), std::string(kLimit + 1, 'a'));

    // The last path goes through a regular file as if it were a folder. The system reports that
    // with a different error from an absent name, and the reader must give Missing for both.
    struct Case {
        std::string file;
        FileReadStatus status;
        const char* why;
    } cases[] = {
        {fifo, FileReadStatus::NotRegular, "is a FIFO"},
        {"/dev/zero", FileReadStatus::NotRegular, "is a character device"},
        {path("folder"), FileReadStatus::NotRegular, "is a folder"},
        {huge, FileReadStatus::TooLarge, "is larger than 64 bytes"},
        {path("over_limit"), FileReadStatus::TooLarge, "is larger than 64 bytes"},
        {path("absent"), FileReadStatus::Missing, ""},
        {path("over_limit") + "/below_a_file", FileReadStatus::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto started = std::chrono::steady_clock::now();
        std::string text = "stale";
        std::vector<uint8_t> bytes{1, 2};
        const auto r = eng::readRegularFile(c.file, kLimit, text);
        const auto b = eng::readRegularFile(c.file, kLimit, bytes);
        // Covers both overloads together. Refusing must not depend on the size: a reader that went
        // through 64 GiB, or /dev/zero without end, would not be done in two seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(b.status, c.status);
        // Missing rows carry no wording, so only their status is compared.
        if (c.why[0] != '\0') {
            EXPECT_EQ(r.why, c.why);
        }
        EXPECT_TRUE(text.empty());
        EXPECT_TRUE(bytes.empty());
    }

    std::string text;
    ASSERT_TRUE(eng::readRegularFile(path("at_limit"), kLimit, text).ok());
    EXPECT_EQ(text, std::string(kLimit, 'a'));
    // An empty file is a success with no bytes, unlike a missing one, and the old byte must still
    // go.
    std::vector<uint8_t> empty{7};
    writeFile(path("empty"), "");
    ASSERT_TRUE(eng::readRegularFile(path("empty"), kLimit, empty).ok());
    EXPECT_TRUE(empty.empty());
}

// Assets stay held once read (sounds, pictures waiting to decode): their
// bytes take their own size, not the doubled room a grown buffer keeps.
TEST_F(FileReadTest, AFileReadWholeIsHeldAtItsOwnSize) {
    constexpr size_t kSize = 300000;
    std::string content(kSize, 'm');
    // A different last byte shows up a read that loses or repeats the end of the file.
    content[kSize - 1] = 'z';
    writeFile(path("sound"), content);
    std::vector<uint8_t> bytes;
    // The limit equals the file's size, which is the largest file this call may accept.
    ASSERT_TRUE(eng::readRegularFile(path("sound"), kSize, bytes).ok());
    ASSERT_EQ(bytes.size(), kSize);
    EXPECT_EQ(bytes.back(), 'z');
    // For 300000 bytes the buffer must have room for fewer than 600000.
    EXPECT_LT(bytes.capacity(), 2 * kSize);
    std::string text;
    ASSERT_TRUE(eng::readRegularFile(path("sound"), kSize, text).ok());
    EXPECT_EQ(text, content);
    EXPECT_LT(text.capacity(), 2 * kSize);
}

// A picture's header is read without the rest of the file, however large,
// but never from something that is not a regular file.
TEST_F(FileReadTest, TheStartOfAFileIsReadAloneAndOnlyFromARegularFile) {
    const std::string huge = path("huge");
    writeFile(huge, "MPIX-header");
    fs::resize_file(huge, uint64_t{64} << 30);
    std::vector<uint8_t> head;
    // Takes 4 of the 64 GiB. The count is how much to read, not a limit on the file, so a huge
    // file is no error here.
    ASSERT_TRUE(eng::readRegularFileStart(huge, 4, head).ok());
    EXPECT_EQ(std::string(head.begin(), head.end()), "MPIX");
    writeFile(path("short"), "ab");
    // Asking for more than the file holds succeeds with what is there: 2 bytes, replacing the 4
    // from the call before.
    ASSERT_TRUE(eng::readRegularFileStart(path("short"), 64, head).ok());
    EXPECT_EQ(head.size(), 2u);
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(eng::readRegularFileStart(fifo, 64, head).status, FileReadStatus::NotRegular);
    EXPECT_TRUE(head.empty());
}

// Fonts are mapped, not copied: the same checks as any read, and bytes that
// stay put when the holder moves (the font parser points into them).
TEST_F(FileReadTest, AMappedFileHasItsBytesInPlaceAndHostileFilesAreRefused) {
    writeFile(path("font"), "0123456789");
    eng::FileBytes bytes;
    ASSERT_TRUE(eng::mapRegularFile(path("font"), 64, bytes).ok());
    EXPECT_TRUE(bytes.mapped());
    ASSERT_EQ(bytes.size(), 10u);
    // Taken before the move, to prove that moving hands over the mapping itself and does not copy
    // the bytes elsewhere.
    const uint8_t* at = bytes.data();
    eng::FileBytes moved(std::move(bytes));
    EXPECT_EQ(moved.data(), at);
    EXPECT_EQ(std::string(moved.data(), moved.data() + moved.size()), "0123456789");
    // Reading the moved-from object is intended: it must have let go, so that only one holder is
    // left to unmap the bytes.
    EXPECT_EQ(bytes.size(), 0u);

    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // `moved` still holds the font at this point, and a refused call has to drop that mapping too.
    EXPECT_EQ(eng::mapRegularFile(fifo, 64, moved).status, FileReadStatus::NotRegular);
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_EQ(eng::mapRegularFile(path("font"), 4, moved).status, FileReadStatus::TooLarge);
    EXPECT_EQ(eng::mapRegularFile(path("absent"), 64, moved).status, FileReadStatus::Missing);
    writeFile(path("empty"), "");
    // mmap refuses a length of zero, so an empty file needs its own path to end as a success with
    // size 0.
    ASSERT_TRUE(eng::mapRegularFile(path("empty"), 64, moved).ok());
    EXPECT_EQ(moved.size(), 0u);
}

// Resident kilobytes of the mapping that starts at `at` (from /proc/self/smaps).
long residentKb(const void* at) {
    std::ifstream smaps("/proc/self/smaps");
    char start[32];
    // smaps writes addresses in lowercase hex as "start-end". The dash belongs to the pattern, so
    // that a longer address with the same first digits does not match.
    std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(at));
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        // Tells headers from fields. A header such as "7f00-7f10 r--p 0000 08:01" has its first
        // space before its first colon, while in "Rss:   64 kB" the colon comes first. Each header
        // sets `inside` again, so the search leaves the block when the next one starts.
        if (line.find('-') != std::string::npos && line.find(':') > line.find(' ')) inside = line.rfind(start, 0) == 0;
        // stol skips the blanks after "Rss:" and stops before "kB".
        if (inside && line.rfind("Rss:", 0) == 0) return std::stol(line.substr(4));
    }
    // Distinct from 0, so a mapping that was not found cannot pass for one with no resident pages.
    return -1;
}

// A font's pages read so far can be handed back; the bytes read the same after.
TEST_F(FileReadTest, AMappedFilesPagesGoBackAndItsBytesStayTheSame) {
    std::string content;
    // 64 KiB, or 16 pages of 4 KiB. 26 does not divide 4096, so neighbouring pages start with
    // different letters and a mixed-up page would be noticed.
    for (int i = 0; i < 64 * 1024; ++i) content.push_back(char('a' + i % 26));
    writeFile(path("font"), content);
    eng::FileBytes bytes;
    ASSERT_TRUE(eng::mapRegularFile(path("font"), content.size(), bytes).ok());
    ASSERT_TRUE(bytes.mapped());
    // This comparison also touches every byte, which brings the pages into memory. The check after
    // it needs that.
    EXPECT_EQ(std::string(bytes.data(), bytes.data() + bytes.size()), content);
    ASSERT_GT(residentKb(bytes.data()), 0);
    bytes.releaseResidentPages();
    // Nothing may read the bytes between the release and this check, because a single access would
    // bring a page back.
    EXPECT_EQ(residentKb(bytes.data()), 0);
    EXPECT_EQ(std::string(bytes.data(), bytes.data() + bytes.size()), content);
}

// The largest unit that divides the count evenly is used: 2048 is 2 KiB, while 1000 is no multiple
// of 1024 and stays in bytes.
TEST_F(FileReadTest, LimitsAreNamedTheWayMessagesShowThem) {
    EXPECT_EQ(eng::byteCountText(eng::kMaxAssetFileBytes), "64 MiB");
    EXPECT_EQ(eng::byteCountText(eng::kMaxStoreFileBytes), "4 MiB");
    EXPECT_EQ(eng::byteCountText(2048), "2 KiB");
    EXPECT_EQ(eng::byteCountText(1000), "1000 bytes");
}

}  // namespace
