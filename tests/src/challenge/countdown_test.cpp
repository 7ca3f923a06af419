/*
 * Drives a countdown node inside a real scene by advancing the director's clock, and reads back
 * the digits, the seconds counter and the panel's look. A tick shows the current time first and
 * counts down afterwards, so the counter runs one second ahead of the display; many expected
 * values here follow from that. The fixture swaps global state (asset root, layout cache,
 * director, log) and puts it back after each test. The lives test also gives the director a
 * key-value store and checks what is credited and flushed.
 */
#include "challenge/countdown.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/store.h"

namespace {

class CountdownTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::log::setQuiet(true);  // the fixture's labels name no real font
        eng::Director::reset();
        oldRoot_ = eng::Assets::get().root();
        // The root and the empty cache must be in place before the countdown is created, or it
        // could pick up a layout cached from another root.
        eng::Assets::get().setRoot(MORLO_TEST_DATA "/src/challenge/data");
        eng::clearLayoutCache();  // layouts are cached by name: use the fixture's
        scene_ = eng::Scene::create();
        eng::Director::get().runWithScene(scene_);
        timer_ = countdown::create();
        scene_->addChild(timer_);
    }
    void TearDown() override {
        timer_ = nullptr;
        scene_ = nullptr;
        eng::Director::reset();
        // Later tests in the same process share these globals, so the old root returns and the
        // fixture's layouts leave the cache.
        eng::Assets::get().setRoot(oldRoot_);
        eng::clearLayoutCache();
        eng::log::setQuiet(false);
    }

    eng::Node* panel() const { return eng::findNodeByPath(timer_->getChildByName("countdownLayer"), "Panel_1"); }
    std::string shown() const {
        auto* m = eng::findNodeByPath<eng::Label>(panel(), "min");
        auto* s = eng::findNodeByPath<eng::Label>(panel(), "sec");
        return m->text() + ":" + s->text();
    }
    // What the display shows after each of the next `n` seconds.
    std::vector<std::string> ticks(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            // Whole-second steps give one tick each, so every entry is the display right after a
            // single tick.
            eng::Director::get().advance(1.0);
            out.push_back(shown());
        }
        return out;
    }

    std::string oldRoot_;
    eng::RefPtr<eng::Scene> scene_;
    eng::RefPtr<countdown> timer_;
};

TEST(CountdownDisplay, LeadingZeroUpToNine) {
    // 65 is a legal value: seconds can be raised past 59 and are shown as they are, not carried
    // into minutes.
    const std::pair<int, const char*> cases[] = {{0, "00"}, {5, "05"}, {9, "09"}, {10, "10"}, {59, "59"}, {65, "65"}};
    for (auto [v, text] : cases) EXPECT_EQ(countdown::display(v), text) << v;
}

TEST_F(CountdownTest, LayoutAddedAtZ4UnderItsName) {
    eng::Node* root = timer_->getChildByName("countdownLayer");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->zOrder(), 4);
}

TEST_F(CountdownTest, ShowsAtOnceThenFirstTickShowsTheSameThenCounts) {
    timer_->setTime(1, 0, countdown::kChallengeTime);
    EXPECT_EQ(shown(), "01:00");
    // setTime already shows 01:00, and the first tick shows it again before taking a second off,
    // so 00:59 appears only after two seconds.
    EXPECT_EQ(ticks(3), (std::vector<std::string>{"01:00", "00:59", "00:58"}));
}

TEST_F(CountdownTest, ActsSixtyMinutesPlusSecondsPlusOneSecondAfterSetTime) {
    // setTime(1, 0): the tick that acts comes 61 s after; it shows 00:00 and
    // the tick stops there, so the seconds stay at 59 afterwards.
    timer_->setTime(1, 0, countdown::kChallengeTime);
    eng::Director::get().advance(60.0);
    EXPECT_EQ(shown(), "00:01");
    // The 60th tick showed 00:01 and then counted down, so the counter is already at 0 while the
    // display still reads 1.
    EXPECT_EQ(timer_->getsec(), 0);
    eng::Director::get().advance(1.0);
    EXPECT_EQ(shown(), "00:00");
    EXPECT_EQ(timer_->getsec(), 59);  // the acting tick rolled the seconds over
    eng::Director::get().advance(5.0);
    EXPECT_EQ(timer_->getsec(), 59) << "no tick after the time is up";
    EXPECT_EQ(shown(), "00:00");
}

TEST_F(CountdownTest, ZeroTimeActsOnTheFirstTick) {
    timer_->setTime(0, 0, countdown::kChallengeTime);
    EXPECT_EQ(shown(), "00:00");
    // Half a second is less than a tick, so nothing has changed yet; the second half completes the
    // first tick, which acts at once and rolls the seconds over to 59.
    eng::Director::get().advance(0.5);
    EXPECT_EQ(timer_->getsec(), 0);
    eng::Director::get().advance(0.5);
    EXPECT_EQ(timer_->getsec(), 59);
    eng::Director::get().advance(3.0);
    EXPECT_EQ(timer_->getsec(), 59);
}

