// The card bonus layer on a Game layer: one prize per dialog.
#include "items/level_bonus.h"

#include "../play/game_fixture.h"

namespace {

TEST_F(GameTest, ASecondPickBeforeTheCardsStopTakingTouchesWinsNothingMore) {
    store().setInt("gold_num", 10);
    Game& g = startRun();
    g.levelBonus();
    auto* bonus = g.getChildByName<levelBonus>("levelBonusLayer");
    ASSERT_NE(bonus, nullptr);
    bonus->openCard(3);
    const int prize = bonus->prize();
    EXPECT_GE(prize, 1);
    EXPECT_LE(prize, 4);
    bonus->openCard(4);  // same frame: the cards still take touches
    EXPECT_EQ(bonus->prize(), prize);
    EXPECT_EQ(store().getInt("gold_num", -1), 10 + prize);
}

}  // namespace
