/*
 * Turns sound files into 16-bit samples at the mixing rate, with one or two channels.
 * decodeSound() decodes a whole clip, using SDL for a WAV and an Mp3Stream read to its end for
 * anything else. Mp3Stream can also be used alone to decode as the sound plays: open() feeds bytes
 * until the format is known, then read() feeds more whenever the decoder runs dry. fed_ marks how
 * far into the shared bytes the decoder has been given data, and ended_ stops all further reading.
 */
#include "sound_decode.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace desktop {
namespace {

// Input handed to the decoder at a time: it copies what it is fed.
constexpr size_t kFeedBytes = 4096;

// Needs 12 bytes: "RIFF", a four-byte size, then "WAVE". Other RIFF files fail here and are tried
// as MP3.
bool isWav(const std::vector<uint8_t>& b) {
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
}

mpg123_handle* newDecoder(int rate, std::string& error) {
    static std::once_flag once;
    // The library is set up once per process, even if two threads ask for a decoder together.
    std::call_once(once, [] { mpg123_init(); });
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) {
        error = std::string("no MP3 decoder: ") + mpg123_plain_strerror(err);
        return nullptr;
    }
    mpg123_param(h, MPG123_FLAGS, MPG123_QUIET, 0);
    // One output form whatever the file: 16-bit at the mixing rate.
    mpg123_format_none(h);
    // Allows mono and stereo alike, so a mono file stays mono and takes half the memory.
    if (mpg123_format(h, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_open_feed(h) != MPG123_OK) {
        // The message is read from the handle, so it has to be taken before the handle is deleted.
        error = std::string("MP3 decoder: ") + mpg123_strerror(h);
        mpg123_delete(h);
        return nullptr;
    }
    return h;
}

// Resamples interleaved frames by linear interpolation (a WAV at another rate).
std::vector<int16_t> toRate(const int16_t* in, size_t frames, int channels, double step) {
    std::vector<int16_t> out;
    // Without this, frames - 1 would wrap round to a huge count.
    if (frames == 0) return out;
    const auto n = static_cast<size_t>((frames - 1) / step) + 1;
    out.resize(n * size_t(channels));
    for (size_t i = 0; i < n; ++i) {
        const double pos = double(i) * step;
        const auto a = static_cast<size_t>(pos);
        // The last input frame has no successor, so it is blended with itself.
        const size_t b = std::min(a + 1, frames - 1);
        const double t = pos - double(a);
        for (int c = 0; c < channels; ++c) {
            const double va = in[a * size_t(channels) + size_t(c)], vb = in[b * size_t(channels) + size_t(c)];
            out[i * size_t(channels) + size_t(c)] = static_cast<int16_t>(std::lround(va + (vb - va) * t));
        }
    }
    return out;
}

bool decodeWav(const std::vector<uint8_t>& bytes, int rate, Pcm& out, std::string& error) {
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    // The 1 has SDL close rw, whether loading works or not.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) {
        error = std::string("not a readable WAV: ") + SDL_GetError();
        return false;
    }
    // More than two channels are mixed down to stereo; mono is left as it is.
    const int channels = std::min<int>(wav.channels, 2);
    SDL_AudioCVT cvt;
    // The rate is the same on both sides: SDL changes only the sample format and channels here,
    // and toRate() does the rest.
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, Uint8(channels), wav.freq) < 0) {
        SDL_FreeWAV(buf);
        error = std::string("WAV format not playable: ") + SDL_GetError();
        return false;
    }
    // SDL converts in place and the data can grow on the way, as 8-bit samples double when made
    // 16-bit; len_mult gives the room it needs.
    std::vector<uint8_t> work(size_t(len) * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), buf, len);
    SDL_FreeWAV(buf);
    cvt.buf = work.data();
    cvt.len = int(len);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        error = std::string("WAV conversion failed: ") + SDL_GetError();
        return false;
    }
    // len_cvt is filled in only by a conversion, so without one the loaded length counts.
    const size_t bytesOut = cvt.needed ? size_t(cvt.len_cvt) : size_t(len);
    const auto* s = reinterpret_cast<const int16_t*>(work.data());
    // Rounds down, which drops an incomplete frame at the end.
    const size_t frames = bytesOut / (sizeof(int16_t) * size_t(channels));
    out.channels = channels;
    if (wav.freq == rate)
        out.samples.assign(s, s + frames * size_t(channels));
    else
        out.samples = toRate(s, frames, channels, double(wav.freq) / rate);
    return true;
}

}  // namespace

