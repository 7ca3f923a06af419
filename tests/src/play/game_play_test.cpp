// The Game layer through its touch listener and the virtual clock: taps,
// clears, collapse, the dead-board latch, level end, pass and fail.
#include <climits>
#include <set>

#include "engine/random.h"
#include "engine/label.h"
#include "engine/scroll_view.h"
#include "engine/skeleton_animation.h"
#include "items/level_bonus.h"
#include "platform/recording_analytics.h"
#include "play/kit.h"

#include "game_fixture.h"

namespace {

// The layer's bitmap-font labels showing `text` at z-order `z`.
eng::Label* labelShowing(const Game& g, const std::string& text, int z) {
    // Only direct children are searched, and the first match in child order wins. Callers must
    // expect null when nothing matches, because labels come and go with the virtual clock.
    for (const auto& c : g.children())
        if (auto* l = dynamic_cast<eng::Label*>(c.get()); l && l->text() == text && c->zOrder() == z) return l;
    return nullptr;
}

// Rows are given from the floor up: bottomUp[0] lands in rows[9], which is row 1. Within a string
// the last character is column 1, so "........31" puts a 1 in column 1 and a 3 in column 2. More
// than ten strings would index past the rows.
std::vector<std::string> rowsWithBottom(std::vector<std::string> bottomUp) {
    auto rows = emptyRows();
    for (size_t i = 0; i < bottomUp.size(); ++i) rows[9 - i] = bottomUp[i];
    return rows;
}

TEST_F(GameTest, FreshLayerStartsAtLevelOne) {
    // A store that never saw the first-run values: "double_on" is absent.
    eng::KeyValueStore fresh(path_ + ".fresh");
    // This layer is made directly rather than through the menu, so it shows the defaults a Game
    // has before any run is started or continued.
    eng::Director::get().setStore(&fresh);
    auto g = Game::create();
    EXPECT_EQ(g->level, 1);
    EXPECT_EQ(g->target, 900);
    EXPECT_EQ(g->previousTarget, 0);
    EXPECT_EQ(g->score, 0);
    EXPECT_TRUE(g->inputAllowed);
    EXPECT_TRUE(g->boardIdle);
    EXPECT_TRUE(g->doubleTap);
    EXPECT_EQ(g->board.count(), 0u);
    // With the key absent the setting came out on. A stored false has to win over that default,
    // and a layer made after the change picks it up.
    fresh.setBool("double_on", false);
    EXPECT_FALSE(Game::create()->doubleTap);
    // The director keeps only a raw pointer, so the fixture's store goes back before `fresh` is
    // destroyed at the end of the scope.
    eng::Director::get().setStore(&store());
}

TEST_F(GameTest, TouchBeganIsGatedByFlagsAndTheRaisedLayer) {
    Game& g = startRun();
    // The handler is called directly, without the event queue, so its return value shows whether
    // the layer accepts the touch.
    auto began = [&](float y) { return g.onTouchBegan(eng::Touch{1, {700, y}, {700, y}, {700, y}}); };
    EXPECT_FALSE(began(5));  // within 10 points of the bottom edge
    EXPECT_TRUE(began(15));
    // The two flags are dropped one at a time, at a height that is otherwise accepted, to show
    // that either of them alone refuses the touch.
    g.boardIdle = false;
    EXPECT_FALSE(began(500));
    g.boardIdle = true;
    g.inputAllowed = false;
    EXPECT_FALSE(began(500));
}

TEST_F(GameTest, HintBubbleGoesAfterFourAndAHalfSeconds) {
    Game& g = startRun();
    ASSERT_NE(g.getChildByTag(205), nullptr);
    // 4.4 s is just short of the limit, and 4.4 + 0.2 = 4.6 s is just past it.
    advance(4.4);
    EXPECT_NE(g.getChildByTag(205), nullptr);
    advance(0.2);
    EXPECT_EQ(g.getChildByTag(205), nullptr);
}

TEST_F(GameTest, NewBoardIsDealtInTagOrderAndSettlesOnItsCells) {
    RecordingAnalytics calls;
    analytics::setClient(&calls);
    Game& g = startRun();
    // The client is a pointer to a local, so it is detached once the run has started. Exactly one
    // call is then expected from the start of a level.
    analytics::setClient(nullptr);
    ASSERT_EQ(calls.calls().size(), 1u);
    EXPECT_EQ(calls.calls()[0]["call"], "startLevel");
    EXPECT_EQ(calls.calls()[0]["level"], "nor_1");
    ASSERT_EQ(g.board.count(), 100u);
    // Tags run from 1001 to 1100 in list order and must agree with each block's own column and
    // row. Blocks are in the list from the start but stay invisible until their row appears.
    for (size_t i = 0; i < 100; ++i) {
        cube* b = g.board.at(i);
        EXPECT_EQ(b->tag(), 1001 + static_cast<int>(i));
        EXPECT_EQ(b->tag(), board::tagOf(b->getCol(), b->getRow()));
        EXPECT_NE(b->getNum(), 4) << "level 1 deals no white";
        EXPECT_EQ(b->opacity(), 0);
    }
    advance(0.06);  // rows appear from the bottom, 0.035 s apart
    // 0.06 s lies between one interval of 0.035 s and two, 0.07 s, so row 1 is visible and row 2
    // is not.
    EXPECT_EQ(at(4, 1)->opacity(), 255);
    EXPECT_EQ(at(4, 2)->opacity(), 0);
    advance(2.0);
    for (const auto& b : g.board) {
        EXPECT_NEAR(b->position().x, board::cellX(b->getCol()), 0.01);
        EXPECT_NEAR(b->position().y, board::cellY(b->getRow()), 0.01);
        EXPECT_EQ(b->opacity(), 255);
    }
}

TEST_F(GameTest, PairClearsFallsAndADeadBoardPromptsOnce) {
    store().setBool("double_on", false);
    Game& g = resumeBoard(rowsWithBottom({"........31", ".........1", ".........2"}));
    ASSERT_EQ(g.board.count(), 4u);
    // The 2 above the pair is followed by pointer, since its tag changes when it falls and moves
    // sideways. It is not part of the cleared group, so the pointer stays usable.
    cube* top = at(1, 3);
    ASSERT_NE(top, nullptr);
    const float before = top->position().y;
    tap(1, 1);
    EXPECT_EQ(g.board.count(), 2u);  // the group leaves the board list at once
    advance(0.05);
    EXPECT_EQ(g.score, 20);
    // The two blocks pay 5 and 15, together 20. The group total is found at z-order 4 and a single
    // block's points at z-order 2, which keeps the two kinds of label apart.
    auto* total = labelShowing(g, "20", 4);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->fontName(), "text/MyFont.fnt");
    EXPECT_EQ(total->color(), (eng::Color3{197, 255, 128}));
    EXPECT_NEAR(total->position().x, 1459 - 227, 0.5) << "the anchor moves in from column 1";
    auto* dot = labelShowing(g, "15", 2);
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->color(), (eng::Color3{181, 231, 133}));
    EXPECT_TRUE(g.boardIdle);
    EXPECT_EQ(g.group.count(), 0u);
    // Columns 3..10 were empty: both blocks gather at the left edge.
    EXPECT_EQ(top->getRow(), 1);
    // Column 2 moves to column 10 and column 1 to column 9, so the order of the columns is kept
    // while the empty ones close. Rows and columns change at once; the nodes slide there later.
    EXPECT_EQ(top->getCol(), 9);
    EXPECT_EQ(at(10, 1)->getNum(), 3);
    expectSettled();
    advance(1.0);
    // Rows are 135 points apart, so falling from row 3 to row 1 is 2 * 135 = 270.
    EXPECT_NEAR(top->position().y, before - 270, 0.01);  // fell two rows
    EXPECT_NEAR(top->position().x, board::cellX(9), 0.5);

    // Two blocks of different colours: no move, target open.
    EXPECT_FALSE(g.inputAllowed);
    ASSERT_NE(g.getChildByTag(202), nullptr);
    g.isGameEnd();  // the latch: a second test does nothing more
    int prompts = 0;
    // Counting the children, instead of looking one up by tag, is what would reveal a second
    // prompt with the same tag.
    for (const auto& c : g.children()) prompts += c->tag() == 202;
    EXPECT_EQ(prompts, 1);
    tap(9, 1);  // refused while the prompt is up
    EXPECT_EQ(g.board.count(), 2u);
}

