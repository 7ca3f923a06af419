#include "app/start.h"

#include "app/settings.h"
#include "challenge/challenge.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/button.h"
#include "engine/clock.h"
#include "engine/director.h"
#include "engine/label.h"
#include "engine/layout_loader.h"
#include "engine/random.h"
#include "engine/scroll_view.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "engine/store.h"
#include "engine/timeline.h"
#include "persist/stored_keys.h"
#include "platform/host_bridge.h"
#include "play/Game.h"
#include "play/kit.h"
#include "play/preload.h"

namespace {

eng::RefPtr<start> gInstance;

constexpr const char* kMenuMusic = "sound/bg_main_music.mp3";
// A delay that ends in the second frame: the first has been drawn by then.
constexpr float kAfterFirstFrame = 1.5f / 60.0f;
constexpr const char* kClick = "sound/click_btn.mp3";
constexpr const char* kVoices[4] = {"sound/voice_hi.mp3", "sound/voice_hi2.mp3", "sound/voice_yo.mp3",
                                    "sound/voice_ho.mp3"};

// The shared entries, in the order they are parsed.
struct SkeletonEntry {
    const char* folder;
    eng::RefPtr<eng::SkeletonData> SharedSkeletons::*slot;
};
constexpr SkeletonEntry kSkeletons[] = {
    {"bg_light", &SharedSkeletons::bg_light}, {"boom", &SharedSkeletons::boom},
    {"frog", &SharedSkeletons::frog},         {"item", &SharedSkeletons::item},
    {"select_light", &SharedSkeletons::select_light}, {"star", &SharedSkeletons::star},
    {"text", &SharedSkeletons::text},         {"pass", &SharedSkeletons::pass},
};

using keys::store;

}  // namespace

void start::playMascot(std::initializer_list<std::pair<const char*, bool>> anims) {
    // Through kit: a mascot without skeleton data (reported once at start-up)
    // is left alone rather than reported on every screen change.
    eng::SkeletonAnimation* m = mascot();
    bool firstOne = true;
    for (const auto& [name, loop] : anims) {
        if (firstOne) kit::setAnimation(m, 0, name, loop);
        else kit::addAnimation(m, 0, name, loop);
        firstOne = false;
    }
}

start::start() = default;
start::~start() = default;

eng::RefPtr<eng::Scene> start::createScene() {
    auto scene = eng::Scene::create();
    gInstance = create();
    scene->addChild(gInstance);
    return scene;
}

void start::releaseInstance() { gInstance = nullptr; }

start* start::getInstance() { return gInstance.get(); }

eng::RefPtr<start> start::create() {
    eng::RefPtr<start> s(new start());
    s->init();
    return s;
}

eng::Node* start::backdrop() const { return getChildByTag(kBackdropTag); }

eng::ScrollView* start::scrollArea() const {
    eng::Node* b = backdrop();
    return b ? b->getChildByName<eng::ScrollView>("ScrollView") : nullptr;
}

eng::SkeletonAnimation* start::mascot() const {
    eng::ScrollView* s = scrollArea();
    return s ? s->getChildByTag<eng::SkeletonAnimation>(kMascotTag) : nullptr;
}

eng::SkeletonAnimation* start::bonusLight() const {
    eng::ScrollView* s = scrollArea();
    return s ? s->getChildByName<eng::SkeletonAnimation>("bonus_light") : nullptr;
}

