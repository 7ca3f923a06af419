// Leaving a run: the HUD's leave button and the failure screen's exit.
#include "app/start.h"
#include "board/cube.h"
#include "challenge/challenge.h"
#include "engine/scroll_view.h"
#include "engine/director.h"
#include "persist/stored_keys.h"
#include "play/Game.h"
#include "play/kit.h"
#include "play/preload.h"

void Game::settings(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) back(true);
}

void Game::back(bool saveLevel) {
    // The layer goes away below while this call is still running on it.
    eng::RefPtr<Game> keep(this);

    keys::raiseHighScore(kit::store(), settledScore());
    eng::Director::get().events().removeAllGameListeners();

    if (challengeRun) {
        // A challenge run goes back to the select and is never saved.
        if (eng::ScrollView* scroll = scrollArea()) scroll->addChild(challenge::createLayer(), 1);
        playMascot("fengkuang_ruchang", "fengkuang_xunhuan");
    } else {
        playMascot("zhandou_tiaozhuan", "fengmian_huxi");
        start* root = start::getInstance();
        if (root) root->createStartMenu();
        if (saveLevel) save();
        if (root && saveLevel) root->updateContinueButton();
    }

    for (const auto& b : board) b->removeAllChildren();
    board.removeAll();
    group.removeAll();
    if (tripleScore) removeBonus();

    removeAllChildren();
    removeFromParent();
    kit::dropUnusedTextures();
    kit::emptyFrameCache();
    preload::releasePlayScreenSounds();
    preload::menuSounds();
}
