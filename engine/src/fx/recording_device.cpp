/*
 * Implements an audio device that plays nothing and appends each call, with its arguments as JSON,
 * to calls_ in the order made. The open and music flags follow the calls, and the methods that
 * report success return true.
 */
#include "engine/audio.h"

namespace eng {

void RecordingDevice::record(std::string call, nlohmann::json args) {
    calls_.push_back({std::move(call), std::move(args)});
}

bool RecordingDevice::open() {
    open_ = true;
    record("open");
    return true;
}

void RecordingDevice::close() {
    open_ = false;
    // Closing also ends the music, with no separate "stopMusic" entry in the record.
    musicPlaying_ = false;
    record("close");
}

bool RecordingDevice::playMusic(const AudioClip& clip, bool loop) {
    // The flag stays set until stopMusic() or close(), even for a clip that does not loop.
    musicPlaying_ = true;
    record("playMusic", {{"file", clip.name}, {"loop", loop}});
    return true;
}

void RecordingDevice::stopMusic() {
    musicPlaying_ = false;
    record("stopMusic");
}

void RecordingDevice::setMusicVolume(float volume) { record("setMusicVolume", {{"volume", volume}}); }

bool RecordingDevice::loadEffect(const AudioClip& clip) {
    record("loadEffect", {{"file", clip.name}});
    return true;
}

void RecordingDevice::unloadEffect(const std::string& name) { record("unloadEffect", {{"file", name}}); }

bool RecordingDevice::playEffect(int id, const AudioClip& clip, const EffectParams& p) {
    // The id is recorded so that a later "stopEffect" entry can be matched to this one.
    record("playEffect",
           {{"id", id}, {"file", clip.name}, {"loop", p.loop}, {"pitch", p.pitch}, {"pan", p.pan}, {"gain", p.gain}});
    return true;
}

void RecordingDevice::stopEffect(int id) { record("stopEffect", {{"id", id}}); }

void RecordingDevice::stopAllEffects() { record("stopAllEffects"); }

void RecordingDevice::setEffectsVolume(float volume) { record("setEffectsVolume", {{"volume", volume}}); }

}  // namespace eng
