#pragma once
// The play screen: one normal run (level after level on one score) or one
// challenge level. Owns the board, the run's state and the HUD; the board
// operations live in src/board/, level play in src/play/, the saved level in
// src/persist/.
#include <array>
#include <string>

#include "board/cells.h"
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"
#include "engine/ref_list.h"

class cube;
class start;
namespace eng {
class ScrollView;
class SkeletonAnimation;
}  // namespace eng

class Game : public eng::Layer {
public:
    // Allocates, runs init() and hands the layer to reference counting.
    static eng::RefPtr<Game> create();
    static eng::RefPtr<Game> createLayer() { return create(); }
    ~Game() override;

    // Tags by which the screens on this layer are found.
    static constexpr int kHudTag = 201;
    static constexpr int kNoMovesPromptTag = 202;
    static constexpr int kFailureScreenTag = 203;
    static constexpr int kLevelEndPanelTag = 204;
    static constexpr int kHintBubbleTag = 205;

    bool init();

    // --- the run's state (plain fields the whole game reads and writes) ----
    eng::RefList<cube> board;  // every block on the board, in creation order
    eng::RefList<cube> group;  // the group being selected or cleared
    int score = 0;
    int level = 0;
    int target = 0;
    int previousTarget = 0;
    int revivesUsed = 0;
    int itemUses[3] = {0, 0, 0};  // hammer, brush, bomb
    bool targetReached = false;
    bool inputAllowed = false;
    bool boardIdle = false;
    bool armed[3] = {false, false, false};  // hammer, brush, bomb
    bool chargedUse = false;
    bool resume = false;
    bool doubleTap = false;
    int confirmPending = 0;
    bool guideShown = false;
    int patterns[5] = {0, 0, 0, 0, 0};
    int challengeLevel = 0;
    bool challengeRun = false;
    bool tripleScore = false;

    // --- board generation and layout (src/board/) -------------------------
    void addMatrix();
    void showMatrix();
    void resetPosition();
    // One count per column 1..10: that many new blocks on top of each column.
    void addCube(int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, int c9, int c10);
    // addCube with the counts of a cleared set, column 1 first.
    void refill(const std::array<int, 10>& perColumn);

    // --- taps and group selection (src/board/) -----------------------------
    // Touch-began gate of the layer's listener.
    bool onTouchBegan(const eng::Touch& touch);
    // The tap handling: the touch-ended callback.
    void onTouchEnded(const eng::Touch& touch);
    // Appends the same-coloured neighbours of the block with `tag` to the group.
    void sameCubeTag(int tag, int colour);

    // --- collapse and dead-board test (src/board/) -------------------------
    void updateCube();
    void updateCubeTag();
    void isEmptyCol();
    void isGameEnd();

    // --- scoring and effects (src/play/) ------------------------------------
    void addDot(eng::Vec2 position, int colour, int groupSize, int k, int side);
    void addScore(int n, int colour, eng::Vec2 position, bool addToScore);
    void addParticale(eng::Vec2 position, int colour, int k, int style, bool loud);
    void boom(eng::Vec2 position, int n, int colour, int centreTag);
    void addCommend();

    // --- level targets and level end (src/play/) ----------------------------
    void addTarget(bool challenge);
    void isLevelup();
    void levelEnd();
    void exitend(eng::Node* sender, eng::TouchPhase kind);
    void success(bool showCardBonus);
    void lose();
    void exitfail(eng::Node* sender, eng::TouchPhase kind);
    void bonusLight(eng::Vec2 position);
    void fireworks(eng::Vec2 position);

    // --- patterns and triple score (src/play/) ------------------------------
    void boom_bonus(int centreTag, eng::Vec2 position, int n, int colour);
    void bonusTime(eng::Vec2 position);
    void tribble();
    void removeBonus();

    // --- in-game exits and the challenge pause (src/play/) -------------------
    void settings(eng::Node* sender, eng::TouchPhase kind);  // the HUD's leave button
    void back(bool save);
    void pause(eng::Node* sender, eng::TouchPhase kind);
    void continueGame(eng::Node* sender, eng::TouchPhase kind);

    // --- challenge rules (src/challenge/) -------------------------------------
    // Makes this fresh layer a run of challenge level n (1..16).
    void setChallengeLevel(int n);
    // The goal test, after every clear and every clearing item.
    void isChallengeEnd();
    // Won (the goal test set the target-reached flag) or timed out.
    void challengeEnd();
    // Both buttons of the win dialog: back to the challenge select.
    void exitwin(eng::Node* sender, eng::TouchPhase kind);

