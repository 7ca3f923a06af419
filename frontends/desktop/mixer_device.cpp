#include "mixer_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "engine/assets.h"

namespace desktop {
namespace {

constexpr int kChannels = 32;
// The game's sounds are 22050 Hz; mixing at that rate keeps each decoded
// effect at half the memory a 44100 Hz mix needs, and loses nothing.
constexpr int kOutputRate = 22050;

// The sound libraries under SDL (ALSA's above all) print pages of their own
// when no device is there; the one line we print says what matters.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO)) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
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
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace

MixerDevice::~MixerDevice() { close(); }

bool MixerDevice::open() {
    if (open_) return true;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error_ = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    audioStarted_ = true;
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(kOutputRate, MIX_DEFAULT_FORMAT, 2, 512) != 0) {
        error_ = std::string("no audio: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
        return false;
    }
    Mix_QuerySpec(&frequency_, &format_, &channels_);
    int n = Mix_AllocateChannels(kChannels);
    channelOwner_.assign(static_cast<size_t>(n), 0);
    channelGain_.assign(static_cast<size_t>(n), 1.f);
    open_ = true;
    return true;
}

void MixerDevice::close() {
    if (open_) {
        Mix_HaltChannel(-1);
        stopMusic();
        freeChunks();
        Mix_CloseAudio();
        Mix_Quit();
        open_ = false;
    }
    if (audioStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audioStarted_ = false;
    }
}

void MixerDevice::refuse(const std::string& name) {
    // A broken file stays broken: one line for it, not one per play.
    undecodable_.insert(name);
    eng::Assets::get().fail(name, std::string("not a playable sound (") + Mix_GetError() + ")");
}

void MixerDevice::freeChunks() {
    for (auto& [key, p] : pitched_) Mix_FreeChunk(p.chunk);
    pitched_.clear();
    for (auto& [name, c] : chunks_) Mix_FreeChunk(c);
    chunks_.clear();
}

bool MixerDevice::playMusic(const eng::AudioClip& clip, bool loop) {
    stopMusic();
    if (!clip.bytes || clip.bytes->empty() || undecodable_.count(clip.name)) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(clip.bytes->data(), static_cast<int>(clip.bytes->size()));
    music_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!music_) {
        refuse(clip.name);
        return false;
    }
    musicBytes_ = clip.bytes;
    // SDL_mixer plays once for 1 and forever for -1.
    if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
        SDL_Log("music %s: %s", clip.name.c_str(), Mix_GetError());
        return false;
    }
    musicStopped_ = false;
    return true;
}

void MixerDevice::stopMusic() {
    musicStopped_ = true;
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
    musicBytes_.reset();
}

bool MixerDevice::isMusicPlaying() const { return !musicStopped_ && Mix_PlayingMusic() != 0; }

