#pragma once
// The audio API the game calls (one background music track, fire-and-forget
// effects, two volumes) and the device interface behind it. When asked to
// (headless runs and tests), the front object records every call the game
// makes, whatever device plays them, so a run can dump and check what would
// have been heard; a game for players records nothing, so nothing grows.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace eng {

// One recorded call: its name and arguments.
struct AudioCall {
    std::string call;
    nlohmann::json args = nlohmann::json::object();
    nlohmann::json toJson() const { return {{"call", call}, {"args", args}}; }
    bool operator==(const AudioCall&) const = default;
};

// A sound file as handed to a device: the asset name, its full path on disk
// and its bytes (shared, so a streaming device may keep them while playing).
struct AudioClip {
    std::string name;
    std::string path;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
};

struct EffectParams {
    bool loop = false;
    float pitch = 1;  // playback-rate factor, > 0
    float pan = 0;    // -1 left .. 1 right
    float gain = 1;   // 0..1, multiplied with the effects volume
};

// What plays the sound. Volumes are 0..1 and already clamped; an effect's
// loudness is its gain times the effects volume. Calls arrive only between
// a successful open() and close().
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // False if no sound can be played; the front then falls back to silence.
    virtual bool open() = 0;
    virtual void close() = 0;

    // Starts a music stream, replacing the one playing.
    virtual bool playMusic(const AudioClip& clip, bool loop) = 0;
    virtual void stopMusic() = 0;
    // False once a non-looping track has played out or after stopMusic.
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    // Decodes an effect ahead of its first play; play may be called without it.
    virtual bool loadEffect(const AudioClip& clip) = 0;
    virtual void unloadEffect(const std::string& name) = 0;
    // `id` is the front's handle for the playing sound (stopEffect names it).
    virtual bool playEffect(int id, const AudioClip& clip, const EffectParams& params) = 0;
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// A device that plays nothing and keeps nothing: where no sound can be heard.
class SilentDevice : public AudioDevice {
public:
    bool open() override { return true; }
    void close() override { musicPlaying_ = false; }
    bool playMusic(const AudioClip&, bool) override { return musicPlaying_ = true; }
    void stopMusic() override { musicPlaying_ = false; }
    bool isMusicPlaying() const override { return musicPlaying_; }
    void setMusicVolume(float) override {}
    bool loadEffect(const AudioClip&) override { return true; }
    void unloadEffect(const std::string&) override {}
    bool playEffect(int, const AudioClip&, const EffectParams&) override { return true; }
    void stopEffect(int) override {}
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}

private:
    bool musicPlaying_ = false;
};

// A silent device that records every call made to it (tests).
class RecordingDevice : public AudioDevice {
public:
    bool open() override;
    void close() override;
    bool playMusic(const AudioClip& clip, bool loop) override;
    void stopMusic() override;
    bool isMusicPlaying() const override { return musicPlaying_; }
    void setMusicVolume(float volume) override;
    bool loadEffect(const AudioClip& clip) override;
    void unloadEffect(const std::string& name) override;
    bool playEffect(int id, const AudioClip& clip, const EffectParams& params) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;

    // Pretends the music track played out (tests of non-looping music).
    void endMusic() { musicPlaying_ = false; }
    bool isOpen() const { return open_; }
    const std::vector<AudioCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    void record(std::string call, nlohmann::json args = nlohmann::json::object());
    std::vector<AudioCall> calls_;
    bool open_ = false;
    bool musicPlaying_ = false;
};

class Audio {
public:
    static Audio& get();

    // Installs and opens a device (the old one is closed). A device that
    // fails to open is reported and replaced by a SilentDevice. Volumes,
    // preloaded effects and the music that plays (from its start) carry
    // over; playing effects do not.
    void setDevice(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() { return *device_; }

    // --- music ------------------------------------------------------------
    // Replaces the current music. A missing file is reported; nothing plays.
    void playBackgroundMusic(std::string_view file, bool loop = false);
    void stopBackgroundMusic();
    bool isMusicPlaying() const;
    // The music last started (kept after it stops), empty if none.
    const std::string& currentMusic() const { return music_; }

    // --- effects ----------------------------------------------------------
    // Starts an effect (also at effects volume 0) and returns its id, or 0
    // when the file cannot be read (reported).
    int playEffect(std::string_view file, bool loop = false, float pitch = 1.0f, float pan = 0.0f,
                   float gain = 1.0f);
    void stopEffect(int id);
    void stopAllEffects();
    // Reads and decodes an effect ahead of its first play.
    void preload(std::string_view file);
    void unload(std::string_view file);

    // --- volumes (clamped to 0..1) ---------------------------------------------
    void setMusicVolume(float volume);
    float getMusicVolume() const { return musicVolume_; }
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return effectsVolume_; }

    // --- record ---------------------------------------------------------------
    // Off by default; while on, every call above is kept, in order, with its
    // arguments after clamping.
    void setRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    const std::vector<AudioCall>& calls() const { return calls_; }
    nlohmann::json callsJson() const;
    void clearCalls() { calls_.clear(); }
    // {"music", "musicLoop", "musicPlaying", "musicVolume", "effectsVolume"} for state dumps.
    nlohmann::json state() const;

    // Stops everything, drops preloaded effects and the record, restores
    // full volumes; the device stays (tests and restarts).
    void reset();

    ~Audio();

private:
    Audio();
    void record(std::string call, nlohmann::json args = nlohmann::json::object());
    // The clip for a sound file, read through the asset resolver; effects are kept.
    bool clipFor(std::string_view file, bool keep, AudioClip& out);

    std::unique_ptr<AudioDevice> device_;
    std::vector<AudioCall> calls_;
    bool recording_ = false;
    std::map<std::string, AudioClip, std::less<>> effects_;
    std::string music_;
    bool musicLoop_ = false;
    bool musicStarted_ = false;
    float musicVolume_ = 1, effectsVolume_ = 1;
    int nextEffectId_ = 1;
};

}  // namespace eng
