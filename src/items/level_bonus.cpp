/*
 * Runs the nine-card dialog. Releasing a card fixes the whole deal, queues nine delayed reveals on
 * the dialog and stores the won gold, all in one call, so the reward does not wait for the
 * animation. The reveals then find their cards by tag under the panel, and their order number
 * decides which extras they get. Closing the dialog hands control back to the parent game and
 * removes the dialog; without a pick no gold is added.
 */
#include "items/level_bonus.h"

#include <string>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "items/card_rules.h"
#include "items/item_rules.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

constexpr const char* kLayoutName = "levelBonusLayer";
constexpr int kCardTag = 2000;   // card n: 2000 + n
constexpr int kCoverTag = 2300;  // its back face: 2300 + n
constexpr double kShowDelay = 0.7;  // a turned card's light, coins and amount
constexpr double kLightLife = 3.0;

}  // namespace

eng::RefPtr<levelBonus> levelBonus::create() {
    eng::RefPtr<levelBonus> b(new levelBonus());
    if (!b->init()) return nullptr;
    return b;
}

levelBonus::~levelBonus() = default;

bool levelBonus::init() {
    auto root = kit::loadLayout("card.csb");
    root->setPosition(0, kit::fullScreenY());
    addChild(root, 0, kLayoutName);
    kit::playTimeline(root.get(), "show");

    kit::onTouch(kit::find(root.get(), "btn_exit_levelBonus"),
                 [this](eng::Node* s, eng::TouchPhase k) { exit_levelBonus(s, k); });
    using Handler = void (levelBonus::*)(eng::Node*, eng::TouchPhase);
    // Entry n - 1 must be the handler of button n: this order decides which card number reaches
    // openCard.
    static constexpr Handler kHandlers[] = {&levelBonus::btn_card1, &levelBonus::btn_card2, &levelBonus::btn_card3,
                                            &levelBonus::btn_card4, &levelBonus::btn_card5, &levelBonus::btn_card6,
                                            &levelBonus::btn_card7, &levelBonus::btn_card8, &levelBonus::btn_card9};
    for (int n = 1; n <= cards::kCards; ++n) {
        const Handler h = kHandlers[n - 1];
        kit::onTouch(kit::find(root.get(), "Panel_1/btn_card" + std::to_string(n)),
                     [this, h](eng::Node* s, eng::TouchPhase k) { (this->*h)(s, k); });
    }
    analytics::client().event("levelBonus_show", std::nullopt);
    return true;
}

// Shares its name with the cards namespace; cards::kCards still compiles because lookup before ::
// ignores functions.
eng::Node* levelBonus::cards() const { return kit::find(getChildByName(kLayoutName), "Panel_1"); }

void levelBonus::pickOnRelease(int n, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) openCard(n);
}

void levelBonus::btn_card1(eng::Node*, eng::TouchPhase k) { pickOnRelease(1, k); }
void levelBonus::btn_card2(eng::Node*, eng::TouchPhase k) { pickOnRelease(2, k); }
void levelBonus::btn_card3(eng::Node*, eng::TouchPhase k) { pickOnRelease(3, k); }
void levelBonus::btn_card4(eng::Node*, eng::TouchPhase k) { pickOnRelease(4, k); }
void levelBonus::btn_card5(eng::Node*, eng::TouchPhase k) { pickOnRelease(5, k); }
void levelBonus::btn_card6(eng::Node*, eng::TouchPhase k) { pickOnRelease(6, k); }
void levelBonus::btn_card7(eng::Node*, eng::TouchPhase k) { pickOnRelease(7, k); }
void levelBonus::btn_card8(eng::Node*, eng::TouchPhase k) { pickOnRelease(8, k); }
void levelBonus::btn_card9(eng::Node*, eng::TouchPhase k) { pickOnRelease(9, k); }

void levelBonus::openCard(int n) {
    // The cards stop taking touches only when the won card turns, a frame
    // later; a second release before then must not win a second prize.
    if (prize_ != 0 || n < 1 || n > cards::kCards) return;

    const auto deal = cards::deal(n, [](int lo, int hi) { return kit::gameRandom().intInRange(lo, hi); });
    // The prize is 1, 2, 3 or 4, never zero, so a nonzero prize_ also records that a card has been
    // picked.
    prize_ = deal.prize();
    for (int j = 1; j <= cards::kCards; ++j) {
        const int position = deal.positions[j - 1], amount = deal.amounts[j - 1];
        // The values are captured by copy because the deal is gone when the calls run. Reveal 1
        // has no delay, reveal 2 waits 2.1 s and reveal 9 waits 2.8 s.
        runAction(act::sequence({
            act::delay(cards::revealDelay(j)),
            act::call([this, position, amount, j] { show(position, amount, j); }),
        }));
    }

    // Stored now rather than at the reveal, so closing the dialog early keeps the prize: 120 gold
    // and a prize of 3 leave 123.
    const int gold = items::addClamped(kit::readInt(keys::kGold, 0), prize_);
    kit::writeInt(keys::kGold, gold);
    kit::flush();
    if (auto* game = dynamic_cast<Game*>(parent()))
        kit::setText(kit::find(game->getChildByTag(Game::kHudTag), "Panel_1/num_gold"), std::to_string(gold));
}

