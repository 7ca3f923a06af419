/*
 * Runs the challenge select from opening to leaving it. init hangs the map on this layer but the
 * head bar on start, credits lives from the store and then wires the level buttons, each of which
 * leads to levelWindow. That remembers the level in selected_, and start_challenge reads it back,
 * builds the game, takes the select down and spends a life. The head bar, the level window and the
 * shop are children of start, so removing this layer does not remove them. Both ways out take the
 * head bar away and settle the scroll area themselves.
 */
#include "challenge/challenge.h"

#include <cmath>
#include <string>

#include "app/start.h"
#include "challenge/challenge_levels.h"
#include "challenge/countdown.h"
#include "challenge/lives.h"
#include "engine/action.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/random.h"
#include "engine/scroll_view.h"
#include "engine/skeleton_animation.h"
#include "engine/store.h"
#include "items/shop_item.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

constexpr float kMapY = 700;  // the map, the dialogs opened on it and the lights sit this far up
// Level 1 gives tags 44, 144 and 243, level 16 gives 59, 159 and 258, so the three ranges do not
// overlap. They have to match the tags in the map's layout.
constexpr int kButtonTagBase = 43;   // level n's button: tag 43 + n
constexpr int kCaptionTagBase = 143; // its caption
constexpr int kDecorTagBase = 242;   // its optional decoration
constexpr eng::Color3 kLockedButton{99, 110, 122};
constexpr eng::Color3 kLockedCaption{61, 153, 159};
constexpr eng::Color3 kLockedDecor{42, 42, 59};
constexpr eng::Vec2 kLivesTimerAt{945, 2568};
constexpr double kScrollBack = 0.2;

// The scroll area goes back to the menu's still state.
void settleScrollArea() {
    start* root = start::getInstance();
    if (eng::ScrollView* s = root ? root->scrollArea() : nullptr) {
        s->setScrollEnabled(false);
        s->scrollToTop(kScrollBack, true);
    }
}

int64_t nowMillis() {
    return static_cast<int64_t>(keys::wallClockMillis(eng::Director::get().wallClock().nowMicros()));
}

// When level n's button starts its entrance: later levels a little later.
double appearDelay(int n) { return static_cast<float>(0.07 * std::pow(n - 1, 0.9) + 0.2); }

}  // namespace

eng::RefPtr<challenge> challenge::create() {
    eng::RefPtr<challenge> c(new challenge());
    if (!c->init()) return nullptr;
    return c;
}

challenge::~challenge() = default;

bool challenge::init() {
    start* root = start::getInstance();
    const float V = eng::Director::get().visibleSize().height;

    auto map = kit::loadLayout("challenge.csb");
    addChild(map, 0);
    map->setPosition(0, kMapY);

    auto head = kit::loadLayout("challenge_head.csb");
    if (root) root->addChild(head, 4, kHeadBarName);
    head->setPosition(0, V - head->contentSize().height);
    if (eng::ScrollView* s = root ? root->scrollArea() : nullptr) s->setScrollEnabled(true);
    kit::playTimeline(head.get(), "show");

    // The head bar must already hang on start here: updateLife finds it there by name.
    regenerateLives(head.get());

    // These handlers keep a bare this while the head bar belongs to start, so the bar must go
    // whenever the select goes.
    kit::onTouch(kit::find(head.get(), "btn_back"), [this](eng::Node* s, eng::TouchPhase k) { back(s, k); });
    kit::onTouch(kit::find(head.get(), "btn_add"), [this](eng::Node* s, eng::TouchPhase k) { addlife(s, k); });

    showLevels(map.get());
    return true;
}

// A store without a count reads as full lives before regeneration, and the resulting count is
// written back at once. The clock is written only if regeneration moved it, and the flush comes
// before the head bar shows the lives.
void challenge::regenerateLives(eng::Node* head) {
    eng::KeyValueStore& s = kit::store();
    const int stored = s.getInt(keys::kLives, lives::kFull);
    const double timeLast = s.getDouble(keys::kLifeClock, 0.0);
    const lives::Regeneration r = lives::regenerate(stored, nowMillis(), timeLast);
    s.setInt(keys::kLives, r.lives);
    if (r.timeLast != timeLast) s.setDouble(keys::kLifeClock, r.timeLast);
    s.flush();
    updateLife(r.lives);

    if (!r.timer) return;
    auto timer = countdown::create();
    timer->setTime(r.minutes, r.seconds, countdown::kLives);
    timer->setPosition(kLivesTimerAt);
    head->addChild(timer, 4, kLivesTimerName);
}