    // --- tutorial guides (src/play/) ------------------------------------------
    void guide(int kind, eng::Vec2 point);
    void removeGuide();
    void exitBlack(eng::Node* sender, eng::TouchPhase kind);
    void exitBlackTribble(eng::Node* sender, eng::TouchPhase kind);

    // --- items, revive and the card bonus (src/items/) ------------------------
    // The item buttons of the HUD and of the no-moves prompt.
    void item_1(eng::Node* sender, eng::TouchPhase kind);
    void item_2(eng::Node* sender, eng::TouchPhase kind);
    void item_3(eng::Node* sender, eng::TouchPhase kind);
    // Arm an item: flag, highlight at `at`, dialog.
    void activeItem1(eng::Vec2 at);
    void activeItem2(eng::Vec2 at);
    void activeItem3(eng::Vec2 at);
    // The effects, on the target (the last block of the group list).
    void useItem1(bool charged);
    void useItem2(bool charged, int colour, int tag);
    void useItem3(bool charged, int colour);
    // A tap on block t while an item is armed.
    void itemTap(cube* t);
    // Cancels the armed item 1..3 as its dialog's back button does: no cost,
    // highlight, brush preview and dialog gone.
    void disarmItem(int item);
    // The failure screen's revive button; in a challenge run it buys ten
    // seconds on the same board (reviveChallenge).
    void revive(eng::Node* sender, eng::TouchPhase kind);
    void reviveChallenge();
    // Opens the card bonus after a passed level.
    void levelBonus();
    // The score once every clear under way has scored all its blocks.
    int settledScore() const;

    // --- save and resume (src/persist/) ---------------------------------------
    void setSave(bool resumeSaved);
    void save();
    // A normal level the leave button could save right now (not a challenge,
    // not ended or ending).
    bool canSaveLevel() const;
    // What leaving would keep, before the host may end the process (Back, or
    // the way to the background): the high score raised, the level saved
    // when it can be, and the store flushed either way.
    void saveBeforeExit();
    // The way to the background saves the level in play like leaving (and
    // flushes); the way back withdraws that save ("issave" back to what it
    // was, flushed), so that a level lost later cannot be continued.
    void saveForBackground();
    void withdrawBackgroundSave();
    // Reads the saved level's scalar keys into the run's fields; the level
    // start calls it when resuming, before it shows the level.
    void readSave();
    void addSave();

protected:
    Game();

private:
    // HUD child under "Panel_1" of the HUD layout.
    eng::Node* hudNode(const char* name) const;
    // The root scene's process-long nodes, found through the `start` this
    // layer is on (null while it is on none).
    start* root() const;
    eng::Node* backdrop() const;
    eng::ScrollView* scrollArea() const;
    eng::SkeletonAnimation* mascot() const;
    void playMascot(const char* once, const char* loop);
    // Where the pass and praise animations play: 1709 points up a 2800-point
    // screen placed with 60 % of the spare height below it.
    static eng::Vec2 celebrationPoint();
    void setHudTouch(bool on);
    void showNoMovesPrompt();
    void clearGroup(int colour);
    void shakeLoneBlock(cube* t);
    void restoreLitPatterns();
    void settleHintText();
    void showGoalColour();

    // Items (src/items/).
    void armItem(int item);
    void pickForBrush(cube* t);
    void payItem(int item);
    // A challenge run's refill and goal test after an item has cleared blocks;
    // `cleared` counts the blocks taken from each column 1..10.
    void challengeAfterItem(const std::array<int, board::kColumns>& cleared);
    // Points of clears under way that their blocks have not scored yet, and
    // (bit per colour) the patterns they will light.
    int unscoredPoints_ = 0;
    int unlitPatterns_ = 0;

    // A background save while it stands, and "issave" from before it.
    struct BackgroundSave {
        bool standing = false;
        bool wasSaved = false;
    };
    BackgroundSave backgroundSave_;
    eng::RefPtr<eng::TouchListener> touch_;
    int hintDraw_ = 0;            // the hint bubble's draw 1..10
    std::string hintLayoutText_;  // the bubble's own text, kept for challenge runs
};