// Turns over the card at a position, so position 4 means tag 2004 with cover 2304. Order 1 is the
// won card; order 2 is the first of the others.
void levelBonus::show(int position, int amount, int order) {
    eng::Node* panel = cards();
    eng::Node* card = panel ? panel->getChildByTag(kCardTag + position) : nullptr;
    if (!card) return;
    const eng::Vec2 at = card->position();
    runAction(act::sequence({act::delay(kShowDelay), act::call([this, order, at] { addLight(order, at); })}));

    // The cover is gone after 0.4 s, before the coins and amount appear at 0.7 s.
    if (auto* cover = panel->getChildByTag(kCoverTag + position))
        cover->runAction(act::sequence({act::delay(0.3), act::fadeOut(0.1), act::removeSelf()}));

    const bool won = order == 1;
    card->runAction(act::easeOut(act::spawn({
                                     act::orbit(1.5, 1, 0, 0, 180, 0, -14),
                                     act::sequence({act::scaleTo(0.5, 2.7f), act::scaleTo(0.5, 2.0f)}),
                                 }),
                                 won ? 3.3f : 1.2f));

    auto pile = kit::spriteFromFrame(cards::coinPile(amount));
    pile->setPosition(90, 80);
    pile->setOpacity(0);
    card->addChild(pile);
    pile->runAction(act::sequence({act::delay(kShowDelay), act::setOpacity(255)}));

    auto label = kit::bitmapLabel("X" + std::to_string(amount), "text/MyFont.fnt");
    label->setColor({255, 255, 0});
    label->setScale(0.3f);
    label->setPosition(90, 65);
    label->setOpacity(0);
    card->addChild(label);
    label->runAction(act::sequence({act::delay(kShowDelay), act::setOpacity(255)}));

    if (order == 2) {
        lastshow();
        return;
    }
    if (!won) return;

    // These run beside the opacity actions above and start as those end. Scaling by 2 and then by
    // 0.5 restores the size, so the label goes from 0.3 to 0.6 and back, finishing at 1.9 s, just
    // as the stamp lands.
    for (eng::Node* n : {pile.get(), label.get()})
        n->runAction(act::sequence({
            act::delay(kShowDelay),
            act::easeOut(act::scaleBy(1.0, 2), 3),
            act::easeIn(act::scaleBy(0.2, 0.5f), 2),
        }));
    auto stamp = kit::spriteFromFrame("UI/target_pass.png");
    stamp->setScale(5.0f);
    stamp->setOpacity(0);
    stamp->setPosition(pile->position() + eng::Vec2{30, 30});
    card->addChild(stamp);
    stamp->runAction(act::sequence({
        act::delay(1.7),
        act::easeIn(act::spawn({act::scaleTo(0.2, 1.5f), act::fadeIn(0.2)}), 2),
    }));
    // This stops further picks only; the other eight reveals are already queued and still run.
    for (int n = 1; n <= cards::kCards; ++n) kit::setTouchEnabled(panel->getChildByTag(kCardTag + n), false);
}

// The light is a child of the panel, not of the card, so it does not turn or scale with it.
void levelBonus::addLight(int order, eng::Vec2 point) {
    eng::Node* panel = cards();
    if (!panel) return;
    auto light = kit::skeleton(order == 1 ? "boom" : "frog");
    kit::setAnimation(light.get(), 0, order == 1 ? "guang_baoza_hong" : "cheng", false);
    light->setPosition(point);
    panel->addChild(light);
    runAction(act::sequence({act::delay(kLightLife), act::call([light] { light->removeFromParent(); })}));
}

void levelBonus::lastshow() {
    if (auto* desc = kit::find(cards(), "item_desc")) desc->removeFromParent();
}

void levelBonus::exit_levelBonus(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    eng::RefPtr<levelBonus> keep(this);
    // The parent is needed here, so this comes before the removal; keep holds the dialog alive
    // until the method returns.
    if (auto* game = dynamic_cast<Game*>(parent())) game->addTarget(false);
    removeAllChildren();
    removeFromParent();
}

void Game::levelBonus() {
    auto dialog = ::levelBonus::create();
    // The dialog gets the same name as the layout root inside it; the two have different parents,
    // so lookups by name among direct children do not clash.
    if (dialog) addChild(dialog, 4, kLayoutName);
}
