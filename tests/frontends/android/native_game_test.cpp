// The game behind the JNI entry points, driven without a JVM: its start and
// restart, its refusals, and the host's calls through the bridge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "native_game.h"
#include "platform/host_bridge.h"

namespace {

// The count lives outside the host, since the factory gives the host away as a unique_ptr and the
// test keeps no handle to it. The int behind the pointer must outlive every host made with it.
class CountingHost : public HostBridge {
public:
    explicit CountingHost(int* exits) : exits_(exits) {}
    bool rtnActivity() override { return true; }
    std::optional<std::string> getChannelName() override { return std::string("counted"); }
    bool exit() override {
        ++*exits_;
        return true;
    }

private:
    int* exits_;
};

class NativeGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together give each test its own folder, so tests running in
        // parallel processes never share a store.
        dir_ = std::filesystem::path(::testing::TempDir()) /
               ("morlo-native-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The reported lines are shared by the whole process. Without clearing them, a test that
        // counts lines would also count those of the tests before it.
        eng::log::clearReported();
        eng::log::setQuiet(true);
    }
    void TearDown() override {
        // Shutdown comes before the folder is removed because it writes the store file there.
        game_.shutdown();
        eng::log::setQuiet(false);
        std::filesystem::remove_all(dir_);
    }
    android::GameConfig config() {
        android::GameConfig c;
        c.assetsDir = MORLO_ASSETS_DIR;
        c.storePath = (dir_ / "store.json").string();
        c.widthPx = 1080;
        c.heightPx = 1920;
        c.seed = 3;
        // The lambda holds the fixture, so the config must not be used after the test ends. All
        // hosts made from it add to the same exits_.
        c.host = [this] { return std::make_unique<CountingHost>(&exits_); };
        return c;
    }
    nlohmann::json dump() { return nlohmann::json::parse(game_.dump()); }
    void frames(int n) {
        // Game time comes only from the step passed in, so 30 frames are half a second of play
        // however fast the test runs.
        for (int i = 0; i < n; ++i) game_.frame(1.0 / 60);
    }

    std::filesystem::path dir_;
    android::NativeGame game_;
    int exits_ = 0;
};

TEST_F(NativeGameTest, RefusesWhatItCannotStartWithOneLine) {
    struct Case {
        const char* what;
        void (*spoil)(android::GameConfig&);
        const char* reason;
    };
    const Case cases[] = {
        {"no assets", [](android::GameConfig& c) { c.assetsDir.clear(); }, "no assets folder"},
        {"wrong assets", [](android::GameConfig& c) { c.assetsDir = "/nonexistent"; }, "/nonexistent"},
        {"no store", [](android::GameConfig& c) { c.storePath.clear(); }, "no store path"},
        {"zero width", [](android::GameConfig& c) { c.widthPx = 0; }, "screen size"},
    };
    // Each case starts from a valid config and spoils one field, so the refusal can have only that
    // cause.
    for (const Case& c : cases) {
        android::GameConfig cfg = config();
        c.spoil(cfg);
        std::string error;
        EXPECT_FALSE(game_.init(cfg, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_FALSE(game_.running()) << c.what;
        EXPECT_EQ(game_.dump(), "") << c.what;
    }
    std::string error;
    // The same object that refused four configs must still start with a good one, so a refusal may
    // leave nothing behind.
    ASSERT_TRUE(game_.init(config(), error)) << error;
    EXPECT_FALSE(game_.init(config(), error)) << "a second init while running";
    EXPECT_NE(error.find("already running"), std::string::npos) << error;
    EXPECT_TRUE(game_.running()) << "the running game is kept";
}

TEST_F(NativeGameTest, ShutdownFlushesAndAnotherInitStartsAfresh) {
    std::string error;
    ASSERT_TRUE(game_.init(config(), error)) << error;
    frames(30);
    auto p = game_.locate("btn_start");
    ASSERT_TRUE(p);
    game_.touch(0, 0, p->first, p->second);
    // A frame runs between the two touches, so the game sees the press before the release arrives.
    game_.frame(1.0 / 60);
    game_.touch(1, 0, p->first, p->second);
    frames(120);
    ASSERT_FALSE(dump()["game"].is_null()) << "the tap on the located point started a game";
    game_.shutdown();
    EXPECT_FALSE(game_.running());
    EXPECT_TRUE(std::filesystem::exists(dir_ / "store.json"));
    game_.frame(1.0 / 60);  // ignored, not a crash
    EXPECT_FALSE(game_.locate("btn_start"));

    // The store written by the first run is still there, so this start reads an existing file and
    // must nevertheless open without a game.
    ASSERT_TRUE(game_.init(config(), error)) << error;
    frames(30);
    nlohmann::json d = dump();
    EXPECT_TRUE(d["game"].is_null()) << "the new start shows the menu";
    EXPECT_TRUE(d["host"].is_null()) << "only the desktop host keeps a record";
    ASSERT_FALSE(d["analytics"].empty());
    // The channel name comes from CountingHost, which shows that the restarted game asks the host
    // made by the config's factory.
    EXPECT_EQ(d["analytics"][1]["channel"], "counted");
}

TEST_F(NativeGameTest, BackOnTheMenuAsksTheHostOnceAndOtherThreadsAreRefused) {
    std::string error;
    ASSERT_TRUE(game_.init(config(), error)) << error;
    frames(30);
    game_.key(4);
    frames(2);
    EXPECT_EQ(exits_, 1);

    // The other thread asks for two frames of one second each. Had they run, the clock would be
    // about 2.03 ahead instead of 2/60, or 0.033, far outside the tolerance.
    const double before = dump()["time"];
    std::thread other([this] {
        game_.frame(1.0);
        game_.key(4);
        game_.frame(1.0);
    });
    // Joining first keeps the two threads from overlapping, so the checks below depend on the
    // refusal and not on timing.
    other.join();
    frames(2);
    EXPECT_EQ(exits_, 1) << "a key from another thread was taken";
    EXPECT_NEAR(double(dump()["time"]) - before, 2.0 / 60, 1e-6) << "frames from another thread ran";
    int lines = 0;
    for (const auto& l : eng::log::reported()) lines += l.find("another thread") != std::string::npos;
    EXPECT_EQ(lines, 1) << "reported once, not per call";
}

TEST_F(NativeGameTest, WhatTheDumpKeepsStaysBounded) {
    std::string error;
    ASSERT_TRUE(game_.init(config(), error)) << error;
    // One recorded call a round is enough to fill the list, so anything beyond that must push
    // older entries out.
    for (size_t i = 0; i < android::NativeGame::kAnalyticsKept; ++i) {
        game_.pause();
        game_.resume();
    }
    nlohmann::json a = dump()["analytics"];
    EXPECT_EQ(a.size(), android::NativeGame::kAnalyticsKept);
    EXPECT_EQ(a.back()["call"], "foreground") << "the latest calls are the ones kept";
    EXPECT_TRUE(dump()["audio"].empty()) << "no audio record: the music paused and resumed every time";
}

}  // namespace
