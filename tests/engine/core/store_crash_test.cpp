// Kills a process in the middle of flushing, again and again, and checks that
// the file on disk is always one whole flush.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/random.h"
#include "engine/store.h"
#include "store_temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 50;

// Child: continue from the generation on disk and flush forever, every key
// holding the same generation in each flush.
[[noreturn]] void flushForever(const std::string& file, int readyFd) {
    eng::KeyValueStore store(file);
    int generation = store.getInt("k0", 0);
    const char ready = 1;
    if (::write(readyFd, &ready, 1) != 1) ::_exit(2);
    ::close(readyFd);
    for (;;) {
        ++generation;
        for (int k = 0; k < kKeys; ++k) store.setInt("k" + std::to_string(k), generation);
        if (!store.flush()) ::_exit(3);
    }
}

class StoreCrashTest : public store_test::TempDirTest {};

TEST_F(StoreCrashTest, KilledFlushLeavesOldOrNewContentNeverAMix) {
    const std::string file = path("crash.json");
    eng::Random delays(2026);
    int lastGeneration = 0;  // 0: no flush has reached the disk yet
    int killsMidFlush = 0;

    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            flushForever(file, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        char ready = 0;
        const bool started = ::read(pipeFds[0], &ready, 1) == 1;
        ::close(pipeFds[0]);
        if (started) ::usleep(static_cast<useconds_t>(delays.intInRange(200, 3000)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "child failed before flushing";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended on its own (a flush failed), status " << status;

        const std::string tmp = file + ".tmp." + std::to_string(child);
        if (fs::exists(tmp)) {
            ++killsMidFlush;
            fs::remove(tmp);
        }
        if (!fs::exists(file)) {
            ASSERT_EQ(lastGeneration, 0) << "file vanished after a completed flush";
            continue;
        }
        const nlohmann::json doc = nlohmann::json::parse(readFile(file), nullptr, false);
        ASSERT_TRUE(doc.is_object()) << "unreadable file after kill";
        ASSERT_EQ(doc.size(), static_cast<size_t>(kKeys));
        const int generation = doc.value("k0", -1);
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "k" + std::to_string(k);
            ASSERT_TRUE(doc.contains(key) && doc[key].is_number_integer()) << key;
            ASSERT_EQ(doc[key].get<int>(), generation) << key << " from another flush";
        }
        // The next child continues from here, so the file never goes back.
        ASSERT_GE(generation, lastGeneration);
        lastGeneration = generation;
    }
    // Evidence the kills hit the interesting window, not only idle moments.
    EXPECT_GT(lastGeneration, 0);
    EXPECT_GT(killsMidFlush, 0);
    RecordProperty("generations", lastGeneration);
    RecordProperty("kills_mid_flush", killsMidFlush);
}

}  // namespace