TEST_F(GameTest, TapOnALoneBlockShakesItAndRunsTheDeadBoardTest) {
    store().setBool("double_on", false);
    // The colours 0, 1, 0 in columns 3 to 1 have no equal neighbours, so the board is dead from
    // the start and the tap cannot clear anything.
    Game& g = resumeBoard(rowsWithBottom({".......010"}), 800, 900);
    tap(1, 1);
    cube* lone = at(1, 1);
    ASSERT_NE(lone, nullptr);
    EXPECT_FALSE(g.boardIdle);
    EXPECT_EQ(g.score, 800);
    EXPECT_NE(g.getChildByTag(202), nullptr) << "the no-moves prompt follows at once";
    // The shake keeps boardIdle false while it runs. Once it is over, the block must be back at
    // its resting rotation of 0 and scale of 2.
    advance(0.32);
    EXPECT_TRUE(g.boardIdle);
    EXPECT_NEAR(lone->rotation(), 0, 1e-3);
    EXPECT_FLOAT_EQ(lone->scale(), 2.0f);

    // Ending from the prompt: 3 blocks left pay 1820, so 800 becomes 2620 and passes.
    g.exitend(nullptr, eng::TouchPhase::Began);
    EXPECT_EQ(g.getChildByTag(202), nullptr);
    EXPECT_EQ(g.score, 2620);
    EXPECT_EQ(g.board.count(), 0u);
    // The bonus is paid and the board list emptied at once, but the level number and the target
    // change only later, so the clock has to run before they are read.
    advance(2.5);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.target, 2500);
}

