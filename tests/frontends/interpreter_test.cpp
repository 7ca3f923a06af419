// The script language: errors, comments, time, touches and the background.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::GameSession;

// Runs the script language inside the test process, against a session that launch() must have
// started first. Tests of good commands use the fixture's run(), which returns the parsed dumps in
// script order, and compare simulated time, wall clock and recorded calls. Tests of refusals build
// an Interpreter on the session themselves, to see the returned result and the exact error text.
TEST_F(GameSession, BadLinesAreRejectedWithAReasonNamingTheCommand) {
    launch();
    driver::Interpreter in(*session_);
    // The clock step of 9223372036854775807 is a valid 64-bit number, so the number check lets it
    // through. Added to the current time it would overflow, and the limit on the wall clock has to
    // refuse it.
    const std::pair<const char*, const char*> cases[] = {
        {"wait", "wait: expected seconds S"},
        {"wait -1", "wait: seconds must be"},
        {"wait soon", "wait: seconds must be"},
        {"wait nan", "wait: seconds must be"},
        {"tap 10", "tap: expected X Y"},
        {"tap 10 up", "tap: X and Y must be numbers"},
        {"down 1e300 5", "down: X and Y must be numbers"},
        {"move 1 2 3", "move: expected X Y"},
        {"clock 500", "clock: expected +MS"},
        {"clock +5s", "clock: expected +MS"},
        {"clock +9223372036854775807", "clock: the wall clock cannot pass"},
        {"key sideways", "key: unknown key code 'sideways'"},
        {"dump now", "dump: expected no arguments"},
        {"background 1", "background: expected no arguments"},
        {"press", "press: expected a node path"},
        {"press no_such_button", "press no_such_button: no shown node"},
        {"press Panel_1/", "press Panel_1/: no shown node"},
        {"jump 1 2", "unknown command 'jump'"},
    };
    for (auto [line, reason] : cases) {
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(in.runLine(line, out, error)) << line;
        EXPECT_EQ(error.rfind(reason, 0), 0u) << line << " -> " << error;
        EXPECT_TRUE(out.str().empty()) << line;
    }
}

TEST_F(GameSession, LaunchRefusesAStartClockPastTheLatest) {
    auto o = options();
    o.clockMs = driver::Session::kLatestWallClockMs + 1;
    driver::Session late(o);
    std::string error;
    EXPECT_FALSE(late.launch(error));
    EXPECT_EQ(error.rfind("start clock must be", 0), 0u) << error;
}

TEST_F(GameSession, ScriptStopsAtTheFirstBadLineWithItsNumber) {
    launch();
    driver::Interpreter in(*session_);
    std::istringstream script("# a comment\n\nwait 0.5   # half a second\ndump\nfly away\ndump\n");
    std::ostringstream out, err;
    EXPECT_EQ(in.run(script, out, err), 2);
    EXPECT_EQ(err.str(), "line 5: unknown command 'fly'\n");
    // Exactly one dump ran, one line of JSON.
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    auto d = nlohmann::json::parse(text);
    EXPECT_DOUBLE_EQ(d["time"].get<double>(), 0.5);
}

TEST_F(GameSession, WaitRunsWholeFramesAndMovesTheWallClockWithThem) {
    launch();
    const int64_t wall0 = session_->wallClockMs();
    // A wait becomes the nearest whole number of 60 Hz frames: 0.004 s is 0.24 of a frame and
    // gives none, 0.009 s is 0.54 and gives one.
    auto d = run("wait 1.0\ndump\nwait 0.004\ndump\nwait 0.009\ndump\nclock +2500\ndump\n");
    EXPECT_NEAR(d[0]["time"].get<double>(), 1.0, 1e-4);
    EXPECT_NEAR(d[1]["time"].get<double>(), 1.0, 1e-4) << "0.004 s rounds to no frame";
    EXPECT_NEAR(d[2]["time"].get<double>(), 1.0 + 1.0 / 60, 1e-4) << "0.009 s rounds to one frame";
    EXPECT_EQ(d[3]["time"], d[2]["time"]) << "clock moves only the wall clock";
    // 61 frames are 1016.667 ms of wall time, counted without drift.
    EXPECT_EQ(session_->wallClockMs() - wall0, 1016 + 2500);
}

