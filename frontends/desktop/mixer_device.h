#pragma once
// Plays the engine's sound through SDL2_mixer: one music stream, effects on
// mixer channels with their own gain and pan. SDL_mixer has no playback-rate
// control, so an effect with a pitch other than 1 plays a resampled copy of
// its decoded samples (linear interpolation, pitch rounded to 1/100, cached).
#include <map>
#include <set>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace desktop {

class MixerDevice : public eng::AudioDevice {
public:
    MixerDevice() = default;
    ~MixerDevice() override;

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

    // The pan law: -1 is all left, 1 all right, 0 both at full; 0..255 each.
    static std::pair<int, int> panLevels(float pan);
    // Mixer volume 0..128 for a gain times a volume.
    static int mixerVolume(float gain, float volume);
    // Resamples interleaved 16-bit frames to play `pitch` times faster.
    static std::vector<int16_t> resample(const int16_t* samples, size_t frames, int channels, float pitch);

private:
    Mix_Chunk* chunkFor(const eng::AudioClip& clip);
    void refuse(const std::string& name);
    Mix_Chunk* pitchedChunk(const std::string& name, Mix_Chunk* base, float pitch);
    void freeChunks();

    struct Pitched {
        std::vector<int16_t> samples;  // owned storage of the chunk
        Mix_Chunk* chunk = nullptr;
    };

    bool open_ = false;
    bool audioStarted_ = false;
    std::string error_;
    Mix_Music* music_ = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> musicBytes_;  // the stream reads from these
    bool musicStopped_ = true;
    float effectsVolume_ = 1;
    std::map<std::string, Mix_Chunk*> chunks_;
    // Sounds that did not decode: reported once, never decoded again.
    std::set<std::string> undecodable_;
    std::map<std::pair<std::string, int>, Pitched> pitched_;  // by name and pitch in hundredths
    std::vector<int> channelOwner_;   // effect id per mixer channel, 0 when none
    std::vector<float> channelGain_;
    int frequency_ = 0, channels_ = 0;
    uint16_t format_ = 0;
};

}  // namespace desktop
