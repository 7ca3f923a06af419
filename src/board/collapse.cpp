// The settling of the board after a clear and the test for a board without moves.
#include <algorithm>
#include <string>

#include "board/cells.h"
#include "board/cube.h"
#include "board/group_rules.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "persist/stored_keys.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

void Game::updateCube() { board::lowerRowsAbove(board, group); }

// resetPosition takes a block's fall as its tag's row minus its row field. Tags brought level with
// the fields before that would leave nothing to fall.
void Game::updateCubeTag() { board::renumberTags(board); }

void Game::isEmptyCol() {
    // The wait before isGameEnd, at least half a second. It counts the start delays, not the 0.4 s
    // slide: row 10 starts after at most 0.2 + 0.18 + 0.025 = 0.405 s.
    double w = 0.5;
    auto& rnd = kit::effectRandom();
    board::closeEmptyColumns(board, [&](cube& b) {
        const double d = 0.2 + 0.02 * (b.getRow() - 1) + 0.005 * rnd.intInRange(0, 5);
        // The moves are relative, so they add to a fall still under way. The 30 out and back
        // cancel, leaving a shift of exactly one cell width.
        b.runAction(act::sequence({
            act::delay(d),
            act::easeIn(act::moveBy(0.2, {-153.6f, 0}), 2),
            act::easeOut(act::moveBy(0.1, {30, 0}), 2),
            act::easeIn(act::moveBy(0.1, {-30, 0}), 2),
        }));
        w = std::max(w, d);
    });
    runAction(act::sequence({act::delay(w), act::call([this] { isGameEnd(); })}));
}

void Game::isGameEnd() {
    // With a target of 1000, a score of 650 and 33 blocks left, the guide appears; at 34 blocks it
    // does not.
    if (board.count() <= 33 && !targetReached && score <= 0.7 * target && !challengeRun && !guideShown)
        guide(kit::effectRandom().intInRange(1, 3), {0, 0});

    // The search reuses the group list and leaves it empty: a highlight still
    // waiting for its confirming tap goes with it, so it is released here
    // rather than left dimmed.
    for (const auto& b : group) b->setOpacity(255);
    const int m = board::largestLocalGroup(board, group);

    // Clearing inputAllowed also acts as a latch: a later check finds it false and cannot open a
    // second prompt or end the level twice. Only a result of 1 with the target missed offers the
    // prompt; 0 goes straight to levelEnd.
    if (m == 1 && inputAllowed && !targetReached) {
        inputAllowed = false;
        showNoMovesPrompt();
    } else if (m == 1 && targetReached && inputAllowed) {
        inputAllowed = false;
        levelEnd();
    } else if (m == 0 && inputAllowed) {
        inputAllowed = false;
        levelEnd();
    }
    if (m <= 1 && tripleScore) removeBonus();
}

void Game::showNoMovesPrompt() {
    auto prompt = kit::loadLayout("levelend.csb");
    prompt->setPosition(0, kit::fullScreenY());
    addChild(prompt, 4, kNoMovesPromptTag);
    kit::onTouch(kit::find(prompt.get(), "btn_exitlevel"),
                 [this](eng::Node* s, eng::TouchPhase k) { exitend(s, k); });
    kit::onTouch(kit::find(prompt.get(), "Panel_1/btn_item_1"), [this](eng::Node* s, eng::TouchPhase k) { item_1(s, k); });
    kit::onTouch(kit::find(prompt.get(), "Panel_1/btn_item_2"), [this](eng::Node* s, eng::TouchPhase k) { item_2(s, k); });
    kit::onTouch(kit::find(prompt.get(), "Panel_1/btn_item_3"), [this](eng::Node* s, eng::TouchPhase k) { item_3(s, k); });
    kit::playTimeline(prompt.get(), "show");
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        // Labels count from 1 and the stock keys from 0, so num_item_1 shows kItemStock[0].
        kit::setText(kit::find(prompt.get(), "Panel_1/num_item_" + n), std::to_string(kit::readInt(keys::kItemStock[i - 1], 0)));
    }
    kit::playEffect("sound/ui_close.mp3");
}
