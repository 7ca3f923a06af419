// Colour patterns lit by large clears, and the triple-score period a full set starts.
#include <cmath>
#include <string>

#include "board/cube.h"
#include "challenge/countdown.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/scroll_view.h"
#include "persist/stored_keys.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

// Lit pictures use the tags 401 to 405, one per colour, whether they flew in or were restored;
// bonusTime() finds them by these tags.
constexpr int kLitPatternTag = 401;

// Colours count from 0 but the frames from 1: colour 0 gives "cube/cube1_on.png".
std::string litFrame(int colour) { return std::string("cube/cube") + std::to_string(colour + 1) + "_on.png"; }

}  // namespace

void Game::boom_bonus(int centreTag, eng::Vec2 position, int n, int colour) {
    (void)centreTag;
    // Eight blocks is the smallest clear that lights a pattern, and a clear that empties the board
    // lights none. The colour test also guards the index into the five flags.
    if (n <= 7 || board.count() == 0 || colour < 0 || colour > 4) return;
    auto* rune = getChildByName("runeLayer");
    eng::Node* slot = rune ? rune->getChildByTag(colour) : nullptr;
    if (patterns[colour] == 1) return;
    // Set at take-off, not on landing, so another large clear of this colour during the two-second
    // flight sends no second picture.
    patterns[colour] = 1;

    auto lit = kit::spriteFromFrame(litFrame(colour));
    lit->setPosition(position);
    lit->setScale(3.0f);
    addChild(lit, 3, kLitPatternTag + colour);

    // Without a slot the target is the starting point, so the picture loops back there and
    // bonusTime() still runs.
    const eng::Vec2 T = slot ? eng::Vec2{slot->position().x, slot->position().y + rune->position().y} : position;
    const float s = kit::effectRandom().intInRange(0, 1) == 0 ? 1.0f : -1.0f;
    // The sign bends the path left or right: from (400, 500) with s = 1 the first control point is
    // (350, 550). On landing the picture drops to order 0, where restored ones are drawn.
    lit->runAction(act::sequence({
        act::spawn({
            act::easeIn(act::bezierTo(2.0, {position.x - 50 * s, position.y + 50}, {T.x + 50 * s, T.y + 50}, T), 3),
            act::scaleTo(2.0, 2.0f),
        }),
        act::call([] { kit::playEffect("sound/getPattern.mp3"); }),
        act::callN([](eng::Node* node) { node->setZOrder(0); }),
        act::call([this, T] { bonusTime(T); }),
    }));
}

// Runs as each picture lands. The one-time hint comes before the test for a full set, so the first
// pattern is explained even while others are missing.
void Game::bonusTime(eng::Vec2 position) {
    // A pattern lit by the clear that won a challenge lands under the win
    // dialog: the run is over, so no guide over the dialog and no period.
    if (challengeRun && targetReached) return;
    if (!kit::readBool(keys::kPatternsGuided, false)) {
        guide(6, position);
        kit::writeBool(keys::kPatternsGuided, true);
        kit::flush();
    }
    for (int p : patterns)
        if (p == 0) return;
    // These two challenge levels keep their full set lit and start no period.
    if (challengeLevel == 4 || challengeLevel == 5) return;

    // The set is spent before any period begins, so a later landing cannot use the same five
    // again.
    for (int i = 0; i < 5; ++i) {
        patterns[i] = 0;
        removeChildByTag(kLitPatternTag + i);
    }
    if (kit::effectRandom().intInRange(0, 3) == 1)
        runAction(act::sequence({act::delay(1.5), act::call([] { kit::playEffect("sound/voice_tribble.mp3"); })}));

    if (tripleScore) {
        auto* scroll = scrollArea();
        // A running period is lengthened instead of getting a second timer: 4 seconds left become
        // 14.
        if (auto* c = scroll ? scroll->getChildByName<countdown>("count_bonus") : nullptr) c->setSec(c->getsec() + 10);
    } else if (kit::readBool(keys::kTribbleGuided, false)) {
        tribble();
    } else {
        // The first period waits for the touch on the overlay, where exitBlackTribble() calls
        // tribble().
        guide(7, position);
        kit::writeBool(keys::kTribbleGuided, true);
        kit::flush();
    }
}

void Game::tribble() {
    eng::ScrollView* scroll = scrollArea();
    eng::Node* light = scroll ? scroll->getChildByName("bonus_light") : nullptr;
    if (light) {
        light->setOpacity(255);
        kit::setAnimation(light, 0, "quanpin_ruchang", false);
        kit::addAnimation(light, 0, "quanpin_xunhuan", true);
    }
    auto timer = countdown::create();
    timer->setTime(0, 10, countdown::kTripleTime);
    const eng::Vec2 lightAt = light ? light->position() : eng::Vec2{};
    timer->setPosition(lightAt - eng::Vec2{300, 670});
    if (scroll) scroll->addChild(timer, 0, "count_bonus");

    tripleScore = true;

    for (const auto& b : board) {
        // Higher rows sway further: row 1 moves by 6, row 10 by about 37. The three moves add up
        // to zero, so each block ends where it began, and 21 rounds of 0.48 seconds fill the
        // ten-second period.
        const float d = static_cast<float>(std::pow(1.47, b->getRow() - 1) + 5);
        b->runAction(act::sequence({
            act::delay((b->getRow() - 1) * 0.01),
            act::repeat(act::sequence({
                            act::easeIn(act::moveBy(0.12, {-d / 2, 0}), 2),
                            act::easeIn(act::moveBy(0.24, {d, 0}), 2),
                            act::easeIn(act::moveBy(0.12, {-d / 2, 0}), 2),
                        }),
                        21),
        }));
    }

    const eng::Size v = eng::Director::get().visibleSize();
    auto bar = kit::particles("color_bar.plist");
    bar->setPosition(v.width / 2, v.height - 20);
    addChild(bar, 0, "colorBar");
}

// Each part is looked up and may be missing. The light is only made transparent, not removed,
// because the next tribble() looks for it by name and shows it again.
void Game::removeBonus() {
    if (eng::ScrollView* scroll = scrollArea()) {
        if (auto* c = scroll->getChildByName("count_bonus")) c->removeFromParent();
        if (auto* light = scroll->getChildByName("bonus_light")) {
            kit::setAnimation(light, 0, "quanpin_tuichang", false);
            light->runAction(act::sequence({act::delay(0.66), act::setOpacity(0)}));
        }
    }
    if (auto* bar = getChildByName("colorBar")) {
        bar->setName("");  // a new period's bar must not be mistaken for this fading one
        kit::stopEmission(bar);
    }
    tripleScore = false;
}

// Draws the landed state directly, with the size, order and tag a flight ends with, and without
// calling bonusTime(). The flags must already be filled in.
void Game::restoreLitPatterns() {
    auto* rune = getChildByName("runeLayer");
    for (int i = 0; i < 5; ++i) {
        if (patterns[i] != 1) continue;
        auto lit = kit::spriteFromFrame(litFrame(i));
        eng::Node* slot = rune ? rune->getChildByTag(i) : nullptr;
        if (slot) lit->setPosition(slot->position() + rune->position());
        lit->setScale(2.0f);
        addChild(lit, 0, kLitPatternTag + i);
    }
}
