// The pause of a challenge level: its window stops the level timer until
// the player continues. The window covers the board, so no tap reaches it.
#include "challenge/countdown.h"
#include "engine/director.h"
#include "play/Game.h"
#include "play/kit.h"

namespace {

constexpr const char* kPauseName = "pauseLayer";

}  // namespace

void Game::pause(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended || getChildByName(kPauseName)) return;
    auto window = kit::loadLayout("pause.csb");
    window->setPosition(0, kit::fullScreenY());
    addChild(window, 4, kPauseName);
    kit::onTouch(kit::find(window.get(), "Panel_1/btn_continue"),
                 [this](eng::Node* s, eng::TouchPhase k) { continueGame(s, k); });
    if (auto* timer = getChildByName<countdown>(countdown::kChallengeTimerName)) timer->stopTicking();
}

void Game::continueGame(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    if (eng::Node* window = getChildByName(kPauseName)) window->removeFromParent();
    if (auto* timer = getChildByName<countdown>(countdown::kChallengeTimerName)) timer->resumeTicking();
}
