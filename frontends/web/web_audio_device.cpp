/*
 * Hands the engine's sound calls to the page's morlo_audio functions, with bools passed as 0 or 1.
 * Clips without bytes are turned down before they reach the page. open_ remembers whether the
 * page's audio opened, which decides if close() and isMusicPlaying() ask the page at all.
 */
#include "web_audio_device.h"

#include "page_calls.h"

namespace web {

namespace {

const uint8_t* bytesOf(const eng::AudioClip& clip) { return clip.bytes ? clip.bytes->data() : nullptr; }
uint32_t sizeOf(const eng::AudioClip& clip) { return clip.bytes ? static_cast<uint32_t>(clip.bytes->size()) : 0; }

}  // namespace

// close() does nothing when open() failed or the device is already closed, so destroying it in
// either state is harmless.
WebAudioDevice::~WebAudioDevice() { close(); }

bool WebAudioDevice::open() {
    open_ = morlo_audio_open() != 0;
    return open_;
}

void WebAudioDevice::close() {
    if (!open_) return;
    morlo_audio_close();
    open_ = false;
}

// True means the clip was handed over, not that it is heard: decoding happens later in the
// browser.
bool WebAudioDevice::playMusic(const eng::AudioClip& clip, bool loop) {
    if (!clip.bytes || clip.bytes->empty()) return false;
    morlo_audio_play_music(clip.name.c_str(), bytesOf(clip), sizeOf(clip), loop ? 1 : 0);
    return true;
}

void WebAudioDevice::stopMusic() { morlo_audio_stop_music(); }

// Testing open_ first gives false before open() and after close() without calling the page.
bool WebAudioDevice::isMusicPlaying() const { return open_ && morlo_audio_music_playing() != 0; }

void WebAudioDevice::setMusicVolume(float volume) { morlo_audio_music_volume(volume); }

bool WebAudioDevice::loadEffect(const eng::AudioClip& clip) {
    if (!clip.bytes || clip.bytes->empty()) return false;
    morlo_audio_load(clip.name.c_str(), bytesOf(clip), sizeOf(clip));
    return true;
}

void WebAudioDevice::unloadEffect(const std::string& name) { morlo_audio_unload(name.c_str()); }

// The bytes go along with the name on each call, and nothing here checks for an earlier
// loadEffect(). `id` names this one playback for stopEffect().
bool WebAudioDevice::playEffect(int id, const eng::AudioClip& clip, const eng::EffectParams& params) {
    if (!clip.bytes || clip.bytes->empty()) return false;
    morlo_audio_play_effect(id, clip.name.c_str(), bytesOf(clip), sizeOf(clip), params.loop ? 1 : 0, params.pitch,
                            params.pan, params.gain);
    return true;
}

void WebAudioDevice::stopEffect(int id) { morlo_audio_stop_effect(id); }

void WebAudioDevice::stopAllEffects() { morlo_audio_stop_all(); }

void WebAudioDevice::setEffectsVolume(float volume) { morlo_audio_effects_volume(volume); }

}  // namespace web
