// The triple-score countdown on a real game screen: a full set of patterns
// starts it at 00:10 and it ends the period 11 seconds later.
#include "driver/node_path.h"
#include "engine/label.h"
#include "engine/node.h"
#include "play/Game.h"
#include "session_fixture.h"

namespace {

using fixture::cellKey;
using fixture::GameSession;

TEST_F(GameSession, AFullSetStartsATenSecondCountdownThatEndsThePeriodElevenSecondsLater) {
    auto s = fixture::playedStore();
    for (int c = 0; c < 4; ++c) s["rune_" + std::to_string(c)] = 1;
    s["rune_4"] = 0;
    for (int r = 1; r <= 8; ++r) s[cellKey(10, r)] = 40;  // eight white blocks in one column
    s[cellKey(1, 1)] = 0;                                 // a pink pair keeps a move on the board
    s[cellKey(1, 2)] = 0;
    writeStore(s);
    launch();
    run("press btn_goon\nwait 2.5\n" + std::string("tap ") + std::to_string(fixture::cellX(10)) + " " +
        std::to_string(fixture::cellY(1)) + "\n");

    // Frame by frame until the period starts.
    int frames = 0;
    while (!session_->game()->tripleScore && frames < 60 * 10) {
        session_->frames(1);
        ++frames;
    }
    ASSERT_TRUE(session_->game()->tripleScore) << "no period within 10 s of the clear";
    eng::Node* timer = driver::findShownByPath(session_->scene(), "ScrollView/count_bonus");
    ASSERT_NE(timer, nullptr);
    auto* sec = eng::findNodeByPath<eng::Label>(timer, "countdownLayer/Panel_1/sec");
    auto* min = eng::findNodeByPath<eng::Label>(timer, "countdownLayer/Panel_1/min");
    ASSERT_NE(sec, nullptr);
    EXPECT_EQ(min->text() + ":" + sec->text(), "00:10");
    EXPECT_EQ(min->color(), (eng::Color3{0, 246, 255}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(session_->game()->patterns[i], 0) << "the full set was taken";

    session_->wait(10.9);
    EXPECT_TRUE(session_->game()->tripleScore);
    EXPECT_EQ(min->text() + ":" + sec->text(), "00:01") << "00:00 shows only at the tick that acts";
    session_->wait(0.2);
    EXPECT_FALSE(session_->game()->tripleScore) << "ended 11 s after it was set";
    EXPECT_EQ(driver::findShownByPath(session_->scene(), "ScrollView/count_bonus"), nullptr);
}

}  // namespace
