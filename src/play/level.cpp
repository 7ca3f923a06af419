// A level's start, the target check, the level end with its bonus, and the
// pass or fail that follows.
#include <string>

#include "board/cube.h"
#include "board/group_rules.h"
#include "challenge/challenge_levels.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"
#include "play/scoring.h"

namespace act = eng::act;

namespace {
// How long the level's target banner stays up.
constexpr double kBannerSeconds = 2.0;
}  // namespace

// The height above the design's 2800 counts at 60 percent: a visible height of 2800 gives y 1709,
// and 2400 gives 1469.
eng::Vec2 Game::celebrationPoint() {
    const eng::Size v = eng::Director::get().visibleSize();
    return {v.width / 2, (v.height - kit::kFullScreenHeight) * 0.6f + 1709};
}

// Begins each level, fresh or resumed, on the same layer. Everything the previous level left on
// the HUD is therefore set again here, and targetReached is cleared so that isLevelup() can
// celebrate once more.
void Game::addTarget(bool challenge) {
    // The run's kind is the layer's own: setChallengeLevel made it a challenge.
    (void)challenge;
    settleHintText();
    inputAllowed = true;
    targetReached = false;

    // The save is read before any label is written, so the HUD shows the restored run, and before
    // restoreLitPatterns(), which draws from the pattern flags.
    if (resume) {
        readSave();
        restoreLitPatterns();
    }

    const eng::Size win = eng::Director::get().winSize();
    auto aim = kit::skeleton("text");
    kit::setAnimation(aim.get(), 1, "mubiao", false);
    aim->setPosition(win.width / 2, 0);
    auto bar = kit::skeleton("text");
    kit::setAnimation(bar.get(), 1, "mubiaotiao", false);
    bar->setPosition(win.width / 2, 2 * win.height / 3);
    auto banner = kit::systemLabel("目标", 90);
    banner->setColor({252, 255, 216});
    kit::setText(banner.get(), challengeRun ? std::string(challenge_levels::level(challengeLevel).bannerText)
                                            : std::string("目标：") + std::to_string(target));
    banner->setPosition(bar->position());
    banner->setOpacity(0);
    addChild(aim, 4);
    addChild(bar, 4);
    addChild(banner, 4);
    // The captured references keep both nodes alive until the call runs, even if something else
    // detaches them first.
    runAction(act::sequence({act::delay(kBannerSeconds), act::call([aim, bar] {
                                 bar->removeFromParent();
                                 aim->removeFromParent();
                             })}));
    // Gone after 0.5 + 0.16 + 1.0 = 1.66 seconds, shortly before the bar behind it is removed at
    // 2.0.
    banner->runAction(act::sequence({act::delay(0.5), act::fadeIn(0.16), act::delay(1.0), act::removeSelf()}));

    if (challengeRun) level = challengeLevel;
    kit::setText(hudNode("num_level"), std::to_string(level));
    // A pattern level's goal is the five patterns, not a number.
    const bool noGoalNumber = challengeRun && challenge_levels::isPatternLevel(challengeLevel);
    kit::setText(hudNode("num_target"), noGoalNumber ? std::string() : std::to_string(target));
    // Undoes the orange that isLevelup() gives these labels when the target is reached;
    // target_pass, which it makes visible, is hidden again too.
    if (auto* n = hudNode("num_target")) n->setColor({166, 247, 5});
    if (auto* n = hudNode("target_pass")) n->setOpacity(0);
    if (auto* n = hudNode("text_goal_16")) n->setColor({166, 247, 5});
    if (challengeRun) showGoalColour();
    kit::setText(hudNode("num_score"), std::to_string(score));

    if (resume) {
        addSave();
        // Cleared once used, so the next level on this layer deals a new board instead of reading
        // the save again.
        resume = false;
        // A level can be saved with no move left (Back or the background at
        // the no-moves prompt). Once the banner has gone, such a board gets its
        // dead-board test, as it would have after its last clear, so the
        // prompt comes back instead of a board that nothing can change.
        runAction(act::sequence({act::delay(kBannerSeconds), act::call([this] {
                                     // Tested when the banner has gone, not when the action is
                                     // queued, because the player may have started a clear in
                                     // those two seconds.
                                     if (inputAllowed && boardIdle && board::largestLocalGroup(board, group) <= 1)
                                         isGameEnd();
                                 })}));
    } else {
        addMatrix();
    }
    // A challenge run leaves the saved normal level continuable: it is not
    // that level, and it never saves one of its own.
    if (!challengeRun) kit::writeBool(keys::kSaved, false);
}

// Colour levels show the counted colour's block beside the count; the picture
// is the full-size image file, and the count moves right to make room.
void Game::showGoalColour() {
    const char* picture = challenge_levels::level(challengeLevel).picture;
    if (!picture) return;
    const float H = eng::Director::get().winSize().height;
    auto block = kit::spriteFromFile(picture);
    block->setScale(0.5f);
    block->setPosition(558, H - 60);
    addChild(block, 1);
    // The shift is added to the label's present position, so it must be applied only once to a
    // HUD.
    if (auto* n = hudNode("num_target")) n->setPosition(n->position() + eng::Vec2{77, 0});
}