TEST_F(GameTest, RefillFillsTheTopCellsAndFallsFourRows) {
    Game& g = resumeBoard(rowsWithBottom({"........11", "........22"}));
    // The ten arguments are the numbers of new blocks for columns 1 to 10. Eight in column 1 take
    // rows 3 to 10, and three in column 10 take rows 8 to 10, which leaves gaps below them.
    g.addCube(8, 0, 0, 0, 0, 0, 0, 0, 0, 3);
    ASSERT_EQ(g.board.count(), 4u + 11u);
    for (int r = 3; r <= 10; ++r) ASSERT_NE(at(1, r), nullptr) << r;
    for (int r = 8; r <= 10; ++r) ASSERT_NE(at(10, r), nullptr) << r;
    EXPECT_EQ(at(10, 7), nullptr);
    cube* fresh = at(10, 8);
    EXPECT_TRUE(fresh->getAutoAdd());
    const float y0 = fresh->position().y;
    cube* resting = at(1, 1);
    const eng::Vec2 p0 = resting->position();
    g.resetPosition();
    // resetPosition clears the auto-add mark and starts the fall. The starting height has to be
    // read before it, while the block is still above its cell.
    EXPECT_FALSE(fresh->getAutoAdd());
    advance(1.5);
    // Made four rows up plus the random offset of every new block, it falls
    // the four rows and the offset: onto its cell.
    EXPECT_GE(y0 - board::cellY(8), 4 * 135);
    EXPECT_LE(y0 - board::cellY(8), 4 * 135 + 15);
    EXPECT_NEAR(fresh->position().y, board::cellY(8), 0.01);
    EXPECT_EQ(resting->position(), p0) << "a block on its cell does not move";
    expectSettled();
}

TEST_F(GameTest, DoubleTapHighlightsReleasesAndConfirms) {
    store().setBool("double_on", true);
    Game& g = resumeBoard(rowsWithBottom({".......321", "........21", ".........1"}));
    ASSERT_TRUE(g.doubleTap);
    // The first tap only dims the three 1s to opacity 100 and waits for confirmation. All six
    // blocks stay on the board and nothing is scored.
    tap(1, 1);
    EXPECT_EQ(g.board.count(), 6u);
    EXPECT_EQ(g.confirmPending, 1);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(at(1, r)->opacity(), 100);
    tap(2, 1);  // another group: the first is released
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(at(1, r)->opacity(), 255);
    EXPECT_EQ(at(2, 1)->opacity(), 100);
    EXPECT_EQ(at(2, 2)->opacity(), 100);
    tap(2, 2);  // a block inside the highlighted group confirms it
    // The confirming tap need not hit the block that was tapped first. It removes the two 2s,
    // leaving 6 - 2 = 4 blocks and paying 5 * 2 * 2 = 20.
    EXPECT_EQ(g.board.count(), 4u);
    advance(0.05);
    EXPECT_EQ(g.score, 20);
}

