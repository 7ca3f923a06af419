// The hammer, the brush and the bomb: arming by button, the tap that aims
// the armed item, the three effects, payment from stock or gold, and the
// back button. One item is armed at a time: a second button replaces the
// earlier arming, cancelled as its back button would cancel it.
#include <array>
#include <functional>
#include <string>

#include "board/cells.h"
#include "board/cube.h"
#include "board/group_rules.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "items/item_rules.h"
#include "items/use_item.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

constexpr const char* kDialog = "useLayer";
constexpr const char* kHighlights[] = {"light_select_item1", "light_select_item2", "light_select_item3"};
constexpr const char* kStockLabels[] = {"item1Num", "item2Num", "item3Num"};
constexpr const char* kVoices[] = {"sound/voice_item1.mp3", "sound/voice_item2.mp3", "sound/voice_item3.mp3"};
constexpr const char* kAnalyticsNames[] = {"item1", "item2", "item3"};
constexpr const char* kSelectLoop = "guangqia_dangqian";
// The brush's enlarged copy of its block and the light on the block itself.
constexpr const char* kBrushCopy = "addCube";
constexpr const char* kBrushLight = "change_cube_light";
constexpr int kBrushCopyTagOffset = 100;
// Where the bomb's total and pattern step show.
constexpr eng::Vec2 kBombPoint{400, 800};

using Cleared = std::array<int, board::kColumns>;

void removeNamed(eng::Node& parent, const char* name) {
    while (auto* n = parent.getChildByName(name)) n->removeFromParent();
}

// The highlight over item 1..3's HUD button, placed by the window's width.
eng::Vec2 highlightPoint(int item) {
    static constexpr float kFromRight[] = {480, 306, 126};
    static constexpr float kFromTop[] = {305, 300, 300};
    const eng::Size win = eng::Director::get().winSize();
    const float W = win.width, H = win.height;
    return {W - W * kFromRight[item - 1] / 1536, H - W * kFromTop[item - 1] / 1536};
}

// The brush copy's last swell back to `rest`, then it goes. It loses its
// name at once, so a copy made meanwhile is the only one found by name.
void retireBrushCopy(eng::Node* copy, float swell, float rest, std::function<void()> done = {}) {
    copy->setName("");
    copy->runAction(act::sequence({
        act::spawn({act::scaleTo(0.09, swell), act::moveBy(0.09, {0, 17.18f})}),
        act::spawn({act::scaleTo(0.06, rest), act::moveBy(0.06, {0, -27.27f})}),
        act::call([done] {
            if (done) done();
        }),
        act::removeSelf(),
    }));
}

}  // namespace

void Game::item_1(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) armItem(items::kHammer);
}

void Game::item_2(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) armItem(items::kBrush);
}

// The bomb's button answers the touch as it begins.
void Game::item_3(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Began) armItem(items::kBomb);
}

void Game::armItem(int item) {
    const int i = item - 1;
    const int stock = kit::readInt(keys::kItemStock[i], 0);
    const int gold = kit::readInt(keys::kGold, 0);
    if (!items::affordable(stock, gold, items::price(item, itemUses[i]))) return;

    removeNamed(*this, "guideLayer");
    if (getChildByTag(kNoMovesPromptTag)) {
        removeChildByTag(kNoMovesPromptTag);
        inputAllowed = true;
    }
    for (int a = 1; a <= items::kItemCount; ++a)
        if (armed[a - 1]) disarmItem(a);

    const eng::Vec2 at = highlightPoint(item);
    if (item == items::kHammer)
        activeItem1(at);
    else if (item == items::kBrush)
        activeItem2(at);
    else
        activeItem3(at);
}