void challenge::showLevels(eng::Node* map) {
    const int unlocked = kit::readInt(keys::kUnlockedLevel, 1);
    auto& rnd = kit::effectRandom();
    for (int n = challenge_levels::kFirst; n <= challenge_levels::kLast; ++n) {
        eng::Node* button = map->getChildByTag(kButtonTagBase + n);
        eng::Node* caption = map->getChildByTag(kCaptionTagBase + n);
        eng::Node* decor = map->getChildByTag(kDecorTagBase + n);
        if (!button || !caption) continue;  // the map is damaged; the other levels still show
        button->setOpacity(0);
        caption->setOpacity(0);

        // From 0.2 for level 1 to about 1.0 for level 16 (0.07 * 15^0.9 + 0.2), with shrinking
        // gaps because the exponent is below one.
        const double d = appearDelay(n);
        // Each call builds a new sequence, since the light, the caption and the decoration each
        // run their own. The fade starts 0.06 after the button's entrance and ends 0.51 after d,
        // together with the button's last scale step.
        auto fadeInLate = [d] { return act::sequence({act::delay(d), act::delay(0.06), act::fadeIn(0.45)}); };
        if (n <= unlocked) {
            auto light = kit::skeleton("select_light");
            // The button's position is in the map's space, but the light is a child of this layer,
            // so the map's own height is added.
            light->setPosition(button->position() + eng::Vec2{0, kMapY});
            // The division below is between integers: draws 1 to 99 add 0 and only 100 doubles the
            // speed.
            const int r = rnd.intInRange(1, 100);
            addChild(light, 3);
            light->setOpacity(0);
            kit::setAnimation(light.get(), 0, n == unlocked ? "guangqia_dangqian" : "guanqia_yiguo", true);
            // Now and then a light runs at double speed so they do not pulse in step.
            if (auto* sk = dynamic_cast<eng::SkeletonAnimation*>(light.get())) sk->setTimeScale(1 + r / 100);
            light->runAction(fadeInLate());
        } else {
            kit::setTouchEnabled(button, false);
            button->setColor(kLockedButton);
            caption->setColor(kLockedCaption);
            if (decor) decor->setColor(kLockedDecor);
        }

        // The starting squeeze and the scale steps multiply out to about 0.99 across and 1.01 up,
        // so the button ends near its layout size. Across: 0.39 * 3.41 * 0.91 * 0.72 * 1.2 * 0.94
        // * 1.01. Changing one factor changes the final size unless another makes up for it.
        button->setScaleX(button->scaleX() * 0.39f);
        button->setScaleY(button->scaleY() * 0.53f);
        button->runAction(act::sequence({
            act::delay(d),
            act::spawn({act::scaleBy(0.06, 3.41f, 2.06f), act::fadeIn(0.06)}),
            act::scaleBy(0.12, 0.91f, 1.17f),
            act::scaleBy(0.06, 0.72f, 0.87f),
            act::scaleBy(0.06, 1.2f, 0.85f),
            act::scaleBy(0.09, 0.94f, 1.09f),
            act::scaleBy(0.12, 1.01f, 0.98f),
        }));
        caption->runAction(fadeInLate());
        if (decor) {
            decor->setOpacity(0);
            decor->runAction(fadeInLate());
        }
    }
    analytics::client().setPlayerLevel(unlocked);

    using Handler = void (challenge::*)(eng::Node*, eng::TouchPhase);
    // Entry n - 1 belongs to level n, so the order matters, and a level added to the range needs
    // its method here too, or the loop below reads past the end.
    static constexpr Handler kHandlers[] = {
        &challenge::level_window_1,  &challenge::level_window_2,  &challenge::level_window_3,
        &challenge::level_window_4,  &challenge::level_window_5,  &challenge::level_window_6,
        &challenge::level_window_7,  &challenge::level_window_8,  &challenge::level_window_9,
        &challenge::level_window_10, &challenge::level_window_11, &challenge::level_window_12,
        &challenge::level_window_13, &challenge::level_window_14, &challenge::level_window_15,
        &challenge::level_window_16,
    };
    for (int n = challenge_levels::kFirst; n <= challenge_levels::kLast; ++n) {
        const Handler h = kHandlers[n - 1];
        kit::onTouch(kit::find(map, "btn_level" + std::to_string(n)),
                     [this, h](eng::Node* s, eng::TouchPhase k) { (this->*h)(s, k); });
    }
}

