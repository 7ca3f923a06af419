// Saving the level in play when the process may end without the player
// leaving: the Back key asks the host to exit, and a phone's system may kill
// an app in the background at any time.
#include "engine/store.h"
#include "engine/widget.h"
#include "persist/stored_keys.h"
#include "play/Game.h"

bool Game::canSaveLevel() const {
    if (challengeRun) return false;
    // The level end switches the leave button off; a level without it
    // (no HUD) has nothing a player could leave and continue.
    const auto* leave = dynamic_cast<const eng::Widget*>(hudNode("btn_settings"));
    return leave != nullptr && leave->isTouchEnabled();
}

void Game::saveBeforeExit() {
    eng::KeyValueStore& s = keys::store();
    if (!canSaveLevel()) {
        s.flush();
        return;
    }
    keys::raiseHighScore(s, settledScore());
    save();  // flushes
}

void Game::saveForBackground() {
    if (canSaveLevel() && !backgroundSave_.standing) {
        backgroundSave_.standing = true;
        backgroundSave_.wasSaved = keys::store().getBool(keys::kSaved, false);
    }
    saveBeforeExit();
}

void Game::withdrawBackgroundSave() {
    if (!backgroundSave_.standing) return;
    backgroundSave_.standing = false;
    // With "issave" as it was, continue no longer offers this level: one lost
    // later cannot be played again from its saved board.
    eng::KeyValueStore& s = keys::store();
    s.setBool(keys::kSaved, backgroundSave_.wasSaved);
    s.flush();
}