TEST_F(GameSession, InTheBackgroundOnlyTheWallClockMoves) {
    launch();
    const int64_t wall0 = session_->wallClockMs();
    auto d = run("wait 0.5\nbackground\nwait 30\ndump\nforeground\nwait 0.5\ndump\n");
    EXPECT_NEAR(d[0]["time"].get<double>(), 0.5, 1e-4);
    EXPECT_NEAR(d[1]["time"].get<double>(), 1.0, 1e-4);
    // The 30 s in the background count in full on the wall clock, between two half seconds of
    // play, while simulated time goes only from 0.5 to 1.0.
    EXPECT_EQ(session_->wallClockMs() - wall0, 31000);
    auto bg = callsNamed(d[1]["analytics"], "background");
    auto fg = callsNamed(d[1]["analytics"], "foreground");
    EXPECT_EQ(bg.size(), 1u);
    EXPECT_EQ(fg.size(), 1u);
    // Background and foreground neither restart the music nor reset the menu.
    EXPECT_EQ(callsNamed(d[1]["audio"], "playBackgroundMusic").size(), 1u);
    EXPECT_NE(fixture::findTag(d[1]["scene"], 300), nullptr);
}

TEST_F(GameSession, BackgroundWaitsStopTheWallClockAtTheLatest) {
    auto o = options();
    o.clockMs = driver::Session::kLatestWallClockMs - 1000;
    launch(o);
    // The first wait already passes the limit, which is 1 s away, and the second starts on it.
    // Both are accepted and stop there, unlike a clock command that goes too far, which is
    // refused.
    run("background\nwait 5\nwait 10000000\n");
    EXPECT_EQ(session_->wallClockMs(), driver::Session::kLatestWallClockMs);
}

TEST_F(GameSession, TheStoreIsFlushedWhenTheScriptEnds) {
    launch();
    run("press btn_settings\npress Panel_1/btn_sound\n");
    // The new setting is so far only in memory. It must be missing here, or the file read after
    // quit() would not show that the exit wrote it.
    EXPECT_EQ(dump()["storeFlushed"].count("sound_on"), 0u);
    quit();
    auto stored = readStoreFile();
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["sound_on"], false);
    EXPECT_EQ(stored["first"], false);
}

TEST_F(GameSession, ScreenSizeSetsTheVisibleHeight) {
    // The visible width is fixed at 1536 and the height follows the screen's shape, rounded up:
    // 1536 * 3200 / 1440 is 3413.33 and becomes 3414.
    const std::pair<std::pair<int, int>, int> cases[] = {{{1080, 1920}, 2731}, {{1440, 3200}, 3414}, {{768, 1400}, 2800}};
    for (auto [screen, visible] : cases) {
        auto o = options();
        o.screenWidth = screen.first;
        o.screenHeight = screen.second;
        launch(o);
        EXPECT_EQ(dump()["visible"], nlohmann::json::array({1536, visible})) << screen.first << "x" << screen.second;
    }
}

}  // namespace

namespace {

using fixture::GameSession;

// Reads four bytes, highest first, so the caller must make sure that at + 3 is inside the string.
// The casts to uint8_t come first because a plain char may be signed, and a byte from 0x80 up
// would then spread ones over the higher bits. Bytes 00 00 04 38 give 1080.
uint32_t bigEndian(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}

TEST_F(GameSession, ShotSavesTheFrameAsAPngOfTheScreenSize) {
    launch();
    const std::string file = (dir_ / "menu.png").string();
    run("wait 1\nshot " + file + "\n");
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string b = bytes.str();
    // Must stop the test when it fails, since the lines below index as far as byte 23.
    ASSERT_GT(b.size(), 1000u);
    EXPECT_EQ(b.substr(1, 3), "PNG");
    // The width starts at byte 16, after the 8-byte signature, the chunk's 4-byte length and its
    // 4-byte type. The height follows it.
    EXPECT_EQ(bigEndian(b, 16), 1080u);  // IHDR width and height
    EXPECT_EQ(bigEndian(b, 20), 1920u);

    driver::Interpreter interp(*session_);
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(interp.runLine("shot /nonexistent-folder/x.png", out, error));
    EXPECT_EQ(error.rfind("shot /nonexistent-folder/x.png: ", 0), 0u) << error;
}

}  // namespace