bool start::init() {
    const eng::Size visible = eng::Director::get().visibleSize();

    // Backdrop and its scroll area, the stage of the menu and the mascot.
    if (auto world = eng::loadLayout("world.csb").value) {
        addChild(world, 0, kBackdropTag);
        world->setPosition(0, (visible.height - world->contentSize().height) * 3 / 5);
    }
    eng::ScrollView* scroll = scrollArea();
    if (scroll) scroll->setScrollEnabled(false);

    // The mascot has its own copy of its skeleton, not shared data.
    auto mascot = eng::SkeletonAnimation::createWithFiles("animation/morlo/skeleton.json",
                                                         "animation/morlo/skeleton.atlas", 1.0f);
    eng::Vec2 spot;
    if (scroll) {
        if (eng::Node* place = scroll->getChildByName("morlo")) spot = place->position();
    }
    mascot->setPosition(spot);
    mascot->setAnimation(0, "fengmian_ruchang", false);
    mascot->addAnimation(0, "fengmian_huxi", true);
    mascot->setTag(kMascotTag);
    if (scroll) scroll->addChild(mascot, 1);

    auto light = eng::SkeletonAnimation::createWithFiles("animation/bonus/skeleton.json",
                                                        "animation/bonus/skeleton.atlas", 1.0f);
    light->setName("bonus_light");
    light->setOpacity(0);
    if (scroll) scroll->addChild(light, 0);
    light->setPosition(mascot->position().x - 350, mascot->position().y + 803);

    preloadSkeletons();

    const double nowMs = keys::wallClockMillis(eng::Director::get().wallClock().nowMicros());
    if (keys::isFirstRun(store())) keys::writeFirstRunValues(store(), nowMs);

    applySoundSwitches();
    createStartMenu();
    preload::menuSounds();
    // Once the menu's first frame is up, the play screen's pictures decode beside it.
    runAction(eng::act::sequence({eng::act::delay(kAfterFirstFrame), eng::act::call([] { preload::playScreenPictures(); })}));
    return true;
}

void start::preloadSkeletons() {
    for (const auto& e : kSkeletons) {
        const std::string dir = std::string("animation/") + e.folder + "/";
        skeletons_.*e.slot = eng::SkeletonData::load(dir + "skeleton.json", dir + "skeleton.atlas", 1.0f).value;
    }
    // Warm the explosion up once, invisibly, so the first real one does not stall.
    if (skeletons_.boom) {
        auto warm = eng::SkeletonAnimation::createWithData(skeletons_.boom);
        warm->setOpacity(0);
        warm->setAnimation(1, "guang_baoza_hong", false);
        addChild(warm);
        eng::Node* w = warm.get();
        runAction(eng::act::sequence({eng::act::delay(2.0), eng::act::call([w] { w->removeFromParent(true); })}));
    }
}

void start::applySoundSwitches() {
    if (!store().getBool(keys::kMusicOn, true)) eng::Audio::get().setMusicVolume(0.0f);
    if (!store().getBool(keys::kSoundOn, true)) eng::Audio::get().setEffectsVolume(0.0f);
}

void start::createStartMenu() {
    const eng::Size visible = eng::Director::get().visibleSize();

    auto keyListener = eng::KeyListener::create();
    keyListener->onReleased = [this](eng::KeyCode code) { keyBackClicked(code); };
    eng::Director::get().events().addKeyListener(keyListener, this);

    kit::playMusic(kMenuMusic, true);

    eng::ScrollView* scroll = scrollArea();
    auto panel = eng::loadLayout("start.csb").value;
    if (panel && scroll) {
        scroll->addChild(panel, 4, kMenuPanelTag);
        panel->setPosition(0, 700);
    }
    auto head = eng::loadLayout("start_head.csb").value;
    if (head) {
        addChild(head, 4, kHeadBarTag);
        head->setPosition(0, visible.height - head->contentSize().height);
    }

    highScore = store().getInt(keys::kHighScore, 0);
    gold = store().getInt(keys::kGold, 0);
    if (head) {
        if (auto* hs = eng::findNodeByPath<eng::Label>(head.get(), "num_high_score")) hs->setText(std::to_string(highScore));
        if (auto* g = eng::findNodeByPath<eng::Label>(head.get(), "start_num_gold")) {
            g->setText(std::to_string(gold));
            g->setTag(kGoldLabelTag);
        }
        if (auto* b = eng::findNodeByPath<eng::Button>(head.get(), "btn_settings"))
            b->setTouchCallback([this](eng::Node* s, eng::TouchPhase k) { settings(s, k); });
    }
    if (panel) {
        if (auto* b = eng::findNodeByPath<eng::Button>(panel.get(), "btn_start"))
            b->setTouchCallback([this](eng::Node* s, eng::TouchPhase k) { startgame(s, k); });
        if (auto* b = eng::findNodeByPath<eng::Button>(panel.get(), "btn_goon"))
            b->setTouchCallback([this](eng::Node* s, eng::TouchPhase k) { goon(s, k); });
        if (auto* b = eng::findNodeByPath<eng::Button>(panel.get(), "btn_challenge"))
            b->setTouchCallback([this](eng::Node* s, eng::TouchPhase k) { startchallenge(s, k); });
        for (const char* gone : {"btn_more", "btn_help"}) {
            if (eng::Node* n = panel->getChildByName(gone)) n->removeFromParent(true);
        }
        eng::playTimeline(panel.get(), "show", false);
    }
    if (head) eng::playTimeline(head.get(), "show", false);
    updateContinueButton();
}

