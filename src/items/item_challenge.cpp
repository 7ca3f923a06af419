// What an item's clear does in a challenge run before the board settles:
// the emptied cells are refilled from above and the goal is tested, as
// after a clear.
#include "play/Game.h"

void Game::challengeAfterItem(const std::array<int, board::kColumns>& cleared) {
    refill(cleared);
    isChallengeEnd();
}
