#pragma once
// The sound device of the library until a phone build brings its own: it
// plays nothing and, unlike the engine's RecordingDevice, keeps no record,
// so a session of any length holds nothing more for it.
#include "engine/audio.h"

namespace android {

class SilentDevice : public eng::AudioDevice {
public:
    bool open() override { return true; }
    void close() override { musicPlaying_ = false; }
    // A track counts as playing until it is stopped, as the music state expects.
    bool playMusic(const eng::AudioClip&, bool) override {
        musicPlaying_ = true;
        return true;
    }
    void stopMusic() override { musicPlaying_ = false; }
    bool isMusicPlaying() const override { return musicPlaying_; }
    void setMusicVolume(float) override {}
    bool loadEffect(const eng::AudioClip&) override { return true; }
    void unloadEffect(const std::string&) override {}
    bool playEffect(int, const eng::AudioClip&, const eng::EffectParams&) override { return true; }
    void stopEffect(int) override {}
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}

private:
    bool musicPlaying_ = false;
};

}  // namespace android
