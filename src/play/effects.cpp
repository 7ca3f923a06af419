// Scoring a clear and its feedback: score dots, group totals, particles,
// creatures, explosions with their shock wave, and the level-end praise.
#include <cstdlib>
#include <string>

#include "board/cells.h"
#include "board/cube.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "play/Game.h"
#include "play/kit.h"
#include "play/scoring.h"

namespace act = eng::act;

namespace {

// These four tables share one colour order and are indexed through colourIndex(), so a reordered
// entry in one of them would mix the colours of a single clear.
constexpr const char* kParticleFiles[] = {"cube_1.plist", "cube_2.plist", "cube_3.plist", "cube_4.plist",
                                          "cube_5.plist"};
constexpr const char* kCreatures[] = {"hong", "lan", "cheng", "lv", "bai"};
constexpr const char* kLightBursts[] = {"guang_baoza_hong", "guang_baoza_lan", "guang_baoza_huang", "guang_baoza_lv",
                                        "guang_baoza_bai"};
constexpr const char* kBlockBursts[] = {"fangkuai_baoza_hong", "fangkuai_baoza_lan", "fangkuai_baoza_huang",
                                        "fangkuai_baoza_lv", "fangkuai_baoza_bai"};

// Clamps to 0..4 so that no colour value reads outside the tables: -1 gives 0 and 7 gives 4.
int colourIndex(int colour) { return colour < 0 ? 0 : colour > 4 ? 4 : colour; }

// The HUD score's little jump when a new value arrives.
eng::ActionPtr scoreBounce() {
    // The moves add up to zero (15 - 20 + 5) and the last scale is an absolute 1.0, so a finished
    // bounce leaves the label at its old place and normal size after 0.25 seconds.
    return act::sequence({
        act::spawn({act::moveBy(0.05, {0, 15}), act::scaleTo(0.05, 1.3f)}),
        act::spawn({act::moveBy(0.1, {0, -20}), act::scaleTo(0.1, 0.92f)}),
        act::spawn({act::moveBy(0.1, {0, 5}), act::scaleTo(0.1, 1.0f)}),
    });
}

// Large groups use the big number font; small ones keep the plain font, tinted.
void styleNumber(eng::Node* label, int groupSize, eng::Color3 tint) {
    if (groupSize > 4)
        kit::setBitmapFont(label, "text/m_numbers.fnt");
    else
        label->setColor(tint);
}

}  // namespace

// Scores block number k (from 1) of a clear. The points enter `score` at once, while the HUD shows
// them only when the dot lands: for k = 3 the dot waits 0.16 seconds and flies 1.0 to 1.2, so the
// label follows 1.16 to 1.36 seconds later.
void Game::addDot(eng::Vec2 position, int colour, int groupSize, int k, int side) {
    // Level 0 is passed outside a challenge run, whatever challengeLevel holds.
    const int points = play::blockPoints(k, colour, {challengeRun ? challengeLevel : 0, tripleScore});
    if (points == 0) return;
    score += points;

    auto& rnd = kit::effectRandom();
    const double delay = (k - 1) * 0.08;
    const double flight = 1.0 + 0.02 * rnd.intInRange(0, 10);

    auto dot = kit::bitmapLabel(std::to_string(points), "text/MyFont.fnt");
    styleNumber(dot.get(), groupSize, {181, 231, 133});
    dot->setPosition(position);
    dot->setScale(1.3f);
    // Stays invisible through the delay, so the dots of a group appear one after another rather
    // than all at the start.
    dot->setOpacity(0);
    addChild(dot, 2);

    const float V = eng::Director::get().visibleSize().height;
    const eng::Vec2 end{585.0f + rnd.intInRange(-50, 50), V - 250};
    // Mirrors the curve. Side 0 first swings 100 points left and comes in from 500 points right of
    // the end; other values do the opposite.
    const float s = side == 0 ? 1.0f : -1.0f;
    dot->runAction(act::sequence({
        act::delay(delay),
        act::setOpacity(255),
        act::spawn({
            act::easeOut(act::bezierTo(flight, {position.x - 100 * s, position.y + 50}, {end.x + 500 * s, end.y + 50}, end),
                         3),
            act::easeOut(act::scaleBy(flight, 0.5f), 3),
            act::easeIn(act::fadeTo(flight, 0), 2),
        }),
        act::removeSelf(),
    }));

    if (auto* label = hudNode("num_score")) {
        // Dots land out of order (their flights differ), and the score of a
        // game screen never falls: a dot that lands after a later one must
        // not take the display back to its older value.
        const int shown = score;
        label->runAction(act::sequence({
            act::delay(delay + flight),
            act::callN([shown](eng::Node* n) {
                // The label's own text is the reference. If it reads 120 and this dot carries 95,
                // the callback returns and 120 stays, though the bounce still plays. Empty text or
                // text that is not wholly a number fails the two `end` tests and is overwritten.
                const std::string now = kit::getText(n);
                char* end = nullptr;
                const long onLabel = std::strtol(now.c_str(), &end, 10);
                if (end != now.c_str() && *end == '\0' && onLabel > shown) return;
                kit::setText(n, std::to_string(shown));
            }),
            scoreBounce(),
        }));
    }
}

