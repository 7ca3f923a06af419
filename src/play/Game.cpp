/*
 * Builds the play screen and starts it as a fresh normal run with an empty board. create() runs
 * init(), which loads pictures and sounds, adds the HUD, item icons and hint bubble as children,
 * resets the run's fields and registers the touch listener last. Later code finds the HUD and the
 * bubble again by tag, and the root scene's nodes through the parent, so those lookups give null
 * while the node or parent is absent.
 */
#include "play/Game.h"

#include <string>

#include "app/start.h"
#include "board/cube.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/scroll_view.h"
#include "engine/skeleton_animation.h"
#include "persist/stored_keys.h"
#include "play/kit.h"
#include "play/preload.h"

namespace {

constexpr const char* kHintTexts[] = {
    "单次消除8个方块以上，可以搜集该颜色图案",
    "搜集齐5个颜色图案，可以激活三倍积分奖励哦",
    "剩余方块数量越少，关卡奖励得分越高",
    "关卡4过后，通关一定几率可以获得钻石奖励哟",
    "关卡4过后，开局可以获得预置道具帮助过关哟",
};

}  // namespace

Game::Game() = default;

Game::~Game() {
    // The listener's callbacks hold a raw `this`, so it has to be removed before the layer is
    // gone. touch_ is null if init() never got as far as creating it.
    if (touch_) eng::Director::get().events().removeListener(touch_.get());
}

eng::RefPtr<Game> Game::create() {
    eng::RefPtr<Game> g(new Game());
    if (!g->init()) return nullptr;
    return g;
}

bool Game::init() {
    const eng::Size win = eng::Director::get().winSize();
    const float H = win.height;

    kit::addAtlas("Plist.plist");
    preload::playScreenSounds();
    preload::releaseMenuSounds();
    preload::effectPictures();

    auto hud = kit::loadLayout("game.csb");
    addChild(hud, 1, kHudTag);
    auto rune = kit::loadLayout("rune.csb");
    addChild(rune, 0, "runeLayer");
    // y is 60 % of the spare height: with H = 2800 and a layout 1000 high, 1080.
    rune->setPosition(rune->position().x, (H - rune->contentSize().height) * 3 / 5);
    kit::playTimeline(hud.get(), "show");
    hud->setPosition(0, H - hud->contentSize().height);

    doubleTap = kit::readBool(keys::kDoubleOn, true);
    confirmPending = 0;
    score = 0;

    kit::setText(hudNode("num_gold"), std::to_string(kit::readInt(keys::kGold, 0)));
    // hudNode() searches the HUD by its tag, so these lines depend on the addChild above.
    kit::onTouch(hudNode("btn_settings"), [this](eng::Node* s, eng::TouchPhase k) { settings(s, k); });
    kit::onTouch(hudNode("btn_item_1"), [this](eng::Node* s, eng::TouchPhase k) { item_1(s, k); });
    kit::onTouch(hudNode("btn_item_2"), [this](eng::Node* s, eng::TouchPhase k) { item_2(s, k); });
    kit::onTouch(hudNode("btn_item_3"), [this](eng::Node* s, eng::TouchPhase k) { item_3(s, k); });

    static constexpr const char* kIconLoops[] = {"xunhuan_chuizi", "xunhuan_shuazi", "xunhuan_lei"};
    static constexpr float kIconX[] = {1061, 1240, 1412};
    static constexpr float kLabelX[] = {1071, 1250, 1422};
    for (int i = 0; i < 3; ++i) {
        auto icon = kit::skeleton("item");
        addChild(icon, 1);
        icon->setPosition(kIconX[i], H - 255);
        kit::setAnimation(icon.get(), 0, kIconLoops[i], true);
    }
    // Each count sits 10 points right of its icon and 15 below it, under the names item1Num to
    // item3Num.
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        auto label = kit::bitmapLabel(std::to_string(kit::readInt(keys::kItemStock[i], 0)), "text/MyFont.fnt");
        label->setPosition(kLabelX[i], H - 270);
        label->setScale(0.6f);
        addChild(label, 1, "item" + n + "Num");
    }

    auto talk = kit::loadLayout("talk.csb");
    talk->setVisible(true);
    talk->setPosition(0, (H - talk->contentSize().height) / 2);
    addChild(talk, 3, kHintBubbleTag);
    // Read before settleHintText() can overwrite it, because a later call may have to put it back.
    hintLayoutText_ = kit::getText(kit::find(talk.get(), "Text_1"));
    // Draws 1 to 5 choose a tip; 6 to 10 leave the layout's own text.
    hintDraw_ = kit::effectRandom().intInRange(1, 10);
    settleHintText();
    // The bubble goes after 4.5 seconds (1.5 + 3.0). The first callback looks it up by tag, so a
    // bubble removed sooner is simply skipped.
    runAction(eng::act::sequence({
        eng::act::delay(1.5),
        eng::act::call([this] {
            if (auto* b = getChildByTag(kHintBubbleTag)) b->setVisible(true);
        }),
        eng::act::delay(3.0),
        eng::act::call([this] { removeChildByTag(kHintBubbleTag); }),
    }));
    kit::playTimeline(talk.get(), "show");

    // These are the values of level 1 of a normal run; a challenge run has to change them after
    // create() has returned.
    level = 1;
    target = 900;
    previousTarget = 0;
    revivesUsed = 0;
    for (int& u : itemUses) u = 0;
    targetReached = false;
    inputAllowed = true;
    boardIdle = true;
    for (bool& a : armed) a = false;
    chargedUse = false;
    guideShown = false;
    challengeRun = false;
    tripleScore = false;

    kit::playMusic("sound/bg_fight_music.mp3", true);

    touch_ = eng::TouchListener::create();
    touch_->swallowTouches = true;
    touch_->onBegan = [this](const eng::Touch& t) { return onTouchBegan(t); };
    touch_->onEnded = [this](const eng::Touch& t) { onTouchEnded(t); };
    eng::Director::get().events().addFixedPriority(touch_, 100, this);
    return true;
}

