// Going on after a lost level for gold: a normal level starts again on a new
// board with the score kept (and maybe a gift); a challenge level gets ten
// more seconds on the same board.
#include <string>

#include "challenge/countdown.h"
#include "engine/random.h"
#include "items/item_rules.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"
#include "play/scoring.h"

namespace {

constexpr int kGiftChanceAbove = 49;        // a draw of 0..100 above this: 51 in 101

}  // namespace

void Game::revive(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    const int cost = play::revivePrice(revivesUsed);
    if (kit::readInt(keys::kGold, 0) < cost) return;

    revivesUsed = items::countUp(revivesUsed);
    inputAllowed = true;
    removeChildByTag(kFailureScreenTag);
    while (auto* light = getChildByName("lose_light")) light->removeFromParent();
    analytics::client().purchase("revive", 1, cost);

    if (challengeRun) {
        reviveChallenge();
    } else {
        if (kit::gameRandom().intInRange(0, 100) > kGiftChanceAbove) addScore(0, 10, {600, 900}, true);
        // The same level again on a new board, set up the way a pass sets up
        // the next one (the previous target becomes the target). It goes
        // around the pass itself: the level was lost, and reporting it to
        // analytics as finished would count every revive as a pass.
        previousTarget = target;
        target = play::levelTarget(level);
        addTarget(false);
        kit::dropUnusedTextures();
    }

    const int gold = items::addClamped(kit::readInt(keys::kGold, 0), -cost);
    kit::setText(hudNode("num_gold"), std::to_string(gold));
    kit::writeInt(keys::kGold, gold);
    kit::flush();

    playMascot("zhandou_shibai_hou", "zhandou_huxi");
    kit::playMusic("sound/bg_fight_music.mp3", false);
}

void Game::reviveChallenge() {
    if (auto* timer = getChildByName<countdown>("timer")) timer->setTime(0, 10, countdown::kChallengeTime);
}