namespace {

void showArmed(Game& g, int item, eng::Vec2 at) {
    g.armed[item - 1] = true;
    g.chargedUse = true;
    auto light = kit::skeleton("select_light");
    light->setPosition(at);
    kit::setAnimation(light.get(), 0, kSelectLoop, true);
    g.addChild(light, 2, kHighlights[item - 1]);

    auto dialog = use_item::create();
    dialog->setItemID(item, true);
    g.addChild(dialog, 1, kDialog);

    if (kit::effectRandom().intInRange(0, 5) == 1) kit::playEffect(kVoices[item - 1]);
}

}  // namespace

void Game::activeItem1(eng::Vec2 at) { showArmed(*this, items::kHammer, at); }
void Game::activeItem2(eng::Vec2 at) { showArmed(*this, items::kBrush, at); }
void Game::activeItem3(eng::Vec2 at) { showArmed(*this, items::kBomb, at); }

void Game::itemTap(cube* t) {
    // The tapped block alone is the target; a group waiting for its
    // confirming tap is released.
    for (const auto& g : group) g->setOpacity(255);
    group.removeAll();
    group.append(t);
    if (armed[0])
        useItem1(chargedUse);
    else if (armed[1])
        pickForBrush(t);
    else if (armed[2])
        useItem3(chargedUse, t->getNum());
}

void Game::useItem1(bool charged) {
    if (group.count() == 0) return;
    eng::RefPtr<cube> t(group.at(group.count() - 1));
    updateCube();
    board.remove(t.get());

    const eng::Vec2 p = t->position();
    const int colour = t->getNum(), tag = t->tag();
    addParticale(p, colour, 1, 0, false);
    boom(p, 5, colour, tag);
    addDot(p, colour, 1, 1, kit::effectRandom().intInRange(0, 1));
    addScore(1, colour, p, false);

    Cleared cleared{};
    ++cleared[board::colOfTag(tag) - 1];
    t->removeFromParent();
    armed[0] = false;

    if (challengeRun) challengeAfterItem(cleared);
    resetPosition();
    updateCubeTag();
    isEmptyCol();
    group.removeAll();
    isGameEnd();

    removeNamed(*this, kHighlights[0]);
    if (charged) payItem(items::kHammer);
    removeNamed(*this, kDialog);
}

void Game::pickForBrush(cube* t) {
    if (auto* dialog = getChildByName<use_item>(kDialog)) dialog->setColorID(t->getNum(), chargedUse, t->tag());
    removeNamed(*this, kBrushLight);
    if (auto* old = getChildByName(kBrushCopy)) {
        // Taps wait while the earlier copy goes. The board-idle flag does the
        // waiting: the input-allowed flag is the dead-board test's latch, and
        // giving it back later could undo a no-moves prompt shown meanwhile.
        boardIdle = false;
        retireBrushCopy(old, 2.74f, 2.0f, [this] { boardIdle = true; });
    }

    const eng::Vec2 p = t->position();
    const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
    auto copy = cube::create(x, y, t->tag() + kBrushCopyTagOffset, level);
    copy->changeColor(t->getNum(), t->getRd());
    copy->setPosition(static_cast<float>(x), static_cast<float>(y));
    addChild(copy, 3, kBrushCopy);

    auto light = kit::skeleton("select_light");
    light->setPosition(p);
    light->setScale(2.0f);
    kit::setAnimation(light.get(), 0, kSelectLoop, true);
    addChild(light, 2, kBrushLight);

    constexpr double s = 0.03;
    auto step = [](double d, float scale, float dy) {
        return act::spawn({act::scaleTo(d, scale), act::moveBy(d, {0, dy})});
    };
    copy->runAction(act::sequence({
        step(s, 2.38f, -4.05f),
        step(s, 2.82f, -5.76f),
        step(3 * s, 2.44f, -1.83f),
        step(6 * s, 2.62f, 6.89f),
        step(9 * s, 2.44f, -2.33f),
        step(14 * s, 2.54f, 13.4f),
        act::repeat(act::sequence({
                        act::rotateBy(17 * s, -10),
                        act::rotateBy(17 * s, 10),
                        act::rotateBy(17 * s, 10),
                        act::rotateBy(17 * s, -10),
                    }),
                    100),
    }));
    group.removeAll();
}