int MixerDevice::mixerVolume(float gain, float volume) {
    float v = std::clamp(gain, 0.f, 1.f) * std::clamp(volume, 0.f, 1.f);
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

void MixerDevice::setMusicVolume(float volume) { Mix_VolumeMusic(mixerVolume(1, volume)); }

Mix_Chunk* MixerDevice::chunkFor(const eng::AudioClip& clip) {
    if (auto it = chunks_.find(clip.name); it != chunks_.end()) return it->second;
    if (!clip.bytes || clip.bytes->empty() || undecodable_.count(clip.name)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(clip.bytes->data(), static_cast<int>(clip.bytes->size()));
    // The chunk is decoded into its own buffer, so the bytes may go.
    Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!c) {
        refuse(clip.name);
        return nullptr;
    }
    chunks_[clip.name] = c;
    return c;
}

bool MixerDevice::loadEffect(const eng::AudioClip& clip) { return chunkFor(clip) != nullptr; }

void MixerDevice::unloadEffect(const std::string& name) {
    // Mix_FreeChunk halts the channels that play the chunk.
    for (auto it = pitched_.begin(); it != pitched_.end();) {
        if (it->first.first == name) {
            Mix_FreeChunk(it->second.chunk);
            it = pitched_.erase(it);
        } else {
            ++it;
        }
    }
    if (auto it = chunks_.find(name); it != chunks_.end()) {
        Mix_FreeChunk(it->second);
        chunks_.erase(it);
    }
}

std::vector<int16_t> MixerDevice::resample(const int16_t* samples, size_t frames, int channels, float pitch) {
    std::vector<int16_t> out;
    if (frames == 0 || channels <= 0 || !(pitch > 0)) return out;
    const auto outFrames = static_cast<size_t>(std::floor((frames - 1) / static_cast<double>(pitch))) + 1;
    out.resize(outFrames * static_cast<size_t>(channels));
    for (size_t i = 0; i < outFrames; ++i) {
        double pos = i * static_cast<double>(pitch);
        auto a = static_cast<size_t>(pos);
        size_t b = std::min(a + 1, frames - 1);
        double t = pos - static_cast<double>(a);
        for (int c = 0; c < channels; ++c) {
            double va = samples[a * channels + c], vb = samples[b * channels + c];
            out[i * channels + c] = static_cast<int16_t>(std::lround(va + (vb - va) * t));
        }
    }
    return out;
}

Mix_Chunk* MixerDevice::pitchedChunk(const std::string& name, Mix_Chunk* base, float pitch) {
    int hundredths = static_cast<int>(std::lround(pitch * 100));
    if (hundredths == 100 || hundredths <= 0) return base;
    // Only 16-bit output is resampled; other formats play at their own rate.
    if (format_ != AUDIO_S16SYS || channels_ <= 0) return base;
    auto key = std::make_pair(name, hundredths);
    if (auto it = pitched_.find(key); it != pitched_.end()) return it->second.chunk;
    const size_t frames = base->alen / (sizeof(int16_t) * static_cast<size_t>(channels_));
    Pitched p;
    p.samples = resample(reinterpret_cast<const int16_t*>(base->abuf), frames, channels_, hundredths / 100.f);
    if (p.samples.empty()) return base;
    p.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(p.samples.data()),
                                static_cast<Uint32>(p.samples.size() * sizeof(int16_t)));
    if (!p.chunk) return base;
    Mix_Chunk* c = p.chunk;
    pitched_.emplace(key, std::move(p));  // the vector's buffer moves with it
    return c;
}

std::pair<int, int> MixerDevice::panLevels(float pan) {
    float p = std::clamp(std::isfinite(pan) ? pan : 0.f, -1.f, 1.f);
    int left = static_cast<int>(std::lround(255 * (p > 0 ? 1 - p : 1)));
    int right = static_cast<int>(std::lround(255 * (p < 0 ? 1 + p : 1)));
    return {left, right};
}

bool MixerDevice::playEffect(int id, const eng::AudioClip& clip, const eng::EffectParams& params) {
    Mix_Chunk* c = chunkFor(clip);
    if (!c) return false;
    c = pitchedChunk(clip.name, c, params.pitch);
    int ch = Mix_PlayChannel(-1, c, params.loop ? -1 : 0);
    if (ch < 0) return false;  // every channel busy: the effect is dropped
    auto slot = static_cast<size_t>(ch);
    if (slot >= channelOwner_.size()) {
        channelOwner_.resize(slot + 1, 0);
        channelGain_.resize(slot + 1, 1.f);
    }
    channelOwner_[slot] = id;
    channelGain_[slot] = params.gain;
    Mix_Volume(ch, mixerVolume(params.gain, effectsVolume_));
    auto [left, right] = panLevels(params.pan);
    // A reused channel keeps its old panning unless it is set every time.
    Mix_SetPanning(ch, static_cast<Uint8>(left), static_cast<Uint8>(right));
    return true;
}

void MixerDevice::stopEffect(int id) {
    for (size_t ch = 0; ch < channelOwner_.size(); ++ch) {
        if (channelOwner_[ch] == id) {
            Mix_HaltChannel(static_cast<int>(ch));
            channelOwner_[ch] = 0;
        }
    }
}

void MixerDevice::stopAllEffects() {
    Mix_HaltChannel(-1);
    std::fill(channelOwner_.begin(), channelOwner_.end(), 0);
}

void MixerDevice::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.f, 1.f);
    // Sounds already playing follow the new volume at once.
    for (size_t ch = 0; ch < channelGain_.size(); ++ch)
        Mix_Volume(static_cast<int>(ch), mixerVolume(channelGain_[ch], effectsVolume_));
}

}  // namespace desktop