// Can be called after any change of score: targetReached lets the celebration run once per level,
// and later calls change nothing. Challenge runs leave at once, as their goal is not judged here.
void Game::isLevelup() {
    if (score < target || challengeRun) return;
    if (!targetReached) {
        playMascot("zhandou_zi", "zhandou_huxi");
        auto pass = kit::skeleton("pass");
        kit::setAnimation(pass.get(), 1, "guoguan", false);
        pass->setPosition(celebrationPoint());
        addChild(pass, 4);
        runAction(act::sequence({act::delay(2.0), act::call([pass] { pass->removeFromParent(); })}));

        auto& rnd = kit::effectRandom();
        // Ten steps half a second apart, from 0.5 to 5.0 seconds, with one to three fireworks
        // each, so 10 to 30 in all.
        for (int i = 1; i <= 10; ++i) {
            const int j = rnd.intInRange(1, 3);
            for (int f = 0; f < j; ++f)
                runAction(act::sequence({act::delay(i * 0.5), act::call([this] {
                                             // The place is drawn when the firework starts, so
                                             // those of one step spread out: x from 208 to 608, y
                                             // up to 800 above the celebration point.
                                             auto& r = kit::effectRandom();
                                             const int a = r.intInRange(0, 400);
                                             const int b = r.intInRange(0, 800);
                                             const eng::Vec2 c = celebrationPoint();
                                             fireworks({208.0f + a, c.y + b});
                                         })}));
        }
        kit::playEffect("sound/fireworks.mp3");
        if (auto* n = hudNode("num_target")) n->setColor({255, 144, 0});
        if (auto* n = hudNode("text_goal_16")) n->setColor({255, 144, 0});
        if (auto* n = hudNode("target_pass")) n->setOpacity(255);
    }
    targetReached = true;
}

void Game::fireworks(eng::Vec2 position) {
    auto p = kit::particles("yanhua.plist");
    p->setPosition(position);
    // Whole steps of a tenth, from half size to full size.
    p->setScale(kit::effectRandom().intInRange(5, 10) * 0.1f);
    addChild(p, 3);
}

void Game::bonusLight(eng::Vec2 position) {
    auto light = kit::skeleton("text");
    kit::setAnimation(light.get(), 1, "jiesuan", false);
    light->setPosition(position);
    addChild(light, 3);
    runAction(act::sequence({act::delay(2.0), act::call([light] { light->removeFromParent(); })}));
}

// Settles the score at once and lets the show catch up. Everything is timed from t, a tenth of a
// second after the last block bursts: with 5 blocks left they burst at 0.1 to 0.5, t is 0.6, and
// the pass or fail follows at 2.1 seconds.
void Game::levelEnd() {
    // Counted before the board is emptied below; the bonus, the timing and the praise all depend
    // on it.
    const int m = static_cast<int>(board.count());
    const double t = (m + 1) * 0.1;
    const eng::Size v = eng::Director::get().visibleSize();

    setHudTouch(false);
    // An item armed while the last clear ran has no board left to act on; it
    // is cancelled, at no cost, rather than carried into the next level.
    for (int item = 1; item <= 3; ++item)
        if (armed[item - 1]) disarmItem(item);
    playMascot(nullptr, "zhandou_ku");

    const int bonus = play::levelEndBonus(m);
    // Added now although the HUD shows it only after the panel's show, because the target test and
    // the high score further down must include it.
    score += bonus;

    auto panel = kit::loadLayout("bonus.csb");
    addChild(panel, 4, kLevelEndPanelTag);
    panel->setPosition(panel->position().x, (v.height - panel->contentSize().height) * 0.6f);
    kit::setText(kit::find(panel.get(), "Panel_1/num_bonus"), std::to_string(bonus));
    kit::setText(kit::find(panel.get(), "Panel_1/num_cube"), std::to_string(m));
    kit::playTimeline(panel.get(), "show");

    int k = 0;
    for (const auto& b : board) {
        ++k;
        cube* blk = b.get();
        // Copied into the callback, which runs after the board has let go of the block.
        const int colour = blk->getNum();
        blk->runAction(act::sequence({
            act::delay(k * 0.1),
            act::callN([this, colour, k](eng::Node* n) { addParticale(n->position(), colour, k, 2, true); }),
            act::removeSelf(),
        }));
    }
    // The board is empty from here on, while the blocks stay on screen as nodes until their own
    // sequences remove them.
    board.removeAll();

    // 0.5 of waiting, 0.7 of blinking and 0.3 of moving bring the new score to the HUD 1.5 seconds
    // after t.
    panel->runAction(act::sequence({
        act::delay(t + 0.5),
        act::blink(0.7, 3),
        act::call([this, v] { bonusLight({v.width / 2, 340}); }),
        act::moveBy(0.3, {0, 380}),
        act::call([this] {
            kit::setText(hudNode("num_score"), std::to_string(score));
            isLevelup();
        }),
        act::removeSelf(),
    }));

    bool cardBonus = false;
    // Eight blocks or fewer left, an empty board included, earn the praise and a certain card
    // bonus.
    if (m <= 8) {
        cardBonus = true;
        runAction(act::sequence({act::delay(t + 0.5), act::delay(1.0), act::call([this] {
                                     addCommend();
                                     kit::playEffect("sound/voice_commend_2.mp3");
                                 })}));
    }
    // From level 4 on, 65 to 100 wins: 36 of 101 values, a little over a third. The draw is made
    // even if the card is already earned, and it comes from the board's generator, so skipping it
    // would change later boards.
    if (level >= 4 && kit::gameRandom().intInRange(0, 100) > 64) cardBonus = true;

    if (score >= target) {
        kit::playMusic("sound/win.mp3", false);
        runAction(act::sequence({
            act::delay(t + 1.5),
            act::call([this, cardBonus] {
                kit::playMusic("sound/bg_fight_music.mp3", true);
                success(cardBonus);
            }),
        }));
    } else {
        runAction(act::sequence({act::delay(t + 1.5), act::call([this] { lose(); })}));
        // Stored as soon as the level is lost, so the score counts whatever the player does at the
        // failure screen.
        keys::raiseHighScore(kit::store(), score);
    }
}

