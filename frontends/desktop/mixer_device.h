#pragma once
// Plays the engine's sound on an SDL audio device with a mixer of our own:
// one music stream decoded as it plays, effects decoded whole at load (at
// their own channel count) on up to 32 voices with their own gain, pan and
// pitch. Only SDL's core and an MP3 decoder are loaded: no codec or synth
// library the game never uses.
#include <SDL.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.h"
#include "sound_decode.h"
#include "voice_mix.h"

namespace desktop {

class MixerDevice : public eng::AudioDevice {
public:
    MixerDevice() = default;
    ~MixerDevice() override;
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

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

    bool isOpen() const { return open_; }
    // Why open() failed, for the one-line report.
    const std::string& lastError() const { return error_; }
    // Effects playing now.
    int playingEffects() const;
    // The volume (0..kMaxVolume) effect `id` plays at; -1 when it is not playing.
    int effectVolume(int id) const;
    // Decoded effects held, and their samples' bytes.
    size_t loadedEffects() const { return effects_.size(); }
    size_t loadedBytes() const;

    static constexpr int kMaxVolume = 128;
    // The pan law: -1 is all left, 1 all right, 0 both at full; 0..255 each.
    static std::pair<int, int> panLevels(float pan);
    // Volume 0..kMaxVolume for a gain times a volume.
    static int mixerVolume(float gain, float volume);

private:
    struct Channel {
        int owner = 0;  // the effect's id, 0 when free
        float gain = 1;
        int pan[2] = {255, 255};
        Voice voice;
    };
    // A track: streamed from MP3 bytes, or decoded whole (a WAV).
    struct Music {
        std::unique_ptr<Mp3Stream> stream;
        Voice whole;
        bool loop = false;
    };

    static void feed(void* self, Uint8* stream, int len);
    void mix(int16_t* out, size_t frames);
    std::shared_ptr<const Pcm> effectFor(const eng::AudioClip& clip);
    void refuse(const std::string& name, const std::string& why);
    void setLevels(Channel& c) const;

    bool open_ = false;
    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::string error_;
    std::map<std::string, std::shared_ptr<const Pcm>> effects_;
    // Sounds that did not decode: reported once, never decoded again.
    std::set<std::string> undecodable_;
    // Touched by the device's thread: changed only with the device locked.
    std::vector<Channel> channels_;
    std::unique_ptr<Music> music_;
    int musicLevel_ = kUnityLevel;
    std::atomic<bool> musicPlaying_{false};
    float effectsVolume_ = 1;
    std::vector<int32_t> sum_;
    std::vector<int16_t> streamed_;
};

}  // namespace desktop
