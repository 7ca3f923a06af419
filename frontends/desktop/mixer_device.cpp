/*
 * Sound reaches the device through feed(), which SDL calls on its own thread; mix() there sums the
 * music and the busy channels into 32-bit totals and clips them to 16 bits. The public methods run
 * on the game's side and take Locked before touching channels_, music_ or the levels that mix()
 * reads. Decoding and cache lookups stay outside that lock, so a slow decode does not hold up the
 * sound. open() must succeed before playMusic() or playEffect() does anything, while volumes can
 * be set earlier and are kept.
 */
#include "mixer_device.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "engine/assets.h"

namespace desktop {
namespace {

constexpr int kChannels = 32;
// The game's sounds are 22050 Hz: mixing at that rate decodes them as they
// are, at half the memory a 44100 Hz mix needs, and loses nothing.
constexpr int kOutputRate = 22050;
// About 23 ms of sound per callback at 22050 Hz, which is also roughly how late a new effect can
// start.
constexpr int kBufferFrames = 512;

// The sound libraries under SDL (ALSA's above all) print pages of their own
// when no device is there; the one line we print says what matters.
class QuietStderr {
public:
    // Swaps the process's descriptor rather than a C++ stream, so writes made inside C libraries
    // are caught too.
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            // The duplicate keeps /dev/null open, so the first descriptor can be closed at once.
            dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    // A copy would restore and close the same saved descriptor twice.
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// Holds the device's thread off while the mixer's state changes.
class Locked {
public:
    explicit Locked(SDL_AudioDeviceID d) : d_(d) {
        // Device 0 means not open: no callback can run then, so the setters work without a lock.
        if (d_) SDL_LockAudioDevice(d_);
    }
    ~Locked() {
        if (d_) SDL_UnlockAudioDevice(d_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SDL_AudioDeviceID d_;
};

// Scales a volume of 0..kMaxVolume and a pan of 0..255 to a mixing level: 128 and 255 give
// kUnityLevel, 64 and 255 give half of it. The product is taken in 64 bits and divided last, so
// small volumes are not rounded away early.
int level(int volume, int pan) {
    return int(int64_t(volume) * pan * kUnityLevel / (int64_t(MixerDevice::kMaxVolume) * 255));
}

}  // namespace

// The callback holds a bare pointer to this object, so the device has to be closed before the
// members go.
MixerDevice::~MixerDevice() { close(); }

bool MixerDevice::open() {
    if (open_) return true;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    // Remembers that close() owes SDL one matching SDL_QuitSubSystem() call.
    audioStarted_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = &MixerDevice::feed;
    want.userdata = this;
    // SDL converts to whatever the hardware takes; the mix stays in this form.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        error_ = std::string("no audio: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        return false;
    }
    // The device opens paused, so mix() cannot run until the buffers and channels below are ready
    // and the pause is lifted.
    channels_.assign(kChannels, Channel{});
    // Two samples per frame, left and right interleaved, at the buffer size SDL really granted.
    sum_.assign(size_t(have.samples) * 2, 0);
    streamed_.assign(size_t(have.samples) * 2, 0);
    open_ = true;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

// Can be called twice or after a failed open(): each step checks or clears its own state. The
// device goes first because its thread reads everything released below. The names in undecodable_
// are kept, so a broken sound is not tried again after a reopen.
void MixerDevice::close() {
    if (device_) {
        SDL_CloseAudioDevice(device_);  // the device's thread is gone after this
        device_ = 0;
    }
    channels_.clear();
    music_.reset();
    musicPlaying_ = false;
    effects_.clear();
    open_ = false;
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
}

void MixerDevice::feed(void* self, Uint8* stream, int len) {
    auto* m = static_cast<MixerDevice*>(self);
    // SDL counts bytes and mix() counts stereo frames of 4 bytes: 2048 bytes are 512 frames.
    m->mix(reinterpret_cast<int16_t*>(stream), size_t(len) / (2 * sizeof(int16_t)));
}

void MixerDevice::mix(int16_t* out, size_t frames) {
    if (sum_.size() < frames * 2) sum_.resize(frames * 2);  // only if SDL asks for more than it said
    // Voices are added on top of each other, so the totals have to start from silence.
    std::fill(sum_.begin(), sum_.begin() + long(frames * 2), 0);
    if (music_ && musicPlaying_) {
        bool on = true;
        if (music_->stream) {
            if (streamed_.size() < frames * 2) streamed_.resize(frames * 2);
            const size_t n = music_->stream->read(streamed_.data(), frames, music_->loop);
            mixSamples(streamed_.data(), music_->stream->channels(), n, musicLevel_, sum_.data());
            // A short read means the track has ended; what was read is still heard.
            on = n == frames;
        } else {
            // Set anew for each buffer, so a volume change reaches a WAV track as it does a
            // streamed one.
            music_->whole.left = music_->whole.right = musicLevel_;
            on = mixVoice(music_->whole, sum_.data(), frames);
        }
        // Only the flag drops here; music_ itself stays until stopMusic() or close() releases it
        // on the caller's side.
        if (!on) musicPlaying_ = false;
    }
    for (Channel& c : channels_) {
        if (!c.owner) continue;
        if (!mixVoice(c.voice, sum_.data(), frames)) {
            c.owner = 0;
            c.voice.pcm.reset();
        }
    }
    // Clipping once, after all the adding, lets loud voices cancel each other before anything is
    // cut off.
    clipInto(sum_.data(), out, frames * 2);
}

void MixerDevice::refuse(const std::string& name, const std::string& why) {
    // A broken file stays broken: one line for it, not one per play.
    undecodable_.insert(name);
    eng::Assets::get().fail(name, "not a playable sound (" + why + ")");
}

// The old track stops first, so a call that fails leaves silence. The new one is built completely
// before the lock is taken, and the callback sees either no music or a ready track.
bool MixerDevice::playMusic(const eng::AudioClip& clip, bool loop) {
    stopMusic();
    if (!open_ || !clip.bytes || clip.bytes->empty() || undecodable_.count(clip.name)) return false;
    auto music = std::make_unique<Music>();
    music->loop = loop;
    std::string why;
    const bool wav = clip.bytes->size() >= 4 && std::equal(clip.bytes->begin(), clip.bytes->begin() + 4, "RIFF");
    if (wav) {
        auto pcm = std::make_shared<Pcm>();
        if (!decodeSound(*clip.bytes, kOutputRate, *pcm, why)) {
            refuse(clip.name, why);
            return false;
        }
        music->whole.pcm = std::move(pcm);
        music->whole.loop = loop;
    } else {
        // Streamed from the clip's bytes, which it shares.
        music->stream = std::make_unique<Mp3Stream>();
        if (!music->stream->open(clip.bytes, kOutputRate, why)) {
            refuse(clip.name, why);
            return false;
        }
    }
    Locked lock(device_);
    music_ = std::move(music);
    musicPlaying_ = true;
    return true;
}

void MixerDevice::stopMusic() {
    // Declared outside the inner block so that it is destroyed after the lock is released.
    std::unique_ptr<Music> old;
    {
        Locked lock(device_);
        musicPlaying_ = false;
        old = std::move(music_);
    }
    // The decoder goes outside the lock.
}

// Atomic, so it can be read without stopping the device's thread.
bool MixerDevice::isMusicPlaying() const { return musicPlaying_; }

// Both factors are clamped to 0..1 before they are multiplied: a gain of 0.5 at volume 0.5 gives
// 0.25 * 128 = 32.
int MixerDevice::mixerVolume(float gain, float volume) {
    float v = std::clamp(gain, 0.f, 1.f) * std::clamp(volume, 0.f, 1.f);
    return static_cast<int>(std::lround(v * kMaxVolume));
}

void MixerDevice::setMusicVolume(float volume) {
    Locked lock(device_);
    // Music has no pan, so it takes the full 255 on both sides.
    musicLevel_ = level(mixerVolume(1, volume), 255);
}

// Decoded samples are cached by name alone: a clip with the same name but other bytes gets the old
// samples until unloadEffect() drops them. The device's thread never looks at effects_, so no lock
// is needed.
std::shared_ptr<const Pcm> MixerDevice::effectFor(const eng::AudioClip& clip) {
    if (auto it = effects_.find(clip.name); it != effects_.end()) return it->second;
    if (!clip.bytes || clip.bytes->empty() || undecodable_.count(clip.name)) return nullptr;
    auto pcm = std::make_shared<Pcm>();
    std::string why;
    if (!decodeSound(*clip.bytes, kOutputRate, *pcm, why)) {
        refuse(clip.name, why);
        return nullptr;
    }
    effects_[clip.name] = pcm;
    return pcm;
}

bool MixerDevice::loadEffect(const eng::AudioClip& clip) { return effectFor(clip) != nullptr; }

void MixerDevice::unloadEffect(const std::string& name) {
    // Voices playing it hold its samples and finish; then they go.
    effects_.erase(name);
}

size_t MixerDevice::loadedBytes() const {
    size_t n = 0;
    for (const auto& [name, pcm] : effects_) n += pcm->samples.size() * sizeof(int16_t);
    return n;
}

// Turns down only the side away from the pan: 0.5 gives left 128 and right 255. A NaN or infinite
// pan counts as centre, since clamping would let NaN through to the rounding.
std::pair<int, int> MixerDevice::panLevels(float pan) {
    float p = std::clamp(std::isfinite(pan) ? pan : 0.f, -1.f, 1.f);
    int left = static_cast<int>(std::lround(255 * (p > 0 ? 1 - p : 1)));
    int right = static_cast<int>(std::lround(255 * (p < 0 ? 1 + p : 1)));
    return {left, right};
}

// Call with the device locked, because mix() reads these levels.
void MixerDevice::setLevels(Channel& c) const {
    const int v = mixerVolume(c.gain, effectsVolume_);
    c.voice.left = level(v, c.pan[0]);
    c.voice.right = level(v, c.pan[1]);
}

// Needs an id above 0: 0 marks a free channel, and stopEffect() and effectVolume() ignore anything
// lower.
bool MixerDevice::playEffect(int id, const eng::AudioClip& clip, const eng::EffectParams& params) {
    if (!open_) return false;
    std::shared_ptr<const Pcm> pcm = effectFor(clip);
    if (!pcm) return false;
    Locked lock(device_);
    auto free = std::find_if(channels_.begin(), channels_.end(), [](const Channel& c) { return c.owner == 0; });
    if (free == channels_.end()) return false;  // every voice busy: the effect is dropped
    Channel& c = *free;
    c.owner = id;
    c.gain = params.gain;
    auto [left, right] = panLevels(params.pan);
    c.pan[0] = left;
    c.pan[1] = right;
    // Clears what the channel's last effect left behind. The levels are wiped with it, so
    // setLevels() has to come after.
    c.voice = Voice{};
    // The voice's own reference keeps the samples alive if the effect is unloaded while it plays.
    c.voice.pcm = std::move(pcm);
    c.voice.loop = params.loop;
    c.voice.step = pitchStep(params.pitch);
    setLevels(c);
    return true;
}

void MixerDevice::stopEffect(int id) {
    if (id <= 0) return;
    Locked lock(device_);
    // Goes through every channel, since playEffect() does not stop one id from being used on
    // several.
    for (Channel& c : channels_)
        if (c.owner == id) {
            c.owner = 0;
            c.voice.pcm.reset();
        }
}

void MixerDevice::stopAllEffects() {
    Locked lock(device_);
    for (Channel& c : channels_) {
        c.owner = 0;
        c.voice.pcm.reset();
    }
}

void MixerDevice::setEffectsVolume(float volume) {
    Locked lock(device_);
    effectsVolume_ = std::clamp(volume, 0.f, 1.f);
    // Sounds already playing follow the new volume at once.
    for (Channel& c : channels_) setLevels(c);
}

int MixerDevice::playingEffects() const {
    Locked lock(device_);
    return int(std::count_if(channels_.begin(), channels_.end(), [](const Channel& c) { return c.owner != 0; }));
}

int MixerDevice::effectVolume(int id) const {
    Locked lock(device_);
    for (const Channel& c : channels_)
        if (id > 0 && c.owner == id) return mixerVolume(c.gain, effectsVolume_);
    return -1;
}

}  // namespace desktop
