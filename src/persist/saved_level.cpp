// The saved level of a normal run: written when the player leaves it with the
// HUD's leave button, rebuilt by the continue button.
#include "board/cells.h"
#include "board/cube.h"
#include "board/settle_rules.h"
#include "engine/log.h"
#include "engine/store.h"
#include "items/item_rules.h"
#include "persist/saved_cell.h"
#include "persist/stored_keys.h"
#include "play/Game.h"
#include "play/pattern_rules.h"

namespace {

// A run never comes near these; they leave room for play to add to a damaged
// store's score and level number without overflowing them.
constexpr int kMaxScore = 1'000'000'000;
constexpr int kMaxLevel = 1'000'000;

int readAtMost(const eng::KeyValueStore& s, const char* key, int def, int ceiling) {
    const int v = s.getInt(key, def);
    if (v <= ceiling) return v;
    eng::log::warning(std::string("saved ") + key + " " + std::to_string(v) + " is out of range; " +
                      std::to_string(ceiling) + " is used");
    return ceiling;
}

// Play never makes these negative (nor a level or target below 1); a value
// under its floor is damage and reads as the key's default. A negative target
// would pass the level at its first clear.
int readAtLeast(const eng::KeyValueStore& s, const char* key, int def, int floor) {
    const int v = s.getInt(key, def);
    if (v >= floor) return v;
    eng::log::warning(std::string("saved ") + key + " " + std::to_string(v) + " is out of range; " +
                      std::to_string(def) + " is used");
    return def;
}

int readInRange(const eng::KeyValueStore& s, const char* key, int def, int floor, int ceiling) {
    const int v = readAtLeast(s, key, def, floor);
    return v == def ? v : readAtMost(s, key, def, ceiling);
}

}  // namespace

void Game::setSave(bool resumeSaved) { resume = resumeSaved; }

int Game::settledScore() const { return items::addClamped(score, unscoredPoints_); }

void Game::save() {
    eng::KeyValueStore& s = keys::store();
    // The level is saved as it will be once everything under way has
    // settled: the blocks on the board at the cells they come to rest in
    // (emptied columns closed), and the points and pattern of a clear whose
    // blocks are still fading. Looking children up by tag would also save the blocks of
    // a group still fading out, so leaving in the middle of a clear would
    // bring them back on continue.
    std::optional<saved::Cell> cells[keys::kLastCell + 1];
    board::forEachSettledCell(board, [&](const cube& b, int c, int r) {
        cells[board::tagOf(c, r) - 1000] = saved::Cell{b.getNum(), b.getRd()};
    });
    for (int n = keys::kFirstCell; n <= keys::kLastCell; ++n) s.setInt(keys::cellKey(n), saved::encodeCell(cells[n]));
    s.setInt(keys::kScore, settledScore());
    s.setInt(keys::kLevel, level);
    s.setInt(keys::kTarget, target);
    s.setInt(keys::kLastTarget, previousTarget);
    s.setInt(keys::kReviveTime, revivesUsed);
    for (int i = 0; i < 3; ++i) s.setInt(keys::kItemUses[i], itemUses[i]);
    const auto lit = play::settledPatterns(patterns, unlitPatterns_);
    for (int i = 0; i < 5; ++i) s.setInt(keys::kPatterns[i], lit[i]);
    s.setBool(keys::kSaved, true);
    s.flush();
}

void Game::readSave() {
    const eng::KeyValueStore& s = keys::store();
    score = readInRange(s, keys::kScore, 0, 0, kMaxScore);
    level = readInRange(s, keys::kLevel, 1, 1, kMaxLevel);
    target = readAtLeast(s, keys::kTarget, 900, 1);
    previousTarget = readAtLeast(s, keys::kLastTarget, 0, 0);
    revivesUsed = readAtLeast(s, keys::kReviveTime, 0, 0);
    for (int i = 0; i < 3; ++i) itemUses[i] = readAtLeast(s, keys::kItemUses[i], 0, 0);
    for (int i = 0; i < 5; ++i) patterns[i] = s.getInt(keys::kPatterns[i], 0);
}

void Game::addSave() {
    const eng::KeyValueStore& s = keys::store();
    for (int c = 1; c <= board::kColumns; ++c) {
        for (int r = 1; r <= board::kRows; ++r) {
            const int tag = board::tagOf(c, r);
            const int value = s.getInt(keys::cellKey(tag - 1000), 0);
            if (value == keys::kEmptyCell) continue;
            auto cell = saved::decodeCell(value);
            if (!cell) {
                eng::log::warning("saved cell " + std::to_string(tag) + ": " + std::to_string(value) +
                                  " is no block; the cell stays empty");
                continue;
            }
            const int x = static_cast<int>(board::cellX(c));
            const int y = static_cast<int>(board::cellY(r));
            auto block = cube::create(x, y, tag, level);
            block->changeColor(cell->colour, cell->variant);
            // A new block starts a little above its cell to fall in; a restored
            // board has no entrance, so each block sits on its cell at once.
            block->setPosition(static_cast<float>(x), static_cast<float>(y));
            addChild(block, 2);
            board.append(block.get());
        }
    }
}