// The bubble's tips 4 and 5 speak of normal runs only; the kind of run is
// known once the creator has set it up, so the text is settled again then.
void Game::settleHintText() {
    auto* talk = getChildByTag(kHintBubbleTag);
    if (!talk) return;
    auto* text = kit::find(talk, "Text_1");
    const bool normalOnly = hintDraw_ == 4 || hintDraw_ == 5;
    // Draw 4 shows kHintTexts[3] in a normal run. If the run has since become a challenge, the
    // same draw takes the else branch, which replaces the tip set during init() with the layout
    // text.
    if (hintDraw_ >= 1 && hintDraw_ <= 5 && !(normalOnly && challengeRun))
        kit::setText(text, kHintTexts[hintDraw_ - 1]);
    else
        kit::setText(text, hintLayoutText_);
}

bool Game::onTouchBegan(const eng::Touch& touch) {
    return inputAllowed && boardIdle && boundingBox().contains(touch.location);
}

eng::Node* Game::hudNode(const char* name) const {
    auto* hud = getChildByTag(kHudTag);
    return hud ? kit::find(hud, std::string("Panel_1/") + name) : nullptr;
}

// Null both without a parent and with a parent of another type; the three getters below pass that
// null on, as they do throughout init().
start* Game::root() const { return dynamic_cast<start*>(parent()); }

eng::Node* Game::backdrop() const { return root() ? root()->backdrop() : nullptr; }

eng::ScrollView* Game::scrollArea() const { return root() ? root()->scrollArea() : nullptr; }

eng::SkeletonAnimation* Game::mascot() const { return root() ? root()->mascot() : nullptr; }

// At least one name must be given. With both, `once` plays and `loop` is queued behind it; with
// `loop` alone it starts at once, and with `once` alone nothing follows.
void Game::playMascot(const char* once, const char* loop) {
    auto* m = mascot();
    if (!m) return;
    if (loop && !once) {
        kit::setAnimation(m, 0, loop, true);
        return;
    }
    kit::setAnimation(m, 0, once, false);
    if (loop) kit::addAnimation(m, 0, loop, true);
}

void Game::setHudTouch(bool on) {
    for (const char* b : {"btn_settings", "btn_item_1", "btn_item_2", "btn_item_3"}) kit::setTouchEnabled(hudNode(b), on);
}