// Shows the total of a group of n and, with addToScore, adds it to the score. addDot() raises the
// score too, so a clear that uses both for the same points must pass false here.
void Game::addScore(int n, int colour, eng::Vec2 position, bool addToScore) {
    const int total =
        play::groupPoints(n, colour, {challengeRun ? challengeLevel : 0, tripleScore}, target, previousTarget);
    // A zero total leaves before the isLevelup() call at the end as well.
    if (total == 0) return;

    auto label = kit::bitmapLabel(std::to_string(total), "text/MyFont.fnt");
    styleNumber(label.get(), n, {197, 255, 128});
    label->setPosition(position);
    label->setScale(0.8f);
    addChild(label, 4);
    // Groups of 8 or more rise 620 points in the first step instead of 220.
    const float lift = n > 7 ? 400.0f : 0.0f;
    label->runAction(act::sequence({
        act::spawn({act::moveBy(0.1, {0, 220 + lift}), act::scaleBy(0.1, 1.5f)}),
        act::spawn({act::moveBy(0.2, {0, 15}), act::scaleBy(0.2, 0.85f)}),
        act::spawn({act::moveBy(0.2, {0, 15}), act::scaleBy(0.2, 1.1f)}),
        act::spawn({act::moveBy(0.4, {0, 60}), act::scaleBy(0.4, 0.9f), act::fadeOut(0.4)}),
        act::removeSelf(),
    }));

    if (addToScore) {
        score += total;
        if (auto* hud = hudNode("num_score")) {
            // The text is fixed now and shown 0.9 seconds later, so it does not include points
            // added in between.
            const std::string text = std::to_string(score);
            hud->runAction(act::sequence({
                act::delay(0.9),
                act::callN([text](eng::Node* node) { kit::setText(node, text); }),
                scoreBounce(),
            }));
        }
    }
    // Comes after the addition above, so `score` already holds this group's points when the test
    // runs.
    isLevelup();
}

void Game::addParticale(eng::Vec2 position, int colour, int k, int style, bool loud) {
    // The first block sounds even when `loud` is false; the others need it. With `loud`, k = 3
    // plays clear_2 and k = 5 or more plays clear_3.
    if (k == 1)
        kit::playEffect("sound/clear_1.mp3");
    else if (k >= 2 && k <= 4 && loud)
        kit::playEffect("sound/clear_2.mp3");
    else if (k >= 5 && loud)
        kit::playEffect("sound/clear_3.mp3");

    // Triple score wins over style 2, and the colour decides only when neither applies.
    const char* file = tripleScore ? "lizi_star_0.plist" : style == 2 ? "lizi_star.plist" : kParticleFiles[colourIndex(colour)];
    auto p = kit::particles(file);
    p->setPosition(position);
    addChild(p, 3);

    auto creature = kit::skeleton("frog");
    kit::setAnimation(creature.get(), 1, kCreatures[colourIndex(colour)], false);
    creature->setPosition(position);
    addChild(creature, 3);
    // The timer runs on the layer, and the lambda's copy of the pointer keeps the creature alive
    // until it is removed.
    runAction(act::sequence({act::delay(1.0), act::call([creature] { creature->removeFromParent(); })}));
}

