#pragma once
// The root node of the game, one per process: the menu backdrop with its
// scroll area, the mascot and the bonus light, the eight shared skeleton
// descriptions every screen makes its animations from, and the start menu.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

namespace eng {
class ScrollView;
class SkeletonData;
class SkeletonAnimation;
}  // namespace eng

// Parsed once at start-up and kept for the life of the process; animations
// made from them never own them.
class Game;

struct SharedSkeletons {
    eng::RefPtr<eng::SkeletonData> bg_light, boom, frog, item, select_light, star, text, pass;
};

class start : public eng::Scene {
public:
    // Fixed tags and names under `start` that other screens find.
    static constexpr int kBackdropTag = 299;
    static constexpr int kMenuPanelTag = 300;
    static constexpr int kHeadBarTag = 301;
    static constexpr int kGoldLabelTag = 207;
    static constexpr int kMascotTag = 418;

    // A plain scene whose only child is a new `start`, which becomes the
    // singleton. A front end that restarts the game calls it again and the
    // new root replaces the old one.
    static eng::RefPtr<eng::Scene> createScene();
    // The singleton; null before the first createScene.
    static start* getInstance();
    // Drops the singleton; a front end tearing the game down calls it while
    // the engine is still there.
    static void releaseInstance();
    static eng::RefPtr<start> create();
    ~start() override;

    bool init();
    // Menu panel, head bar, key listener and menu music.
    void createStartMenu();
    // Continue is live only while a level is saved ("issave"); otherwise the
    // button is dimmed and takes no touch. Read again after a save, which
    // the leave button writes once the menu is back.
    void updateContinueButton();

    // Button handlers (sender, touch phase).
    void startgame(eng::Node* sender, eng::TouchPhase kind);
    void goon(eng::Node* sender, eng::TouchPhase kind);
    void startchallenge(eng::Node* sender, eng::TouchPhase kind);
    void settings(eng::Node* sender, eng::TouchPhase kind);
    // Any key release asks the host to exit, once what leaving would keep is
    // on disk (the level in play saved, the store flushed).
    void keyBackClicked(eng::KeyCode code);
    // The play screen ("gamelayer"), null while none is up.
    Game* runningGame() const;

    const SharedSkeletons& skeletons() const { return skeletons_; }

    // The process-long nodes: backdrop (tag 299), its scroll area
    // ("ScrollView"), the mascot (tag 418 in the scroll area) and the bonus
    // light ("bonus_light" in the scroll area).
    eng::Node* backdrop() const;
    eng::ScrollView* scrollArea() const;
    eng::SkeletonAnimation* mascot() const;
    eng::SkeletonAnimation* bonusLight() const;
    // The mascot's track 0 plays the first (name, loop) at once, then the
    // rest in turn.
    void playMascot(std::initializer_list<std::pair<const char*, bool>> anims);

    // Copies of the stored values, read when the menu is built.
    int highScore = 0;
    int gold = 0;

protected:
    start();

private:
    void preloadSkeletons();
    void writeFirstRunValues();
    void applySoundSwitches();
    // New game (resume false) and continue (resume true) differ only there.
    void enterRun(bool resume);
    void removeMenu();

    SharedSkeletons skeletons_;
};
