#include "play/preload.h"

#include "engine/audio.h"

namespace preload {
namespace {

constexpr const char* kPlayEffects[] = {
    "sound/clear_1.mp3",         "sound/clear_2.mp3",         "sound/clear_3.mp3",
    "sound/boom.mp3",            "sound/cheer.mp3",           "sound/getPattern.mp3",
    "sound/voice_commend_1.mp3", "sound/voice_commend_2.mp3", "sound/voice_commend_3.mp3",
    "sound/voice_commend_4.mp3", "sound/voice_tribble.mp3",   "sound/fireworks.mp3",
    "sound/voice_lose.mp3",      "sound/voice_revive.mp3",    "sound/voice_win.mp3",
    "sound/voice_item1.mp3",     "sound/voice_item2.mp3",     "sound/voice_item3.mp3",
    "sound/ui_close.mp3",        "sound/show_window.mp3",     "sound/click_btn.mp3",
};

constexpr const char* kMenuEffects[] = {
    "sound/click_btn.mp3", "sound/voice_hi.mp3",  "sound/voice_hi2.mp3",    "sound/voice_yo.mp3",
    "sound/voice_ho.mp3",  "sound/show_window.mp3", "sound/voice_challenge.mp3",
};

}  // namespace

void playScreenSounds() {
    // A preloaded effect is decoded once; asking again costs a lookup.
    for (const char* f : kPlayEffects) eng::Audio::get().preload(f);
}

void menuSounds() {
    for (const char* f : kMenuEffects) eng::Audio::get().preload(f);
}

}  // namespace preload
