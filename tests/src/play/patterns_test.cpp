// Patterns lit by large clears, the full set's triple-score period and the
// one-time hints that come with them.
#include "engine/layout_loader.h"
#include "engine/scroll_view.h"
#include "challenge/countdown.h"
#include "game_fixture.h"

namespace {

// The first string is row 1 and each later one lies on top of it; at most ten fit.
std::vector<std::string> bottomRows(std::vector<std::string> bottomUp) {
    auto rows = emptyRows();
    for (size_t i = 0; i < bottomUp.size(); ++i) rows[9 - i] = bottomUp[i];
    return rows;
}

// Looking a child up by tag cannot show a duplicate, so the direct children are counted.
int childrenTagged(const eng::Node& n, int tag) {
    int count = 0;
    for (const auto& c : n.children()) count += c->tag() == tag;
    return count;
}

class PatternTest : public GameTest {
protected:
    // The setting is stored after the base has created the store and before any run starts, so one
    // tap clears a group in these tests.
    void SetUp() override {
        GameTest::SetUp();
        store().setBool("double_on", false);
    }
    // The timer hangs in the root's scroll area, not in the Game layer. It is looked up anew each
    // time because it goes away with the period; null means no period is running.
    countdown* periodTimer() { return dynamic_cast<countdown*>(root_->scrollArea()->getChildByName("count_bonus")); }
};

TEST_F(PatternTest, EightOfAColourLightItsPatternSevenDoNot) {
    struct Case { const char* bottom; int lit; };
    // The second row has only seven 1s. The third has eight, but clearing them empties the board,
    // and then no pattern is lit.
    for (auto c : {Case{"0011111111", 1}, Case{"00.1111111", 0}, Case{"..11111111", 0}}) {
        SCOPED_TRACE(c.bottom);
        Game& g = resumeBoard(bottomRows({c.bottom}), 0, 5000);
        tap(1, 1);
        advance(0.6);
        EXPECT_EQ(g.patterns[1], c.lit);
        // Patterns carry the tag 401 plus the colour, so colour 1 is found under 402.
        EXPECT_EQ(g.getChildByTag(402) != nullptr, c.lit == 1);
        g.back(false);
    }
}

TEST_F(PatternTest, ALitColourCollectsNothingMore) {
    // The stored value makes the resumed run begin with pattern 1 already lit.
    store().setInt("rune_1", 1);
    Game& g = resumeBoard(bottomRows({"0011111111"}), 0, 5000);
    ASSERT_EQ(childrenTagged(g, 402), 1);
    tap(1, 1);
    advance(0.6);
    EXPECT_EQ(g.patterns[1], 1);
    EXPECT_EQ(childrenTagged(g, 402), 1) << "no second pattern flies";
}

TEST_F(PatternTest, FirstLandingShowsThePatternHintOncePerInstallation) {
    // A target low enough that the item hint for a poor board stays away.
    Game& g = resumeBoard(bottomRows({"0011111111"}), 0, 400);
    tap(1, 1);
    advance(2.0);
    EXPECT_EQ(g.getChildByName("guideLayer"), nullptr) << "not before the pattern lands";
    // The pattern lands between 2.0 and 2.6 s after the tap, and the hint waits for that.
    advance(0.6);
    ASSERT_NE(g.getChildByName("guideLayer"), nullptr);
    EXPECT_NE(g.getChildByName("blackLayer"), nullptr);
    EXPECT_TRUE(std::get<bool>(store().flushedValues().at("is_patterns_guided")));
    advance(4.0);
    EXPECT_EQ(g.getChildByName("guideLayer"), nullptr);
    EXPECT_EQ(g.getChildByName("blackLayer"), nullptr);
    g.back(false);

    // Another colour is used so that a pattern does land in the second run; only the stored flag
    // keeps the hint away.
    Game& again = resumeBoard(bottomRows({"0022222222"}), 0, 400);
    tap(1, 1);
    advance(2.6);
    EXPECT_EQ(again.patterns[2], 1);
    EXPECT_EQ(again.getChildByName("guideLayer"), nullptr);
}

// Whites in rows 1 and 3 (two groups of eight), pairs at the left edge.
std::vector<std::string> twoWhiteGroups() { return bottomRows({"2244444444", "3301010101", "..44444444"}); }

TEST_F(PatternTest, FullSetStartsTheTriplePeriodAndAnotherAddsTenSeconds) {
    // With both hints marked as seen, no overlay delays the period.
    store().setBool("is_patterns_guided", true);
    store().setBool("is_tribble_guided", true);
    // Patterns 0 to 3 are lit beforehand, so the first eight whites, colour 4, complete the set.
    for (int i = 0; i < 4; ++i) store().setInt("rune_" + std::to_string(i), 1);
    Game& g = resumeBoard(twoWhiteGroups(), 0, 5000);
    tap(1, 1);
    advance(2.6);
    ASSERT_TRUE(g.tripleScore);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.patterns[i], 0);
        EXPECT_EQ(g.getChildByTag(401 + i), nullptr);
    }
    ASSERT_NE(periodTimer(), nullptr);
    EXPECT_NE(g.getChildByName("colorBar"), nullptr);
    EXPECT_EQ(g.score, 320);

    // The first four patterns are set directly, without nodes; the second group of whites then
    // completes the set again.
    for (int i = 0; i < 4; ++i) g.patterns[i] = 1;
    tap(1, 2);  // the second whites, fallen to row 2
    advance(0.5);
    EXPECT_EQ(g.score, 320 + 3 * 320) << "every value tripled during the period";
    // The remaining seconds are read before the second white pattern lands, so the ten it adds
    // outweigh the two that pass.
    const int before = periodTimer()->getsec();
    advance(2.0);
    EXPECT_GT(periodTimer()->getsec(), before) << "ten seconds more, while it kept counting down";
    EXPECT_TRUE(g.tripleScore);

    // Without the extra ten seconds the period would have ended 11 s after it began.
    advance(9.0);
    // 0.5 + 2 + 9 = 11.5 s have passed since the period was first seen running, more than the 11 s
    // it lasts alone. Another 11 s make 22.5, past the extended 21.
    EXPECT_TRUE(g.tripleScore);
    advance(11.0);
    EXPECT_FALSE(g.tripleScore);
    EXPECT_EQ(periodTimer(), nullptr);
}