// Feedback only: neither the score nor the board list changes. The group size n picks the tier,
// which sets the choice of word, the scale of the bursts and the strength of the push on the
// blocks around centreTag.
void Game::boom(eng::Vec2 position, int n, int colour, int centreTag) {
    playMascot("zhandou_guoguan", "zhandou_huxi");
    // The four moves cancel out in x and y, so the backdrop is back in place after 0.17 seconds; a
    // changed step needs a matching one, or each explosion would shift the picture.
    if (auto* bg = backdrop())
        bg->runAction(act::sequence({
            act::moveBy(0.02, {-20, -100}),
            act::moveBy(0.05, {20, 100}),
            act::moveBy(0.05, {0, -35}),
            act::moveBy(0.05, {0, 35}),
        }));

    const auto tier = play::boomTier(n);
    const char* word = "zi_diao";
    if (tier.fixedWord) {
        kit::playEffect("sound/cheer.mp3");
        kit::playEffect("sound/boom.mp3");
        kit::playEffect("sound/voice_commend_3.mp3");
    } else {
        static constexpr const char* kWords[] = {"zi_ku", "zi_niubi", "zi_zan"};
        static constexpr const char* kVoices[] = {"sound/voice_commend_1.mp3", "sound/voice_commend_2.mp3",
                                                  "sound/voice_commend_4.mp3"};
        // One draw indexes both tables, which keeps word and voice paired: 3 gives "zi_zan" with
        // voice_commend_4. Voice 3 belongs to the fixed word above.
        const int pick = kit::effectRandom().intInRange(1, 3);
        word = kWords[pick - 1];
        kit::playEffect("sound/boom.mp3");
        kit::playEffect(kVoices[pick - 1]);
    }

    const int c = colourIndex(colour);
    auto wordAnim = kit::skeleton("boom");
    auto light = kit::skeleton("boom");
    auto blocks = kit::skeleton("boom");
    kit::setAnimation(wordAnim.get(), 1, word, false);
    kit::setAnimation(light.get(), 1, kLightBursts[c], false);
    kit::setAnimation(blocks.get(), 1, kBlockBursts[c], false);
    for (auto* a : {wordAnim.get(), light.get(), blocks.get()}) {
        a->setPosition(position);
        // Only the two bursts grow with the tier; the word keeps its own scale.
        if (a != wordAnim.get()) a->setScale(tier.burstScale);
        addChild(a, 3);
    }
    runAction(act::sequence({act::delay(2.0), act::call([wordAnim, light, blocks] {
                                 wordAnim->removeFromParent();
                                 light->removeFromParent();
                                 blocks->removeFromParent();
                             })}));

    const int row0 = board::rowOfTag(centreTag), col0 = board::colOfTag(centreTag);
    auto& rnd = kit::effectRandom();
    for (const auto& b : board) {
        // Drawn anew for each block, so blocks at a similar distance need not move alike.
        const int rho = rnd.intInRange(0, 10);
        const auto s = play::shockPush(board::rowOfTag(b->tag()), board::colOfTag(b->tag()), row0, col0,
                                       tier.amplitude, rho);
        const eng::Vec2 S = s.push;
        // Every push is undone by its opposite: S = (10, 0) moves the block 10, -10, 1.3, -1.3,
        // 0.2 and -0.2. The block ends on its starting point at kBlockScale, 0.54 seconds after
        // its delay; an unbalanced step would leave it off its cell.
        b->runAction(act::sequence({
            act::delay(s.delay),
            act::spawn({act::easeIn(act::moveBy(0.08, S), 2), act::scaleTo(0.08, board::kBlockScale + s.swell)}),
            act::spawn({act::easeOut(act::moveBy(0.16, S * -1), 2), act::scaleTo(0.16, board::kBlockScale)}),
            act::moveBy(0.08, S * 0.13f),
            act::moveBy(0.07, S * -0.13f),
            act::moveBy(0.08, S * 0.02f),
            act::moveBy(0.07, S * -0.02f),
        }));
    }
}

void Game::addCommend() {
    auto praise = kit::skeleton("pass");
    kit::setAnimation(praise.get(), 1, "shuaidaile", false);
    praise->setPosition(celebrationPoint());
    addChild(praise, 3);
    // Removal depends on this fixed 2 seconds and not on the animation's end, so a longer
    // animation would be cut off.
    runAction(act::sequence({act::delay(2.0), act::call([praise] { praise->removeFromParent(); })}));
}