// Only a level saved by the leave button and not yet continued or finished
// can be continued: every level start clears "issave".
void start::updateContinueButton() {
    eng::ScrollView* scroll = scrollArea();
    eng::Node* panel = scroll ? scroll->getChildByTag(kMenuPanelTag) : nullptr;
    if (auto* b = panel ? eng::findNodeByPath<eng::Button>(panel, "btn_goon") : nullptr)
        b->setEnabled(store().getBool(keys::kSaved, false));
}

void start::removeMenu() {
    if (eng::ScrollView* scroll = scrollArea()) scroll->removeChildByTag(kMenuPanelTag, true);
    removeChildByTag(kHeadBarTag, true);
}

void start::enterRun(bool resume) {
    kit::playEffect(kClick);
    // A cosmetic draw: it comes from the effect stream so boards stay the same.
    kit::playEffect(kVoices[eng::Director::get().effectRandom().intInRange(0, 3)]);
    auto game = Game::create();
    if (!game) return;  // nothing to play: the menu stays
    // The handler's own button goes with the panel: keep this alive meanwhile.
    eng::RefPtr<start> self(this);
    removeMenu();

    game->setName("gamelayer");
    addChild(game, 1);
    game->setPosition(game->position().x, game->position().y + 10);
    game->setSave(resume);
    game->addTarget(false);

    playMascot({{"fengmian_tiaozhuan", false}, {"zhandou_zi", false}, {"zhandou_huxi", true}});
}

// New game and continue act on the touch's first event (its began): their
// panel goes at once, so no later event of the touch arrives.
void start::startgame(eng::Node*, eng::TouchPhase) { enterRun(false); }

void start::goon(eng::Node*, eng::TouchPhase) { enterRun(true); }

// Acts on the touch's first event, like new game: the panel goes at once.
void start::startchallenge(eng::Node*, eng::TouchPhase) {
    kit::playEffect(kClick);
    kit::playEffect("sound/voice_challenge.mp3");
    eng::RefPtr<start> self(this);
    removeMenu();
    eng::ScrollView* scroll = scrollArea();
    if (auto select = challenge::createLayer(); select && scroll) scroll->addChild(select, 1, "challengeLayer");
    playMascot({{"fengkuang_ruchang", false}, {"fengkuang_xunhuan", true}});
}

void start::settings(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    addChild(::settings::create(), 4);
}

void start::keyBackClicked(eng::KeyCode) {
    // The host may end the process at once; a settings change or a level in
    // play would be lost with it.
    if (Game* g = runningGame()) {
        g->saveBeforeExit();
    } else {
        store().flush();
    }
    host::requestExit();
}

Game* start::runningGame() const { return getChildByName<Game>("gamelayer"); }