// The prompt's presence is the guard: later events of the same touch find it gone, so levelEnd()
// cannot run twice and add its bonus twice.
void Game::exitend(eng::Node*, eng::TouchPhase) {
    // Acts on the first event of the touch; the prompt is gone afterwards.
    if (!getChildByTag(kNoMovesPromptTag)) return;
    removeChildByTag(kNoMovesPromptTag);
    levelEnd();
}

// The order matters: the finished level is reported before the number goes up, and the old target
// is kept before the new one replaces it, since lose() works out the revive gift from both.
void Game::success(bool showCardBonus) {
    playMascot("zhandou_guoguan", "zhandou_huxi");
    analytics::client().finishLevel(analytics::normalLevelName(level));
    level += 1;
    previousTarget = target;
    target = play::levelTarget(level);
    if (showCardBonus)
        runAction(act::sequence({act::delay(2.0), act::call([this] { levelBonus(); })}));
    else
        addTarget(false);
    kit::dropUnusedTextures();
}

void Game::lose() {
    kit::playEffect("sound/voice_lose.mp3");
    // One chance in four, and a challenge run makes no draw at all.
    if (!challengeRun && kit::effectRandom().intInRange(0, 3) == 1)
        runAction(act::sequence({act::delay(1.5), act::call([] { kit::playEffect("sound/voice_revive.mp3"); })}));
    playMascot("zhandou_shibai_qian", "zhandou_shibai_xunhuan");

    const eng::Size v = eng::Director::get().visibleSize();
    auto screen = kit::loadLayout("gameend.csb");
    kit::setText(kit::find(screen.get(), "Panel_1/text_revive_bonus"),
                 challengeRun ? std::string("继续游戏获得额外10s限时")
                              : std::string("继续游戏概率获得") + std::to_string(play::reviveGift(target, previousTarget)) +
                                    "分奖励");
    kit::setText(kit::find(screen.get(), "Panel_1/num_cost_gold"), std::string("X") + std::to_string(play::revivePrice(revivesUsed)));
    screen->setPosition(0, kit::fullScreenY());
    addChild(screen, 4, kFailureScreenTag);

    auto light = kit::skeleton("text");
    kit::setAnimation(light.get(), 0, "shibai", true);
    light->setPosition(v.width / 2, v.height / 2);
    // Order 3 keeps the glow behind the failure screen, which sits at 4.
    addChild(light, 3, "lose_light");

    kit::playTimeline(screen.get(), "show");
    kit::onTouch(kit::find(screen.get(), "btn_exitgame"), [this](eng::Node* s, eng::TouchPhase k) { exitfail(s, k); });
    kit::onTouch(kit::find(screen.get(), "btn_revive"), [this](eng::Node* s, eng::TouchPhase k) { revive(s, k); });
    kit::playMusic("sound/lose.mp3", false);
}

// Reports the failed level and leaves without saving it. back() takes this layer off its parent
// and holds it only for its own duration, so no member may be used after that call.
void Game::exitfail(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    if (challengeRun) {
        analytics::client().failLevel(analytics::challengeLevelName(challengeLevel));
    } else {
        analytics::client().event("max_level", std::to_string(level));
        analytics::client().failLevel(analytics::normalLevelName(level));
    }
    back(false);
}