TEST_F(CountdownTest, SecondsRaisedPastFiftyNineCountDownFromThere) {
    timer_->setTime(0, 10, countdown::kTripleTime);
    ticks(3);  // shows 00:10, 00:09, 00:08; seconds now 7
    // Three ticks leave the counter at 7, one below the 00:08 on display. Adding 58 gives 65,
    // which the next tick shows as it stands, with the minutes untouched.
    timer_->setSec(timer_->getsec() + 58);
    EXPECT_EQ(ticks(3), (std::vector<std::string>{"00:65", "00:64", "00:63"}));
}

TEST_F(CountdownTest, MinutesOfTenOrMoreHaveNoLeadingZero) {
    timer_->setTime(10, 0, countdown::kChallengeTime);
    EXPECT_EQ(ticks(2), (std::vector<std::string>{"10:00", "09:59"}));
}

// The first tick at 0:0 stops the ticking, so the second setTime has to start it again as well as
// set the digits.
TEST_F(CountdownTest, SetTimeAgainRestartsAStoppedTick) {
    timer_->setTime(0, 0, countdown::kChallengeTime);
    eng::Director::get().advance(2.0);
    timer_->setTime(0, 3, countdown::kChallengeTime);
    EXPECT_EQ(ticks(2), (std::vector<std::string>{"00:03", "00:02"}));
}

TEST_F(CountdownTest, LivesStyleShrinksAndFadesInAfterADelay) {
    timer_->setTime(29, 59, countdown::kLives);
    EXPECT_FLOAT_EQ(panel()->scale(), 0.5f);
    EXPECT_EQ(panel()->opacity(), 0);
    // The samples at 0.3, 0.45 and 0.65 s fall in the delay, inside the fade and after its end.
    eng::Director::get().advance(0.3);
    EXPECT_EQ(panel()->opacity(), 0);
    eng::Director::get().advance(0.15);
    EXPECT_GT(panel()->opacity(), 0);
    EXPECT_LT(panel()->opacity(), 255);
    eng::Director::get().advance(0.2);
    EXPECT_EQ(panel()->opacity(), 255);
}

TEST_F(CountdownTest, LivesTimerCreditsALifeEachPeriodAndGoesAtFive) {
    const std::string path = ::testing::TempDir() + "countdown_lives_test.json";
    // A file left by an earlier run would bring its own values into the store.
    std::remove(path.c_str());
    eng::KeyValueStore store(path);
    eng::Director::get().setStore(&store);
    store.setInt("life_now", 3);
    store.setDouble("time_last", 1000.0);

    timer_->setTime(0, 0, countdown::kLives);
    eng::Director::get().advance(1.0);
    EXPECT_EQ(store.getInt("life_now", 0), 4);
    EXPECT_EQ(std::get<int64_t>(store.flushedValues().at("life_now")), 4);
    // One period is 30 minutes, or 1,800,000 ms. The stored time moves on by exactly that much
    // from its old value and is not set to the current clock.
    EXPECT_EQ(store.getDouble("time_last", 0), 1000.0 + 1'800'000);
    EXPECT_EQ(std::get<double>(store.flushedValues().at("time_last")), 1000.0 + 1'800'000)
        << "the used-up period is flushed with the life, or the life comes back twice";
    EXPECT_EQ(ticks(2), (std::vector<std::string>{"29:59", "29:58"})) << "a new period runs";
    EXPECT_EQ(timer_->parent(), scene_.get());

    // The credit that makes five is the last: the timer goes.
    timer_->removeFromParent(true);
    auto last = countdown::create();
    scene_->addChild(last);
    last->setTime(0, 0, countdown::kLives);
    store.setInt("life_now", 4);
    eng::Director::get().advance(1.0);
    EXPECT_EQ(store.getInt("life_now", 0), 5);
    EXPECT_EQ(last->parent(), nullptr);
    // Three more seconds must not credit a sixth life, which shows that the removed timer has
    // stopped acting.
    eng::Director::get().advance(3.0);
    EXPECT_EQ(store.getInt("life_now", 0), 5);

    store.setInt("life_now", INT_MAX);  // a damaged count stays as it is
    auto damaged = countdown::create();
    scene_->addChild(damaged);
    damaged->setTime(0, 0, countdown::kLives);
    eng::Director::get().advance(1.0);
    EXPECT_EQ(store.getInt("life_now", 0), INT_MAX);

    // The store is a local that dies before TearDown runs, so the director has to let go of it
    // here.
    eng::Director::get().setStore(nullptr);
    std::remove(path.c_str());
}

TEST_F(CountdownTest, ChallengeAndTripleStylesColourTheDigits) {
    const std::pair<int, eng::Color3> cases[] = {{countdown::kChallengeTime, {254, 70, 27}},
                                                 {countdown::kTripleTime, {0, 246, 255}}};
    for (auto [mode, colour] : cases) {
        // Starting from a faint panel proves that setTime itself restores full opacity. The same
        // timer serves both modes, so the second must also replace the first one's colour.
        panel()->setOpacity(10);
        timer_->setTime(0, 10, mode);
        for (const char* n : {"min", "sec", "maohao"}) EXPECT_EQ(panel()->getChildByName(n)->color(), colour) << n;
        EXPECT_EQ(panel()->opacity(), 255);
    }
}

}  // namespace