TEST_F(GameTest, DeadBoardTestAfterAClearReleasesAHighlightItEmpties) {
    store().setBool("double_on", true);
    // The 2s stand in columns 10 and 9, the 1s in columns 8 and 7. The 2s already touch the left
    // edge, so they keep their cells when the 1s go.
    Game& g = resumeBoard(rowsWithBottom({"2211......"}));
    tap(8, 1);
    tap(8, 1);  // the pair of 1s is cleared
    advance(0.05);
    ASSERT_EQ(g.board.count(), 2u);
    tap(10, 1);  // highlighted before the clear's dead-board test has run
    EXPECT_EQ(at(10, 1)->opacity(), 100);
    // The remaining 2s are still a legal move, yet the delayed test empties the group list. It
    // must undo the dimming as well, or the blocks would look selected with no group behind them.
    advance(1.0);
    EXPECT_EQ(g.group.count(), 0u);
    EXPECT_EQ(at(10, 1)->opacity(), 255) << "no block stays dimmed outside the group list";
    EXPECT_EQ(at(9, 1)->opacity(), 255);
}

TEST_F(GameTest, ADamagedSaveCannotOverflowTheScoreOrTheLevel) {
    store().setBool("double_on", false);
    Game& g = resumeBoard(rowsWithBottom({"........11"}), INT_MAX, 900, INT_MAX);
    // Both stored values are INT_MAX and are cut on loading to a thousand million and a million,
    // which leaves room for the additions that follow.
    EXPECT_EQ(g.score, 1'000'000'000);
    EXPECT_EQ(g.level, 1'000'000);
    tap(1, 1);  // the last pair: the board empties and the level is passed
    advance(4.0);
    // The pair pays 20 and an empty board 2000. The sum, 1'000'002'020, still fits in a 32-bit
    // int.
    EXPECT_EQ(g.score, 1'000'000'000 + 20 + 2000);
    EXPECT_EQ(g.level, 1'000'001);
}

TEST_F(GameTest, GroupOfFiveVanishesBlockByBlockAndLeavesNoNodeBehind) {
    store().setBool("double_on", false);
    // Column 1 holds five 0s and column 2 a pair of 2s. The pair survives the tap, so a move
    // remains after the clear.
    Game& g = resumeBoard(rowsWithBottom({"......1.20", "........20", ".........0", ".........0", ".........0"}));
    advance(5.0);  // banner and hint bubble gone
    const int base = transientCount();
    tap(1, 1);
    advance(0.05);
    // Points are added as each block vanishes: 5, 15, 25, 35 and 45, which make 125. After 0.05 s
    // only the first 5 have been counted.
    EXPECT_EQ(g.score, 5);  // only the first block has gone
    advance(0.5);
    EXPECT_EQ(g.score, 125);
    auto* total = labelShowing(g, "125", 4);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->fontName(), "text/m_numbers.fnt");
    EXPECT_GT(transientCount(), base);  // dots, totals, particles, explosion
    advance(5.0);
    // The count must return to exactly the value taken before the tap; an effect that fails to
    // remove its node would leave it higher.
    EXPECT_EQ(transientCount(), base);
    EXPECT_EQ(kit::getText(kit::find(g.getChildByTag(201), "Panel_1/num_score")), "125");
    expectSettled();
}

TEST_F(GameTest, DeadBoardWithTargetReachedPassesIntoLevelTwo) {
    store().setBool("double_on", false);
    Game& g = resumeBoard(rowsWithBottom({"........21", ".........1"}), 950, 900);
    RecordingAnalytics calls;
    // The recorder is attached after the run has resumed, so it holds only what the clear and the
    // level change report.
    analytics::setClient(&calls);
    tap(1, 1);
    advance(0.1);
    EXPECT_TRUE(g.targetReached);
    EXPECT_EQ(g.score, 970);
    advance(0.5);
    EXPECT_EQ(g.getChildByTag(202), nullptr) << "no prompt once the target is met";
    // The single 2 left over pays 1980 on top of 950 + 20 = 970.
    EXPECT_EQ(g.score, 970 + 1980);
    ASSERT_NE(g.getChildByTag(204), nullptr);
    advance(2.5);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.target, 2500);
    EXPECT_EQ(g.previousTarget, 900);
    // One block left offers the card bonus two seconds after the pass;
    // closing it starts level 2.
    EXPECT_EQ(g.getChildByName("levelBonusLayer"), nullptr);
    EXPECT_EQ(g.board.count(), 0u);
    advance(2.0);
    auto* bonus = g.getChildByName<levelBonus>("levelBonusLayer");
    ASSERT_NE(bonus, nullptr);
    // The bonus layer is closed directly with a release. That step deals the new board and clears
    // targetReached, so the state is checked without advancing the clock.
    bonus->exit_levelBonus(nullptr, eng::TouchPhase::Ended);
    EXPECT_EQ(g.getChildByName("levelBonusLayer"), nullptr);
    EXPECT_FALSE(g.targetReached);
    EXPECT_TRUE(g.inputAllowed);
    ASSERT_EQ(g.board.count(), 100u);
    std::set<int> colours;
    for (const auto& b : g.board) colours.insert(b->getNum());
    EXPECT_EQ(colours.size(), 5u) << "from level 2 on the board has five colours";
    analytics::setClient(nullptr);
    ASSERT_EQ(calls.calls().size(), 3u);
    EXPECT_EQ(calls.calls()[0], (nlohmann::json{{"call", "finishLevel"}, {"level", "nor_1"}}));
    EXPECT_EQ(calls.calls()[1], (nlohmann::json{{"call", "event"}, {"id", "levelBonus_show"}}));
    EXPECT_EQ(calls.calls()[2], (nlohmann::json{{"call", "startLevel"}, {"level", "nor_2"}}));
    EXPECT_EQ(g.getChildByTag(204), nullptr);
}