bool decodeSound(const std::vector<uint8_t>& bytes, int rate, Pcm& out, std::string& error) {
    out = {};
    if (bytes.empty()) {
        error = "empty";
        return false;
    }
    if (isWav(bytes)) return decodeWav(bytes, rate, out, error);
    Mp3Stream s;
    // Borrows the caller's bytes: the empty deleter frees nothing. This works because s is gone
    // before the function returns.
    auto shared = std::shared_ptr<const std::vector<uint8_t>>(&bytes, [](const std::vector<uint8_t>*) {});
    if (!s.open(shared, rate, error)) return false;
    out.channels = s.channels();
    int16_t chunk[4096];
    // The buffer holds 4096 samples, so 2048 frames in stereo and 4096 in mono.
    const size_t frames = sizeof chunk / sizeof chunk[0] / size_t(out.channels);
    for (size_t n; (n = s.read(chunk, frames, false)) > 0;)
        out.samples.insert(out.samples.end(), chunk, chunk + n * size_t(out.channels));
    // Growing by chunks leaves spare capacity, which a cached effect would hold for as long as it
    // is loaded.
    out.samples.shrink_to_fit();
    if (out.samples.empty()) {
        error = "no sound in it";
        return false;
    }
    return true;
}

Mp3Stream::~Mp3Stream() { release(); }

void Mp3Stream::release() {
    if (handle_) mpg123_delete(handle_);
    handle_ = nullptr;
}

// Starts over with a new decoder at the first byte. channels_ is kept, as the same bytes at the
// same rate give the same form. If no decoder can be made, ended_ is set and read() stops.
bool Mp3Stream::restart() {
    release();
    std::string error;
    handle_ = newDecoder(rate_, error);
    fed_ = 0;
    ended_ = handle_ == nullptr;
    return handle_ != nullptr;
}

// Keeps a share of the bytes, so they outlive the caller's clip. On failure channels_ is still 0
// and no handle is left, which makes read() return 0.
bool Mp3Stream::open(std::shared_ptr<const std::vector<uint8_t>> bytes, int rate, std::string& error) {
    release();
    bytes_ = std::move(bytes);
    rate_ = rate;
    channels_ = 0;
    ended_ = false;
    fed_ = 0;
    if (!bytes_ || bytes_->empty()) {
        error = "empty";
        return false;
    }
    handle_ = newDecoder(rate, error);
    if (!handle_) return false;
    // Feed until the decoder knows the stream's form: that is what tells an
    // MP3 from anything else.
    while (channels_ == 0) {
        if (fed_ >= bytes_->size()) {
            error = "no MPEG audio frames in it";
            release();
            return false;
        }
        const size_t n = std::min(kFeedBytes, bytes_->size() - fed_);
        size_t done = 0;
        // No output buffer is given, so this only parses; the sound itself comes later through
        // read().
        const int r = mpg123_decode(handle_, bytes_->data() + fed_, n, nullptr, 0, &done);
        fed_ += n;
        if (r == MPG123_NEW_FORMAT) {
            long frameRate = 0;
            int ch = 0, enc = 0;
            mpg123_getformat(handle_, &frameRate, &ch, &enc);
            // Callers size their buffers by channels_, so nothing but 1 or 2 may get past this
            // point.
            if (ch < 1 || ch > 2 || enc != MPG123_ENC_SIGNED_16) {
                error = "unexpected MP3 output form";
                release();
                return false;
            }
            channels_ = ch;
        } else if (r != MPG123_NEED_MORE && r != MPG123_OK) {
            error = std::string("not an MP3: ") + mpg123_strerror(handle_);
            release();
            return false;
        }
    }
    return true;
}

// Returns whole frames, fewer than asked only once the track has ended. 512 stereo frames are 2048
// bytes, gathered over as many decoder calls as it takes.
size_t Mp3Stream::read(int16_t* out, size_t frames, bool loop) {
    if (!handle_ || channels_ == 0) return 0;
    const size_t want = frames * size_t(channels_) * sizeof(int16_t);
    auto* dst = reinterpret_cast<unsigned char*>(out);
    size_t have = 0;
    bool restarted = false;
    while (have < want && !ended_) {
        size_t done = 0;
        int r = mpg123_read(handle_, dst + have, want - have, &done);
        // Counted before the result is looked at, since a call that asks for more input may have
        // delivered some sound as well.
        have += done;
        if (r == MPG123_NEED_MORE) {
            if (fed_ < bytes_->size()) {
                const size_t n = std::min(kFeedBytes, bytes_->size() - fed_);
                mpg123_feed(handle_, bytes_->data() + fed_, n);
                fed_ += n;
                continue;
            }
            // Played out. A loop starts the track again (once per read, so a
            // track that decodes to nothing cannot spin here).
            if (!loop || restarted || !restart()) {
                ended_ = true;
                break;
            }
            restarted = true;
        } else if (r != MPG123_OK && r != MPG123_NEW_FORMAT && done == 0) {
            ended_ = true;  // a broken frame at the end ends the track
        }
    }
    return have / (size_t(channels_) * sizeof(int16_t));
}

}  // namespace desktop
