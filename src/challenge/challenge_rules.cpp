// What makes a challenge run differ from a normal level: its set-up with the
// timer, the goal test, the win with its dialog and unlocking, and the way
// back to the select after a win.
#include <string>

#include "app/start.h"
#include "challenge/challenge.h"
#include "challenge/challenge_levels.h"
#include "challenge/countdown.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/scroll_view.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

constexpr const char* kWinLayerName = "winLayer";

}  // namespace

void Game::setChallengeLevel(int n) {
    challengeRun = true;
    challengeLevel = n;
    if (eng::Node* pauseButton = hudNode("btn_pause")) {
        pauseButton->setOpacity(255);
        kit::setTouchEnabled(pauseButton, true);
        kit::onTouch(pauseButton, [this](eng::Node* s, eng::TouchPhase k) { pause(s, k); });
    }
    const challenge_levels::Level& goal = challenge_levels::level(n);
    target = goal.value;

    const eng::Size win = eng::Director::get().winSize();
    auto timer = countdown::create();
    timer->setTime(goal.seconds / 60, goal.seconds % 60, countdown::kChallengeTime);
    addChild(timer, 0, countdown::kChallengeTimerName);
    timer->setPosition(win.width / 2 - 400, win.height - 600);

    auto glow = kit::skeleton("bg_light");
    kit::setAnimation(glow.get(), 0, "fengkuang_beijingguang", true);
    addChild(glow, 0);
    glow->setPosition(win.width / 2, win.height - 170);

    analytics::client().startLevel(analytics::challengeLevelName(n));
}

void Game::isChallengeEnd() {
    // The time ran out first (a clear begun in the last second ends after
    // it): the time-out decides until a revive goes on.
    if (getChildByTag(kFailureScreenTag)) return;
    const bool met = challenge_levels::isPatternLevel(challengeLevel)
                         ? patterns[0] && patterns[1] && patterns[2] && patterns[3] && patterns[4]
                         : score >= target;
    if (!met) return;
    targetReached = true;
    challengeEnd();
}

void Game::challengeEnd() {
    if (!targetReached) {
        lose();  // the time ran out
        return;
    }
    kit::playEffect("sound/voice_win.mp3");
    // The timer keeps the time it showed when the goal was met.
    if (eng::Node* timer = getChildByName(countdown::kChallengeTimerName)) timer->unscheduleAll();

    const eng::Size v = eng::Director::get().visibleSize();
    auto pass = kit::skeleton("pass");
    kit::setAnimation(pass.get(), 1, "guoguan", false);
    pass->setPosition(celebrationPoint());
    addChild(pass, 3);
    runAction(act::sequence({act::delay(2.0), act::call([pass] { pass->removeFromParent(); })}));

    auto victory = kit::skeleton("text");
    kit::setAnimation(victory.get(), 0, "shengli", true);
    victory->setPosition(v.width / 2, v.height / 2);
    addChild(victory, 3, "win_light");

    auto dialog = kit::loadLayout("win.csb");
    dialog->setPosition(0, kit::fullScreenY());
    addChild(dialog, 4, kWinLayerName);
    if (tripleScore) removeBonus();
    kit::playTimeline(dialog.get(), "show");
    for (const char* b : {"btn_nextlevel", "btn_exitwin"})
        kit::onTouch(kit::find(dialog.get(), b), [this](eng::Node* s, eng::TouchPhase k) { exitwin(s, k); });

    // Winning the newest unlocked level unlocks the next; an older one changes nothing.
    if (kit::readInt(keys::kUnlockedLevel, 1) == challengeLevel) {
        kit::writeInt(keys::kUnlockedLevel, challengeLevel + 1);
        kit::flush();
    }
    analytics::client().finishLevel(analytics::challengeLevelName(challengeLevel));
}

// Acts on the touch's first event: the dialog goes at once.
void Game::exitwin(eng::Node*, eng::TouchPhase) {
    eng::RefPtr<Game> keep(this);
    removeAllChildren();
    if (tripleScore) removeBonus();
    eng::Director::get().events().removeAllGameListeners();
    if (eng::ScrollView* scroll = scrollArea()) scroll->addChild(challenge::createLayer(), 1);
    playMascot("fengkuang_ruchang", "fengkuang_xunhuan");
    removeFromParent();
}