TEST_F(GameTest, FailedLevelShowsTheFailureScreenAndStoresTheHighScore) {
    store().setBool("double_on", false);
    store().setInt("high_score", 100);
    // The 2s in columns 1 and 2 are the only pair. Without them eight alternating blocks remain,
    // and 20 + 720 = 740 stays below the target of 900.
    Game& g = resumeBoard(rowsWithBottom({"0101010122"}));
    tap(1, 1);
    advance(1.0);
    ASSERT_NE(g.getChildByTag(202), nullptr);
    g.exitend(nullptr, eng::TouchPhase::Began);
    EXPECT_EQ(g.score, 20 + 720);  // eight blocks left
    auto* panel = g.getChildByTag(204);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(kit::getText(kit::find(panel, "Panel_1/num_bonus")), "720");
    EXPECT_EQ(kit::getText(kit::find(panel, "Panel_1/num_cube")), "8");
    // The value is read from the flushed data, so the new record has to be written out when the
    // level ends, before the failure screen appears.
    EXPECT_EQ(std::get<int64_t>(store().flushedValues().at("high_score")), 740);
    advance(3.0);
    ASSERT_NE(g.getChildByTag(203), nullptr);
    bool praised = false;  // eight or fewer blocks left earn the commendation
    for (const auto& c : g.children())
        if (auto* s = dynamic_cast<eng::SkeletonAnimation*>(c.get())) praised |= s->currentAnimation(1) == "shuaidaile";
    EXPECT_TRUE(praised);
    EXPECT_NE(g.getChildByName("lose_light"), nullptr);
    EXPECT_EQ(g.level, 1);
    // The offered gift is 0.3 of the distance between the targets: 0.3 * (900 - 0) = 270. The
    // first revive costs 5.
    EXPECT_EQ(kit::getText(kit::find(g.getChildByTag(203), "Panel_1/text_revive_bonus")), "继续游戏概率获得270分奖励");
    EXPECT_EQ(kit::getText(kit::find(g.getChildByTag(203), "Panel_1/num_cost_gold")), "X5");

    RecordingAnalytics calls;
    analytics::setClient(&calls);
    g.exitfail(nullptr, eng::TouchPhase::Began);  // only the release leaves
    EXPECT_NE(root_->getChildByName("gamelayer"), nullptr);
    g.exitfail(nullptr, eng::TouchPhase::Ended);
    analytics::setClient(nullptr);
    ASSERT_EQ(calls.calls().size(), 2u);
    EXPECT_EQ(calls.calls()[0]["call"], "event");
    EXPECT_EQ(calls.calls()[1]["level"], "nor_1");
    EXPECT_EQ(root_->getChildByName("gamelayer"), nullptr);
    EXPECT_NE(root_->scrollArea()->getChildByTag(start::kMenuPanelTag), nullptr);
}

