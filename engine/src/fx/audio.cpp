/*
 * Plays music and sound effects through a replaceable output device and keeps enough state to
 * carry on when that device changes. One lookup turns file names into clips; it caches effects,
 * but reads music afresh unless the same file is already cached as an effect. A silent device is
 * in place from construction on, so the play, stop and volume methods use device_ without checking
 * it. While recording is on, those calls are also noted with their arguments, before the device
 * sees them.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/assets.h"
#include "engine/log.h"

namespace eng {

namespace {

// NaN needs its own test because std::clamp would hand it back unchanged; infinities clamp to the
// nearer end.
float clampUnit(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Audio& Audio::get() {
    static Audio instance;
    return instance;
}

Audio::Audio() {
    device_ = std::make_unique<SilentDevice>();
    device_->open();
}

Audio::~Audio() {
    if (device_) device_->close();
}

void Audio::setDevice(std::unique_ptr<AudioDevice> device) {
    // A device that arrives late (opened off the start-up path) takes up
    // the music the game is playing; effects in flight are short and go.
    const bool musicOn = isMusicPlaying();
    // musicOn has to be read before this, while the old device can still answer for its track.
    if (device_) device_->close();
    if (!device || !device->open()) {
        log::error("audio device did not open; sound stays silent");
        device = std::make_unique<SilentDevice>();
        device->open();
    }
    device_ = std::move(device);
    device_->setMusicVolume(musicVolume_);
    device_->setEffectsVolume(effectsVolume_);
    // The new device has seen none of the cached clips, so each is loaded again, just as both
    // volumes are sent again.
    for (const auto& [name, clip] : effects_) device_->loadEffect(clip);
    musicStarted_ = false;
    AudioClip clip;
    // The track is started afresh through playMusic; if its file no longer loads, musicStarted_
    // stays false.
    if (musicOn && clipFor(music_, false, clip)) musicStarted_ = device_->playMusic(clip, musicLoop_);
}

// Callers ask recording_ first: a game for players records nothing, and
// builds no arguments for it either (a busy clear plays dozens of effects).
void Audio::record(std::string call, nlohmann::json args) {
    if (recording_) calls_.push_back({std::move(call), std::move(args)});
}

bool Audio::clipFor(std::string_view file, bool keep, AudioClip& out) {
    // A cached effect also serves a music request for the same file, without another read.
    if (auto it = effects_.find(file); it != effects_.end()) {
        out = it->second;
        return true;
    }
    auto bytes = Assets::get().readBytes(file);
    if (!bytes) return false;
    if (bytes.value.empty()) {
        // Nothing any device could decode; said once, like any broken asset.
        Assets::get().fail(file, "is empty, not a sound");
        return false;
    }
    out.name = std::string(file);
    out.path = Assets::get().fullPath(file);
    // Shared and const, so copies of the clip, in the cache or elsewhere, refer to one buffer.
    out.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(bytes.value));
    if (keep) effects_.emplace(out.name, out);
    return true;
}

void Audio::playBackgroundMusic(std::string_view file, bool loop) {
    if (recording_) record("playBackgroundMusic", {{"file", file}, {"loop", loop}});
    // Remembered before loading, so state() names the requested track even when it could not be
    // played.
    music_ = std::string(file);
    musicLoop_ = loop;
    AudioClip clip;
    if (!clipFor(file, false, clip)) {
        // The old track is replaced by silence rather than left playing.
        device_->stopMusic();
        musicStarted_ = false;
        return;
    }
    musicStarted_ = device_->playMusic(clip, loop);
}

void Audio::stopBackgroundMusic() {
    if (recording_) record("stopBackgroundMusic");
    device_->stopMusic();
    musicStarted_ = false;
}

// Both are needed: musicStarted_ tells whether the last start succeeded, and the device whether
// that track is still going.
bool Audio::isMusicPlaying() const { return musicStarted_ && device_->isMusicPlaying(); }

int Audio::playEffect(std::string_view file, bool loop, float pitch, float pan, float gain) {
    EffectParams p;
    p.loop = loop;
    // A pitch that is NaN, infinite, zero or negative becomes 1, while an out-of-range pan is
    // clamped, so 3 becomes 1.
    p.pitch = std::isfinite(pitch) && pitch > 0 ? pitch : 1.0f;
    p.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
    p.gain = clampUnit(gain);
    if (recording_)
        record("playEffect", {{"file", file}, {"loop", loop}, {"pitch", p.pitch}, {"pan", p.pan}, {"gain", p.gain}});
    AudioClip clip;
    if (!clipFor(file, true, clip)) return 0;
    // The number is used up even if the device then refuses, so ids can have gaps. Counting starts
    // at 1, which leaves 0 to mean failure, and stopEffect ignores it.
    int id = nextEffectId_++;
    if (!device_->playEffect(id, clip, p)) return 0;
    return id;
}

void Audio::stopEffect(int id) {
    if (recording_) record("stopEffect", {{"id", id}});
    if (id > 0) device_->stopEffect(id);
}

void Audio::stopAllEffects() {
    if (recording_) record("stopAllEffects");
    device_->stopAllEffects();
}

void Audio::preload(std::string_view file) {
    if (recording_) record("preload", {{"file", file}});
    // Effects already cached, by an earlier preload or by playEffect, are not sent to the device
    // again.
    if (effects_.find(file) != effects_.end()) return;
    AudioClip clip;
    if (clipFor(file, true, clip)) device_->loadEffect(clip);
}

void Audio::unload(std::string_view file) {
    if (recording_) record("unload", {{"file", file}});
    auto it = effects_.find(file);
    if (it == effects_.end()) return;
    // The device is told first, because erasing the entry destroys the name passed here.
    device_->unloadEffect(it->second.name);
    effects_.erase(it);
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = clampUnit(volume);
    if (recording_) record("setMusicVolume", {{"volume", musicVolume_}});
    device_->setMusicVolume(musicVolume_);
}

void Audio::setEffectsVolume(float volume) {
    effectsVolume_ = clampUnit(volume);
    if (recording_) record("setEffectsVolume", {{"volume", effectsVolume_}});
    device_->setEffectsVolume(effectsVolume_);
}

nlohmann::json Audio::callsJson() const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& c : calls_) out.push_back(c.toJson());
    return out;
}

nlohmann::json Audio::state() const {
    return {{"music", music_},
            {"musicLoop", musicLoop_},
            {"musicPlaying", isMusicPlaying()},
            {"musicVolume", musicVolume_},
            {"effectsVolume", effectsVolume_}};
}

// Returns to the starting state but keeps the current device and leaves recording_ as it is.
// Effect ids start again from 1, so an id from before the reset may later name a different effect.
void Audio::reset() {
    device_->stopMusic();
    device_->stopAllEffects();
    // Has to run before effects_ is cleared, which would lose the names to unload.
    for (const auto& [name, clip] : effects_) device_->unloadEffect(name);
    effects_.clear();
    music_.clear();
    musicLoop_ = false;
    musicStarted_ = false;
    musicVolume_ = effectsVolume_ = 1;
    device_->setMusicVolume(1);
    device_->setEffectsVolume(1);
    nextEffectId_ = 1;
    calls_.clear();
}

}  // namespace eng
