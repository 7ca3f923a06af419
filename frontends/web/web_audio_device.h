#pragma once
// Plays the engine's sound through the browser's Web Audio (page_library.js):
// one music source, effects with their own playback rate, pan and gain.
// Decoding is the browser's and asynchronous; a context stays silent until
// the player's first touch, as browsers require, and then plays what the
// game has started meanwhile.
#include <string>

#include "engine/audio.h"

namespace web {

class WebAudioDevice : public eng::AudioDevice {
public:
    ~WebAudioDevice() override;
    bool open() override;
    void close() override;
    bool playMusic(const eng::AudioClip& clip, bool loop) override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    bool loadEffect(const eng::AudioClip& clip) override;
    void unloadEffect(const std::string& name) override;
    bool playEffect(int id, const eng::AudioClip& clip, const eng::EffectParams& params) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;

private:
    bool open_ = false;
};

}  // namespace web