void Game::useItem2(bool charged, int colour, int tag) {
    cube* b = board::findByTag(board, tag);
    if (!b || !armed[1]) return;
    b->changeColor(colour, kit::gameRandom().intInRange(0, 1));
    b->setScale(board::kBlockScale);

    armed[1] = false;
    isGameEnd();
    removeNamed(*this, kHighlights[1]);
    removeNamed(*this, kBrushLight);
    if (auto* copy = getChildByName(kBrushCopy)) retireBrushCopy(copy, 2.74f, 2.0f);

    if (charged) payItem(items::kBrush);
    removeNamed(*this, kDialog);
}

void Game::useItem3(bool charged, int colour) {
    if (group.count() == 0) return;
    armed[2] = false;
    eng::RefPtr<cube> t(group.at(group.count() - 1));
    const eng::Vec2 p = t->position();
    board.remove(t.get());
    for (const auto& b : board)
        if (b->getNum() == colour) group.append(b.get());

    const int n = static_cast<int>(group.count());
    addScore(n, colour, kBombPoint, true);
    boom_bonus(0, kBombPoint, n, colour);
    isLevelup();

    updateCube();
    for (const auto& g : group) board.remove(g.get());
    Cleared cleared{};
    for (const auto& g : group) {
        addParticale(g->position(), colour, 7, 0, false);
        ++cleared[board::colOfTag(g->tag()) - 1];
        g->removeFromParent();
    }

    kit::playEffect("sound/cheer.mp3");
    auto word = kit::skeleton("text");
    kit::setAnimation(word.get(), 1, "lei", false);
    word->setPosition(p);
    addChild(word, 4);
    runAction(act::sequence({act::delay(1.0), act::call([word] { word->removeFromParent(); })}));

    group.removeAll();
    if (challengeRun) challengeAfterItem(cleared);
    resetPosition();
    updateCubeTag();
    isEmptyCol();
    isGameEnd();

    removeNamed(*this, kHighlights[2]);
    if (charged) payItem(items::kBomb);
    removeNamed(*this, kDialog);
}

void Game::payItem(int item) {
    const int i = item - 1;
    const int price = items::price(item, itemUses[i]);
    const auto paid = items::pay(kit::readInt(keys::kItemStock[i], 0), kit::readInt(keys::kGold, 0), price);
    if (paid.fromStock) {
        kit::setText(getChildByName(kStockLabels[i]), std::to_string(paid.stock));
        // The effect's dead-board test may already have put the no-moves
        // prompt back up, counting the stock before this payment.
        if (auto* prompt = getChildByTag(kNoMovesPromptTag))
            kit::setText(kit::find(prompt, "Panel_1/num_item_" + std::to_string(item)), std::to_string(paid.stock));
        kit::writeInt(keys::kItemStock[i], paid.stock);
    } else {
        kit::setText(hudNode("num_gold"), std::to_string(paid.gold));
        kit::writeInt(keys::kGold, paid.gold);
        analytics::client().purchase(kAnalyticsNames[i], 1, price);
    }
    kit::flush();
    itemUses[i] = items::countUp(itemUses[i]);
    analytics::client().use(kAnalyticsNames[i], 1, 0);
}

void Game::disarmItem(int item) {
    if (item < 1 || item > items::kItemCount) return;
    armed[item - 1] = false;
    // A group still dimmed for its confirming tap would stay dimmed once it
    // leaves the group list.
    for (const auto& g : group) g->setOpacity(255);
    group.removeAll();
    removeNamed(*this, kHighlights[item - 1]);
    if (item == items::kBrush) {
        removeNamed(*this, kBrushLight);
        if (auto* copy = getChildByName(kBrushCopy)) retireBrushCopy(copy, 1.37f, 1.0f);
    }
    removeNamed(*this, kDialog);
}
