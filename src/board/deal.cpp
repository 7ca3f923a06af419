// Dealing a board, its entrance, the fall into gaps and the challenge refill.
#include <algorithm>
#include <array>

#include "board/cells.h"
#include "board/cube.h"
#include "board/group_rules.h"
#include "board/motion.h"
#include "engine/action.h"
#include "engine/random.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

int colourLevelFor(const Game& g) {
    if (!g.challengeRun) return g.level;
    return g.challengeLevel <= 3 ? 1 : 2;
}

// Cell coordinates as integers, computed in double precision.
int dealX(int col) { return static_cast<int>(board::cellX(col)); }

}  // namespace

void Game::addMatrix() {
    const int colourLevel = colourLevelFor(*this);
    for (int c = 1; c <= board::kColumns; ++c)
        for (int r = 1; r <= board::kRows; ++r) {
            auto b = cube::create(dealX(c), static_cast<int>(board::cellY(r) + 100), board::tagOf(c, r), colourLevel);
            b->setOpacity(0);
            addChild(b, 2);
            board.append(b.get());
        }
    setHudTouch(true);
    if (!challengeRun) analytics::client().startLevel(analytics::normalLevelName(level));
    showMatrix();
}

void Game::showMatrix() {
    auto& rnd = kit::effectRandom();
    const int s = rnd.intInRange(0, 9);
    for (int r = 1; r <= board::kRows; ++r)
        for (int c = 1; c <= board::kColumns; ++c) {
            cube* b = board::findByTag(board, board::tagOf(c, r));
            if (!b) continue;
            const eng::Vec2 to{static_cast<float>(board::cellX(c)), static_cast<float>(board::cellY(r))};
            const double h = board::entranceHeight(s, c, r);
            const float m = static_cast<float>(board::entranceBounce(r, h));
            const double n = rnd.intInRange(0, 5) / 100.0;
            auto up = [](double t, float dy) { return act::moveBy(t, {0, dy}); };
            // The drop onto the cell is a relative move, like every other step:
            // a tap may clear blocks below while this one is still coming in,
            // and the fall (or column shift) that starts then adds to it. A move
            // to a fixed point would undo that fall and leave a gap.
            const eng::Vec2 drop = to - (b->position() + eng::Vec2{0, static_cast<float>(h)});
            b->runAction(act::sequence({
                act::delay(r * 0.035),
                act::setOpacity(255),
                act::easeOut(up(0.02, static_cast<float>(h)), 10),
                act::easeIn(act::moveBy(0.2, drop), 2),
                act::easeOut(up(n + 0.08, 0.9f * m), 2),
                act::easeIn(up(n + 0.07, -0.9f * m), 2),
                up(n + 0.08, 0.14f * m),
                up(n + 0.07, -0.14f * m),
                up(n + 0.08, 0.01f * m),
                up(n + 0.07, -0.01f * m),
            }));
        }
}

void Game::resetPosition() {
    std::array<int, board::kColumns> height{};
    for (const auto& b : board) {
        const int c = std::clamp(b->getCol(), 1, board::kColumns);
        height[c - 1] = std::max(height[c - 1], b->getRow());
    }
    auto& rnd = kit::effectRandom();
    for (const auto& b : board) {
        int d = board::rowOfTag(b->tag()) - b->getRow();
        const bool refilled = b->getAutoAdd();
        if (refilled) {
            d += 4;
            b->setAutoAdd(false);
        }
        if (d <= 0) continue;
        // A refilled block starts four rows up plus the small random offset
        // every new block gets; it falls onto its cell, not that far off it.
        // Other blocks fall by whole rows, which adds to any move under way.
        const float drop = refilled ? static_cast<float>(board::cellY(b->getRow())) - b->position().y : -135.0f * d;
        const int depth = height[std::clamp(b->getCol(), 1, board::kColumns) - 1] - b->getRow();
        const auto f = board::fallOf(d, depth);
        const float a = static_cast<float>(f.bounce + rnd.intInRange(0, 15));
        const double t = f.stepTime;
        auto by = [](double s, float dy) { return act::moveBy(s, {0, dy}); };
        b->runAction(act::sequence({
            act::delay(0),
            act::callN([](eng::Node* n) { n->setRotation(0); }),
            act::easeIn(by(f.fallTime, drop), 2),
            act::easeOut(by(t, a), 2),
            act::easeIn(by(t, -a), 2),
            act::easeOut(by(t, 0.2f * a), 2),
            act::easeIn(by(t, -0.2f * a), 2),
            by(t, 0.03f * a),
            by(t, -0.03f * a),
        }));
    }
}

void Game::addCube(int c1, int c2, int c3, int c4, int c5, int c6, int c7, int c8, int c9, int c10) {
    const int counts[board::kColumns] = {c1, c2, c3, c4, c5, c6, c7, c8, c9, c10};
    // New blocks come in the colours the board was dealt in: a four-colour
    // challenge level (2 and 3 as well as 1) stays four-coloured as it refills.
    const int colourLevel = colourLevelFor(*this);
    for (int c = 1; c <= board::kColumns; ++c) {
        const int k = std::clamp(counts[c - 1], 0, board::kRows);
        for (int j = 1; j <= k; ++j) {
            const int r = board::kRows - k + j;
            auto b = cube::create(dealX(c), static_cast<int>(board::kCellHeight * (r + 4) - 67.5), board::tagOf(c, r),
                                  colourLevel);
            addChild(b, 2);
            b->setAutoAdd(true);
            board.append(b.get());
        }
    }
}

void Game::refill(const std::array<int, board::kColumns>& k) {
    addCube(k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], k[9]);
}
