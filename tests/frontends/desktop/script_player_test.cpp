// A script played frame by frame in the window reaches the very state the
// headless interpreter reaches with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "driver/interpreter.h"
#include "driver/session.h"
#include "engine/director.h"
#include "script_player.h"

namespace {

using desktop::ScriptPlayer;

// Waits are first parsed alone through waitSeconds. Then one script runs twice, through
// Interpreter::run and through ScriptPlayer::step, in two sessions with equal seed and clock, and
// the frame count, game state and clock must agree. The last test checks that a bad line ends the
// play for good.
TEST(ScriptPlayerWait, ReadsOnlyWellFormedWaits) {
    struct Case {
        const char* line;
        double seconds;  // negative: not a wait the player paces itself
    };
    // Refusals return exactly -1, as the comparison is by equality. "wait 1e8" is a proper number
    // but still refused, so there is an upper bound on length.
    const Case cases[] = {
        {"wait 1.5", 1.5},      {"  wait\t0.25  # settle", 0.25}, {"wait 0", 0},
        {"wait", -1},           {"wait -1", -1},                  {"wait 1 2", -1},
        {"wait x", -1},         {"waits 1", -1},                  {"wait 1e8", -1},
        {"# wait 1", -1},       {"tap 1 2", -1},                  {"wait inf", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptPlayer::waitSeconds(c.line), c.seconds) << c.line;
}

class ScriptReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // Per process: ctest runs tests side by side, and other checkouts' suites may run at once.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("morlo-desktop-script-" + std::to_string(::getpid()));
        // Process ids are reused, so a run that died before TearDown may have left a folder of
        // this name with old stores in it.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Only the store name varies. Seed, clock and assets must stay equal or the two runs could not
    // be compared, and separate stores keep the second from starting on what the first saved.
    driver::Options options(const char* store) const {
        driver::Options o;
        o.storePath = (dir_ / store).string();
        o.seed = 11;
        o.clockMs = 1'700'000'000'000;
        o.assetsDir = MORLO_ASSETS_DIR;
        return o;
    }
    std::filesystem::path dir_;
};

TEST_F(ScriptReplay, SteppedScriptEndsWhereTheHeadlessRunEnds) {
    const std::string script =
        "press btn_start\n"
        "wait 1.5   # the board drops in\n"
        "\n"
        "tap 690 480\n"
        "wait 0.75\n"
        "background\n"
        "wait 30\n"
        "foreground\n"
        "wait 0.1\n";
    nlohmann::json headless;
    uint64_t headlessFrames = 0;
    int64_t headlessClock = 0;
    {
        // This session lives in its own scope and is gone before the next is made. The Director is
        // reached through a global accessor, so its frame count is copied out here, before the
        // second session launches.
        driver::Session s(options("a.json"));
        std::string error;
        ASSERT_TRUE(s.launch(error)) << error;
        driver::Interpreter in(s);
        std::istringstream text(script);
        std::ostringstream out, err;
        ASSERT_EQ(in.run(text, out, err), 0) << err.str();
        headless = s.dump();
        headlessFrames = eng::Director::get().frameCount();
        headlessClock = s.wallClockMs();
    }
    driver::Session s(options("b.json"));
    std::string error;
    ASSERT_TRUE(s.launch(error)) << error;
    driver::Interpreter in(s);
    std::istringstream text(script);
    std::ostringstream out;
    ScriptPlayer player(s, in, text, out);
    // Counts only the steps that returned Running. The bound below is 90 + 45 + 6 = 141 frames;
    // the 30 second wait in the background is left out of it.
    int steps = 0;
    ScriptPlayer::Status st;
    while ((st = player.step(error)) == ScriptPlayer::Status::Running) ++steps;
    ASSERT_EQ(st, ScriptPlayer::Status::Done) << error;
    // Waits run one frame per step: the window draws between them.
    EXPECT_GE(steps, std::llround(1.5 * 60) + std::llround(0.75 * 60) + std::llround(0.1 * 60));
    EXPECT_EQ(eng::Director::get().frameCount(), headlessFrames);
    nlohmann::json mine = s.dump();
    EXPECT_EQ(mine["game"], headless["game"]);
    EXPECT_EQ(mine["time"], headless["time"]);
    EXPECT_EQ(s.wallClockMs(), headlessClock) << "the wall clock moves through the background wait as headless";
    // The four waits add up to 32.35 seconds, so this holds only if the 30 seconds in the
    // background count too.
    EXPECT_GT(s.wallClockMs() - 1'700'000'000'000, 32'000);
    // Two null games would pass the equality check above, so this makes sure there was a game to
    // compare.
    EXPECT_FALSE(mine["game"].is_null()) << "the new game started";
}

TEST_F(ScriptReplay, AWrongLineStopsThePlayWithItsLineNumber) {
    driver::Session s(options("c.json"));
    std::string error;
    ASSERT_TRUE(s.launch(error)) << error;
    driver::Interpreter in(s);
    std::istringstream text("wait 0.05\n# fine so far\nwait soon\nwait 1\n");
    std::ostringstream out;
    ScriptPlayer player(s, in, text, out);
    while (player.step(error) == ScriptPlayer::Status::Running) {
    }
    // rfind from position 0 equals 0 only when the message starts with this text.
    EXPECT_EQ(error.rfind("line 3: wait", 0), 0u) << error;
    std::string again;
    EXPECT_EQ(player.step(again), ScriptPlayer::Status::Failed);
    EXPECT_EQ(again, error);
    EXPECT_EQ(eng::Director::get().frameCount(), 3u) << "the three frames of the first wait, nothing after";
}

}  // namespace