TEST_F(PatternTest, FirstFullSetWaitsForTheHintsOverlay) {
    for (bool tapOverlay : {false, true}) {
        SCOPED_TRACE(tapOverlay);
        store().setBool("is_patterns_guided", true);
        // Showing the hint stores this flag, so it is reset for the second pass.
        store().setBool("is_tribble_guided", false);
        for (int i = 0; i < 4; ++i) store().setInt("rune_" + std::to_string(i), 1);
        Game& g = resumeBoard(twoWhiteGroups(), 0, 5000);
        tap(1, 1);
        advance(2.6);
        ASSERT_NE(g.getChildByName("blackLayer"), nullptr);
        EXPECT_FALSE(g.tripleScore);
        EXPECT_TRUE(store().getBool("is_tribble_guided", false));
        if (tapOverlay) {
            // Touching the overlay removes the hint and starts the period at once. In the other
            // branch the hint runs out by itself and tripleScore stays false.
            tapAt({768, 1400});
            EXPECT_EQ(g.getChildByName("guideLayer"), nullptr);
            EXPECT_TRUE(g.tripleScore);
        } else {
            advance(4.0);
            EXPECT_EQ(g.getChildByName("guideLayer"), nullptr);
            EXPECT_FALSE(g.tripleScore);
        }
        g.back(false);
    }
}

TEST_F(PatternTest, DeadBoardEndsThePeriod) {
    Game& g = resumeBoard(bottomRows({".......012"}), 0, 5000);
    // The period is started directly, so isGameEnd has to stop it with its time still left.
    g.tribble();
    ASSERT_TRUE(g.tripleScore);
    g.isGameEnd();
    EXPECT_FALSE(g.tripleScore);
    EXPECT_EQ(periodTimer(), nullptr);
    EXPECT_NE(g.getChildByTag(202), nullptr);
}

TEST_F(GameTest, GuideLayoutsAndPlaces) {
    Game& g = startRun();
    const float V = eng::Director::get().visibleSize().height;
    // For kinds 6 and 7 the layout sits at the point minus (1017, 1334): 767 gives x = -250, 768
    // gives -249, and 1500 gives y = 166. Kind 2 ignores the point and is measured from the
    // visible height.
    struct Case { int kind; eng::Vec2 point; const char* layout; eng::Vec2 at; int z; };
    for (auto c : {Case{2, {0, 0}, "teach.csb", {180, V - 2800}, 2}, Case{6, {767, 1500}, "guide_right.csb", {-250, 166}, 4},
                   Case{7, {768, 1500}, "guide_left.csb", {-249, 166}, 4}}) {
        SCOPED_TRACE(c.kind);
        g.guide(c.kind, c.point);
        auto* layout = dynamic_cast<eng::LayoutRoot*>(g.getChildByName("guideLayer"));
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->layoutName(), c.layout);
        EXPECT_EQ(layout->position(), c.at);
        EXPECT_EQ(layout->zOrder(), c.z);
        EXPECT_EQ(g.getChildByName("blackLayer") != nullptr, c.kind >= 6);
        if (c.kind >= 6) {
            EXPECT_FALSE(layout->getChildByName("teach_hand")->isVisible());
        }
        g.removeGuide();
    }
    // The flag outlives the removal of the layout.
    EXPECT_TRUE(g.guideShown);
    g.guide(4, {0, 0});  // not a kind
    EXPECT_EQ(g.getChildByName("guideLayer"), nullptr);
}

}  // namespace
