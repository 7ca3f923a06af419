// What a tap on the board does: hit test, selection, group search, and the
// clear of a group or the shake of a lone block.
#include <algorithm>
#include <array>

#include "board/cells.h"
#include "board/cube.h"
#include "board/group_rules.h"
#include "board/motion.h"
#include "engine/action.h"
#include "engine/random.h"
#include "play/Game.h"
#include "play/kit.h"
#include "play/scoring.h"

namespace act = eng::act;

void Game::sameCubeTag(int tag, int colour) { board::appendSameColourNeighbours(board, group, tag, colour); }

void Game::onTouchEnded(const eng::Touch& touch) {
    // Blocks live in the layer's space, which sits 10 points above the screen's.
    const eng::Vec2 p = convertToLocal(touch.location);
    cube* t = nullptr;
    for (const auto& b : board) {
        const eng::Size s = b->contentSize();
        const eng::Vec2 c = b->position();
        if (p.x >= c.x - s.width && p.x <= c.x + s.width && p.y >= c.y - s.height && p.y <= c.y + s.height) {
            t = b.get();
            break;
        }
    }
    if (!t) return;

    const bool itemArmed = armed[0] || armed[1] || armed[2];
    if (doubleTap) {
        if (!itemArmed && group.contains(t)) {
            confirmPending = 0;
        } else {
            for (const auto& g : group) g->setOpacity(255);
            group.removeAll();
            group.append(t);
            confirmPending = 1;
        }
    } else {
        group.append(t);
    }
    if (itemArmed) {
        itemTap(t);
        return;
    }

    const int colour = t->getNum();
    board::growGroup(board, group, colour);
    const size_t n = group.count();

    if (doubleTap && confirmPending == 1 && n > 1) {
        for (const auto& g : group) g->setOpacity(100);
        return;
    }
    if (n > 1) {
        clearGroup(colour);
        return;
    }
    shakeLoneBlock(t);
    isGameEnd();
}

void Game::shakeLoneBlock(cube* t) {
    boardIdle = false;
    t->runAction(act::sequence({
        act::spawn({act::scaleTo(0.05, 1.94f), act::rotateBy(0.05, -15)}),
        act::rotateBy(0.05, 30),
        act::rotateBy(0.05, -30),
        act::rotateBy(0.05, 30),
        act::rotateBy(0.05, -30),
        act::spawn({act::scaleTo(0.05, 2.0f), act::rotateBy(0.05, 15)}),
        act::call([this] { boardIdle = true; }),
    }));
}

void Game::clearGroup(int colour) {
    updateCube();
    for (const auto& g : group) board.remove(g.get());
    boardIdle = false;
    // The pattern step lights a colour for a group of eight or more that
    // leaves blocks on the board; a save before it counts that pattern too.
    const int patternBit = colour >= 0 && colour <= 4 && group.count() > 7 && board.count() > 0 ? 1 << colour : 0;
    unlitPatterns_ |= patternBit;

    const int n = static_cast<int>(group.count());
    const int side = kit::effectRandom().intInRange(0, 1);
    std::array<int, board::kColumns> cleared{};  // per column: what a challenge refill puts back
    const play::ScoreRules rules{challengeRun ? challengeLevel : 0, tripleScore};
    double last = 0;
    int k = 0;
    for (const auto& b : group) {
        ++k;
        ++cleared[std::clamp(board::colOfTag(b->tag()), 1, board::kColumns) - 1];
        const double delay = board::clearDelay(k, n);
        last = delay;
        // Points a block will score when its dot flies; a save before then
        // counts them (settledScore), so leaving mid-clear loses none.
        const int owed = play::blockPoints(k, colour, rules);
        unscoredPoints_ += owed;
        b->runAction(act::sequence({
            act::delay(delay),
            act::setOpacity(0),
            act::callN([this, colour, k, n, side, owed](eng::Node* node) {
                unscoredPoints_ -= owed;
                addParticale(node->position(), colour, k, 0, n > 4);
                addDot(node->position(), colour, n, k, side);
            }),
        }));
    }
    const double D = last;
    for (const auto& b : group) b->runAction(act::sequence({act::delay(D + 0.1), act::removeSelf()}));

    cube* anchorBlock = group.at(group.count() - 1);
    const int anchorTag = anchorBlock->tag();
    const eng::Vec2 anchor = anchorBlock->position() + eng::Vec2{board::anchorShift(board::colOfTag(anchorTag)), 0};
    group.removeAll();

    runAction(act::sequence({act::delay(D), act::call([this] { resetPosition(); })}));
    if (n > 4)
        runAction(act::sequence({act::delay(D), act::call([this, anchor, n, colour, anchorTag, patternBit] {
                                     unlitPatterns_ &= ~patternBit;
                                     boom(anchor, n, colour, anchorTag);
                                     boom_bonus(anchorTag, anchor, n, colour);
                                 })}));
    // A normal run closes empty columns and tests for a dead board; a
    // challenge run tests its goal and fills the board up again instead.
    runAction(act::sequence({act::delay(D), act::call([this, n, colour, anchor, cleared] {
                                 updateCubeTag();
                                 addScore(n, colour, anchor, false);
                                 if (challengeRun) {
                                     isChallengeEnd();
                                     refill(cleared);
                                     resetPosition();
                                 } else {
                                     isEmptyCol();
                                 }
                                 boardIdle = true;
                             })}));
}
