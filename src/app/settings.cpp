/*
 * Drives three on/off switches from constant records that tie a button to its stored key, its two
 * pictures and the volume it controls. Building the dialog copies the stored values into the
 * members and wires the buttons. After that a finished touch runs through its handler into one
 * shared routine, which updates member, store, volume and picture in turn. Both stages find nodes
 * by the names in the records, so a rename in the layout must be matched there.
 */
#include "app/settings.h"

#include "engine/audio.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/layout_loader.h"
#include "engine/sprite.h"
#include "engine/store.h"
#include "engine/timeline.h"
#include "persist/stored_keys.h"
#include "play/kit.h"

struct settings::Switch {
    const char* button;    // under "Panel_1"
    const char* image;     // the button's image child
    const char* key;
    bool readDefault;
    const char* offFrame;
    const char* onFrame;
    // None leaves the audio alone when flipped. init also takes it to mean that the layout draws
    // the switch as off, so a new switch without a volume must be drawn that way.
    enum class Volume { Music, Effects, None } volume;
};

namespace {

constexpr const char* kRootName = "settingsLayer";

using keys::store;

const settings::Switch kMusic{"btn_music", "btn_music_on", keys::kMusicOn, true, "UI/btn_music_off.png",
                              "UI/btn_music_on.png", settings::Switch::Volume::Music};
const settings::Switch kSound{"btn_sound", "btn_sound_on", keys::kSoundOn, true, "UI/btn_sound_off.png",
                              "UI/btn_sound_on.png", settings::Switch::Volume::Effects};
const settings::Switch kDouble{"btn_double", "btn_double_on", keys::kDoubleOn, false, "UI/btn_double_off.png",
                               "UI/btn_double_on.png", settings::Switch::Volume::None};

}  // namespace

eng::RefPtr<settings> settings::create() {
    eng::RefPtr<settings> s(new settings());
    s->init();
    return s;
}

settings::~settings() = default;

// Returns true even when the layout fails to load; the layer then has no children and the three
// values stay false.
bool settings::init() {
    auto root = eng::loadLayout("settings.csb").value;
    if (!root) return true;
    root->setPosition(0, kit::fullScreenY());
    addChild(root, 4, kRootName);
    kit::playEffect("sound/show_window.mp3");
    eng::playTimeline(root.get(), "show", false);

    if (auto* b = root->getChildByName<eng::Button>("btn_exit_settings"))
        b->setTouchCallback([this](eng::Node* s, eng::TouchPhase k) { exit_settings(s, k); });

    struct Wiring {
        const Switch* sw;
        bool* value;
        void (settings::*handler)(eng::Node*, eng::TouchPhase);
    };
    const Wiring wiring[] = {{&kMusic, &music_, &settings::music},
                             {&kSound, &sound_, &settings::sound},
                             {&kDouble, &double_, &settings::doubleOn}};
    for (const auto& w : wiring) {
        // Read even when the button is missing, so the getters still report the stored state.
        auto* button = eng::findNodeByPath<eng::Button>(root.get(), std::string("Panel_1/") + w.sw->button);
        *w.value = store().getBool(w.sw->key, w.sw->readDefault);
        // The layout shows music and sound on and double tap off; only the
        // other look needs setting.
        const bool layoutLook = w.sw->volume != Switch::Volume::None;
        // With music stored as false, the layout look is true, so the off frame is set. With
        // double tap stored as false, both are false and the picture stays.
        if (*w.value != layoutLook && button) {
            if (auto* img = button->getChildByName<eng::Sprite>(w.sw->image))
                img->setFrame(*w.value ? w.sw->onFrame : w.sw->offFrame);
        }
        if (button) {
            // Copied out because the callback outlives the local wiring table.
            auto handler = w.handler;
            button->setTouchCallback([this, handler](eng::Node* s, eng::TouchPhase k) { (this->*handler)(s, k); });
        }
    }
    return true;
}

// The reference is to the member itself, so the getters change with the picture. Turning music off
// stores false, sets volume 0 and shows the off frame.
void settings::flip(const Switch& sw, bool& value) {
    value = !value;
    store().setBool(sw.key, value);
    const float volume = value ? 1.0f : 0.0f;
    if (sw.volume == Switch::Volume::Music) eng::Audio::get().setMusicVolume(volume);
    else if (sw.volume == Switch::Volume::Effects) eng::Audio::get().setEffectsVolume(volume);
    eng::Node* root = getChildByName(kRootName);
    auto* button = eng::findNodeByPath(root, std::string("Panel_1/") + sw.button);
    if (auto* img = button ? button->getChildByName<eng::Sprite>(sw.image) : nullptr)
        img->setFrame(value ? sw.onFrame : sw.offFrame);
}

void settings::music(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) flip(kMusic, music_);
}

void settings::sound(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) flip(kSound, sound_);
}

void settings::doubleOn(eng::Node*, eng::TouchPhase kind) {
    if (kind == eng::TouchPhase::Ended) flip(kDouble, double_);
}

void settings::exit_settings(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    // The parent may hold the last reference, so this one keeps the object alive until both
    // removals are done.
    eng::RefPtr<settings> self(this);
    removeAllChildren(true);
    removeFromParent(true);
}
