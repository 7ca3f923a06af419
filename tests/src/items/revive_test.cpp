// The revive after a lost level, on a Game layer driven by the virtual clock:
// the cost ladder over one run, the new board with the score kept, and the
// challenge form that buys ten seconds on the same board.
#include <algorithm>
#include <string>
#include <vector>

#include "challenge/countdown.h"
#include "engine/label.h"
#include "platform/recording_analytics.h"
#include "play/kit.h"

#include "../play/game_fixture.h"

namespace {

std::string textOf(eng::Node* root, const char* path) { return kit::getText(kit::find(root, path)); }

// Runs the level end on the board as it stands and waits for the failure screen.
void failLevel(Game& g, eng::Director& d) {
    const double t = (g.board.count() + 1) * 0.1;
    g.levelEnd();
    d.advance(t + 2.0);
}

TEST_F(GameTest, SixRevivesInOneRunClimbTheCostLadderAndStartTheLevelAgain) {
    store().setInt("gold_num", 100);
    Game& g = startRun();
    RecordingAnalytics calls;
    analytics::setClient(&calls);
    auto& d = eng::Director::get();
    d.advance(3.0);

    const std::vector<int> costs = {5, 8, 10, 15, 20, 20};
    int gold = 100;
    for (size_t i = 0; i < costs.size(); ++i) {
        SCOPED_TRACE("revive " + std::to_string(i + 1));
        // Held, so no new block can take the address of a lost one.
        std::vector<eng::RefPtr<cube>> lost;
        for (const auto& b : g.board) lost.emplace_back(b.get());
        failLevel(g, d);
        eng::Node* screen = g.getChildByTag(203);
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(textOf(screen, "Panel_1/num_cost_gold"), "X" + std::to_string(costs[i]));
        // The gift is 30 % of the level's own points until a revive makes
        // the previous target the target.
        EXPECT_EQ(textOf(screen, "Panel_1/text_revive_bonus"),
                  std::string("继续游戏概率获得") + (i == 0 ? "270" : "0") + "分奖励");

        const int score = g.score;
        g.revive(nullptr, eng::TouchPhase::Ended);
        gold -= costs[i];

        EXPECT_EQ(g.getChildByTag(203), nullptr);
        EXPECT_EQ(g.getChildByName("lose_light"), nullptr);
        EXPECT_EQ(g.revivesUsed, static_cast<int>(i + 1));
        EXPECT_EQ(store().getInt("gold_num", -1), gold);
        EXPECT_EQ(textOf(g.getChildByTag(201), "Panel_1/num_gold"), std::to_string(gold));
        EXPECT_EQ(g.level, 1);
        EXPECT_EQ(g.target, 900);
        EXPECT_EQ(g.previousTarget, 900);
        EXPECT_TRUE(g.inputAllowed);
        ASSERT_EQ(g.board.count(), 100u);
        for (const auto& b : g.board)
            EXPECT_TRUE(std::none_of(lost.begin(), lost.end(), [&](const auto& l) { return l.get() == b.get(); }))
                << "a new board";
        if (i == 0)
            EXPECT_TRUE(g.score == score || g.score == score + 270) << g.score;
        else
            EXPECT_EQ(g.score, score);
        d.advance(3.0);
    }

    std::vector<double> paid;
    for (const auto& c : calls.calls())
        if (c["call"] == "purchase" && c["item"] == "revive") paid.push_back(c["price"]);
    EXPECT_EQ(paid, (std::vector<double>{5, 8, 10, 15, 20, 20}));
    analytics::setClient(nullptr);
}

TEST_F(GameTest, ReviveWithExactlyTheCostLeavesNoGold) {
    store().setInt("gold_num", 5);
    Game& g = startRun();
    auto& d = eng::Director::get();
    d.advance(3.0);
    failLevel(g, d);
    g.revive(nullptr, eng::TouchPhase::Began);
    EXPECT_NE(g.getChildByTag(203), nullptr) << "the revive acts on release";
    g.revive(nullptr, eng::TouchPhase::Ended);
    EXPECT_EQ(g.getChildByTag(203), nullptr);
    EXPECT_EQ(store().getInt("gold_num", -1), 0);
}

TEST_F(GameTest, ChallengeReviveGivesTenSecondsOnTheSameBoard) {
    store().setInt("gold_num", 30);
    auto layer = Game::create();
    root_->addChild(layer, 1, "gamelayer");
    layer->setChallengeLevel(9);
    layer->addTarget(true);
    game_ = layer;
    Game& g = *layer;
    auto& d = eng::Director::get();
    d.advance(1.0);

    g.lose();
    eng::Node* screen = g.getChildByTag(203);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(textOf(screen, "Panel_1/text_revive_bonus"), "继续游戏获得额外10s限时");
    std::vector<int> before;
    for (const auto& b : g.board) before.push_back(b->tag() * 10 + b->getNum());
    const int score = g.score;

    g.revive(nullptr, eng::TouchPhase::Ended);
    auto* timer = g.getChildByName<countdown>("timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getMinutes(), 0);
    EXPECT_EQ(timer->getsec(), 10);
    EXPECT_EQ(timer->getMode(), countdown::kChallengeTime);
    EXPECT_EQ(g.getChildByTag(203), nullptr);
    EXPECT_EQ(g.revivesUsed, 1);
    EXPECT_EQ(store().getInt("gold_num", -1), 25);
    EXPECT_EQ(g.score, score) << "no gift in a challenge";
    std::vector<int> after;
    for (const auto& b : g.board) after.push_back(b->tag() * 10 + b->getNum());
    EXPECT_EQ(after, before) << "the board does not change";

    // The timer runs again from there.
    d.advance(3.05);
    EXPECT_EQ(timer->getsec(), 7);

    // The next failure offers the next cost.
    g.lose();
    EXPECT_EQ(textOf(g.getChildByTag(203), "Panel_1/num_cost_gold"), "X8");
}

}  // namespace
