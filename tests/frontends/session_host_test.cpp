// What a long-running host asks of the session beyond the script's needs:
// its own host bridge, the system's wall clock, frames of its own length,
// no growing analytics record, and the pixel a path's node sits at.
#include <chrono>

#include "engine/director.h"
#include "platform/host_bridge.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::GameSession;

// Stands in for the session's usual bridge and counts how often the channel name is asked for. The
// count lives in the test, not here, because the session takes ownership of the bridge through a
// unique_ptr.
class OwnHost : public HostBridge {
public:
    explicit OwnHost(int* asked) : asked_(asked) {}
    bool rtnActivity() override { return true; }
    std::optional<std::string> getChannelName() override {
        ++*asked_;
        return std::string("own");
    }
    bool exit() override { return true; }

private:
    int* asked_;
};

using SessionHost = GameSession;

TEST_F(SessionHost, AHostOfItsOwnAnswersAndTheDumpClaimsNoHostRecord) {
    int asked = 0;
    driver::Options o = options();
    // The option is a factory, not a finished object: the session calls it to get a bridge it then
    // owns.
    o.host = [&asked] { return std::make_unique<OwnHost>(&asked); };
    launch(o);
    // One launch asks for the channel exactly once, and that answer is what the analytics start
    // call carries below.
    EXPECT_EQ(asked, 1);
    nlohmann::json d = dump();
    EXPECT_TRUE(d["host"].is_null());
    auto starts = callsNamed(d["analytics"], "start");
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["channel"], "own");
    EXPECT_EQ(session_->desktopHost(), nullptr);
}

TEST_F(SessionHost, AnalyticsKeptNoneStillReachTheLog) {
    const std::string log = (dir_ / "analytics.jsonl").string();
    driver::Options o = options();
    o.analyticsLog = log;
    o.analyticsKept = 0;
    launch(o);
    run("press btn_start\nwait 2\nbackground\nforeground\n");
    EXPECT_TRUE(dump()["analytics"].empty()) << "nothing kept in memory";
    // The session is ended before the log is opened, so the file is read only once nothing can
    // write to it any more.
    quit();
    std::ifstream in(log);
    std::vector<std::string> calls;
    // The log holds one JSON object per line; a malformed line makes parse throw and fails the
    // test.
    for (std::string l; std::getline(in, l);) calls.push_back(nlohmann::json::parse(l)["call"]);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "start"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "startLevel"), calls.end());
    // The script's last line is foreground, so this also shows that quitting adds no call of its
    // own to the log.
    EXPECT_EQ(calls.back(), "foreground");
}

TEST_F(SessionHost, FramesOfAnyLengthMoveGameTimeAndTheManualClockAlike) {
    launch();
    const int64_t clock0 = session_->wallClockMs();
    const double time0 = eng::Director::get().time();
    session_->frame(0.25);
    session_->frame(1.0 / 30);
    EXPECT_NEAR(eng::Director::get().time() - time0, 0.25 + 1.0 / 30, 1e-6);
    // 0.25 s is 250 ms and 1/30 s is 33.33 ms; the sum of 283.33 shows as 283 on a clock that
    // reports whole milliseconds.
    EXPECT_EQ(session_->wallClockMs() - clock0, 283);
    for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) session_->frame(bad);
    EXPECT_NEAR(eng::Director::get().time() - time0, 0.25 + 1.0 / 30, 1e-6) << "bad lengths run nothing";
    session_->background();
    session_->frame(1);
    EXPECT_EQ(session_->wallClockMs() - clock0, 283) << "nothing runs in the background";
}

TEST_F(SessionHost, OnTheSystemClockFramesDoNotMoveTheWallClock) {
    driver::Options o = options();
    o.systemWallClock = true;
    launch(o);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // options() still sets the fixed kClockMs, so landing within five seconds of the system's time
    // shows that the system clock takes precedence.
    EXPECT_NEAR(double(session_->wallClockMs()), double(now), 5000.0) << "the real time, not --clock-ms";
    const int64_t before = session_->wallClockMs();
    session_->frame(3600);
    // The frame is worth 3,600,000 ms of game time; the limit of 60,000 leaves room for a slow
    // machine but not for that hour.
    EXPECT_LT(session_->wallClockMs() - before, 60'000) << "an hour of frames is not an hour of wall clock";
    EXPECT_FALSE(session_->advanceWallClock(1000)) << "only the real time moves it";
}

TEST_F(SessionHost, LocateGivesThePixelThatPressTaps) {
    driver::Options o = options();
    o.screenWidth = 720;
    o.screenHeight = 1600;
    launch(o);
    run("wait 0.5\n");
    auto p = session_->locate("btn_start");
    ASSERT_TRUE(p);
    EXPECT_GT(p->first, 0);
    EXPECT_LT(p->first, 720);
    EXPECT_GT(p->second, 0);
    EXPECT_LT(p->second, 1600);
    // The pixel goes back to the design point press would tap.
    eng::Vec2 design = eng::Director::get().viewToDesign({p->first, p->second});
    // tap takes design points while locate answers in screen pixels. On a 720 pixel wide screen
    // the two differ, so the conversion above cannot be left out.
    session_->tap(design.x, design.y);
    run("wait 2\n");
    EXPECT_FALSE(dump()["game"].is_null()) << "a tap at the located point pressed the button";
    EXPECT_FALSE(session_->locate("no_such_node"));
}

}  // namespace