TEST_F(GameTest, ItemHintOnAPoorBoardOnlyOncePerRun) {
    struct Case { int rows; int score; bool hint; };
    // Each case without a hint differs from the first in one value: 701 of 1000 points instead of
    // 500, or four rows instead of three.
    for (const auto& c : {Case{3, 500, true}, Case{3, 701, false}, Case{4, 500, false}}) {
        SCOPED_TRACE(c.score);
        std::vector<std::string> bottomUp;
        // Alternating rows form a checkerboard with no equal neighbours, so isGameEnd meets a dead
        // board.
        for (int r = 0; r < c.rows; ++r) bottomUp.push_back(r % 2 ? "1010101010" : "0101010101");
        Game& g = resumeBoard(rowsWithBottom(bottomUp), c.score, 1000);
        g.isGameEnd();
        EXPECT_EQ(g.guideShown, c.hint);
        EXPECT_EQ(g.getChildByName("guideLayer") != nullptr, c.hint);
        // The first hint is taken down so that one found after the next call could only be new.
        g.removeGuide();
        g.isGameEnd();
        EXPECT_EQ(g.getChildByName("guideLayer"), nullptr) << "once per run";
        // Each case leaves its run, because the next one looks for a new "gamelayer" under the
        // same root.
        g.back(false);
    }
}

TEST_F(GameTest, LeavingSavesAndContinuingRestoresTheRun) {
    store().setBool("double_on", false);
    store().setInt("rune_2", 1);
    store().setInt("revive_time", 2);
    store().setInt("shop_item3_item", 4);
    store().setInt("last_target", 2500);
    Game& g = resumeBoard(rowsWithBottom({"3.21101230", "1.21201012", "0..0321..."}), 1234, 4500, 3);
    tap(6, 1);
    advance(2.0);
    const int score = g.score;
    // The tap takes the 1s at (6, 1), (7, 1) and (7, 2), worth 5 * 3 * 3 = 45.
    EXPECT_EQ(score, 1234 + 45);
    std::vector<std::pair<int, int>> cells;
    // Colour times ten plus look is the form the saved cells use. The later comparison is of
    // vectors, so the order of the board list must survive too.
    for (const auto& b : g.board) cells.push_back({b->tag(), b->getNum() * 10 + b->getRd()});
    g.settings(nullptr, eng::TouchPhase::Ended);
    EXPECT_EQ(root_->getChildByName("gamelayer"), nullptr);
    EXPECT_EQ(store().getInt("high_score", 0), score);

    // startRun moves game_ to the new layer and drops the fixture's reference to the old one, so
    // `g` must not be used from here on.
    Game& again = startRun(true);
    EXPECT_EQ(again.score, score);
    EXPECT_EQ(again.level, 3);
    EXPECT_EQ(again.target, 4500);
    EXPECT_EQ(again.revivesUsed, 2);
    EXPECT_EQ(again.itemUses[2], 4);
    EXPECT_EQ(again.patterns[2], 1);
    EXPECT_NE(again.getChildByTag(403), nullptr) << "the lit pattern is back";
    std::vector<std::pair<int, int>> restored;
    for (const auto& b : again.board) restored.push_back({b->tag(), b->getNum() * 10 + b->getRd()});
    EXPECT_EQ(restored, cells);
    // The fallback is true, so this passes only if false was actually stored, not if the key is
    // absent.
    EXPECT_FALSE(store().getBool("issave", true));
}

TEST_F(GameTest, RandomTapsKeepTheBoardConsistent) {
    store().setBool("double_on", false);
    Game& g = startRun();
    // The taps have a fixed seed, as does the director in SetUp, so a failing sequence can be
    // repeated.
    eng::Random taps(99);
    advance(5.0);
    // The hint bubble counts as transient, so the base is taken only after it has gone.
    const int base = transientCount();
    for (int i = 0; i < 400 && root_->getChildByName("gamelayer"); ++i) {
        // A dead board would refuse further taps, so the prompt is answered by ending the level.
        // The loop stops at the failure screen or when the layer has left the root.
        if (g.getChildByTag(202)) g.exitend(nullptr, eng::TouchPhase::Began);
        if (g.getChildByTag(203)) break;
        tap(taps.intInRange(1, 10), taps.intInRange(1, 10));
        advance(0.3);
        // Tags are compared only while the board is idle; in the middle of a clear they need not
        // agree yet.
        if (g.boardIdle) expectSettled();
    }
    EXPECT_GT(g.score, 0) << "the taps cleared groups";
    advance(10.0);
    EXPECT_EQ(transientCount(), base);
}

}  // namespace