void challenge::levelButton(int n, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) levelWindow(n);
}

void challenge::levelWindow(int n) {
    start* root = start::getInstance();
    if (!root) return;
    selected_ = n;
    auto window = kit::loadLayout("level_start.csb");
    root->addChild(window, 4, kLevelWindowTag);
    window->setPosition(0, kit::fullScreenY());
    kit::setText(kit::find(window.get(), "Panel_1/num_level"), std::to_string(n));
    kit::setText(kit::find(window.get(), "Panel_1/text_challenge_goal"), challenge_levels::level(n).selectText);
    kit::playTimeline(window.get(), "show");
    kit::onTouch(kit::find(window.get(), "btn_start_challenge"),
                 [this](eng::Node* s, eng::TouchPhase k) { start_challenge(s, k); });
    kit::onTouch(kit::find(window.get(), "btn_exit_levelstart"),
                 [this](eng::Node* s, eng::TouchPhase k) { exit_levelstart(s, k); });
}

void challenge::exit_levelstart(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    if (start* root = start::getInstance()) root->removeChildByTag(kLevelWindowTag);
}

void challenge::start_challenge(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    start* root = start::getInstance();
    if (!root) return;
    // The select may go below while this runs on it.
    eng::RefPtr<challenge> keep(this);
    root->removeChildByTag(kLevelWindowTag);

    // init has already stored a count, so a missing one is unexpected here and reads as no lives
    // rather than full.
    const int stored = kit::readInt(keys::kLives, 0);
    if (stored < 1) {
        openShop();
        return;
    }

    auto game = Game::create();
    if (!game) return;  // nothing to play: the select stays and no life is spent
    root->addChild(game, 1, "gamelayer");
    // This is the 10 points onTouchEnded allows for when it converts a touch to the layer's space.
    game->setPosition(game->position().x, game->position().y + 10);
    game->setChallengeLevel(selected_);
    game->addTarget(true);
    if (eng::Node* hud = game->getChildByTag(Game::kHudTag)) kit::playTimeline(hud, "show");

    root->playMascot({{"fengkuang_tiaozhuan", false}, {"zhandou_zi", false}, {"zhandou_huxi", true}});

    removeFromParent();
    if (eng::Node* h = root->getChildByName(kHeadBarName)) h->removeFromParent();
    settleScrollArea();

    eng::KeyValueStore& s = kit::store();
    s.setInt(keys::kLives, stored - 1);
    // Only a life lost from full starts the clock. With fewer, it is already running, and
    // resetting it would throw away the time waited so far.
    if (stored == lives::kFull) s.setDouble(keys::kLifeClock, static_cast<double>(nowMillis()));
    // A spent life must stay spent even if the process dies during the level.
    s.flush();
}

void challenge::back(eng::Node*, eng::TouchPhase) {
    start* root = start::getInstance();
    // Removing the layer from its parent may drop the last other reference while this method is
    // still running on it.
    eng::RefPtr<challenge> keep(this);
    removeAllChildren();
    removeFromParent();
    eng::Director::get().events().removeAllGameListeners();
    if (!root) return;
    if (eng::Node* h = root->getChildByName(kHeadBarName)) h->removeFromParent();
    root->createStartMenu();
    root->playMascot({{"fengkuang_tuichang", false}, {"fengmian_huxi", true}});
    settleScrollArea();
}

void challenge::addlife(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    openShop();
}

// On the root, centred on the screen however the map is scrolled, wherever it
// is opened from: inside the scrolled map it would sit off centre.
void challenge::openShop() {
    start* root = start::getInstance();
    if (!root) return;
    auto shop = shop_item::create();
    shop->setShopID(shop_item::kLivesOffer);
    root->addChild(shop, 4);
}

// Static, so the timer can call it without a select at hand; with no start or head bar it does
// nothing.
void challenge::updateLife(int n) {
    start* root = start::getInstance();
    eng::Node* head = root ? root->getChildByName(kHeadBarName) : nullptr;
    if (head) kit::setText(head->getChildByName("text_life_now"), std::to_string(n));
}
