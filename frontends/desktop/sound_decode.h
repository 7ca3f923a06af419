#pragma once
// Sound files to 16-bit samples: effects decoded whole (MP3 or WAV), music
// decoded a little at a time from its bytes in memory (MP3). Samples stay at
// the file's own channel count: a mono effect is held once, not twice, and
// panned as it is mixed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct mpg123_handle_struct;

namespace desktop {

struct Pcm {
    int channels = 0;              // 1 or 2, interleaved
    std::vector<int16_t> samples;
    size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
};

// Decodes a whole MP3 or WAV file to samples at `rate` frames a second.
// False with `error` set (what was wrong, for the asset's one line).
bool decodeSound(const std::vector<uint8_t>& bytes, int rate, Pcm& out, std::string& error);

// An MP3 decoded as it plays. The bytes are shared, not copied, and fed to
// the decoder a few kilobytes at a time.
class Mp3Stream {
public:
    Mp3Stream() = default;
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // Decodes up to the first samples; false with `error` set when the bytes
    // are no MP3 at `rate`.
    bool open(std::shared_ptr<const std::vector<uint8_t>> bytes, int rate, std::string& error);
    int channels() const { return channels_; }
    // Up to `frames` frames into `out`; fewer only at the end of a track that
    // does not loop (0 once it has played out). A looping track starts again.
    size_t read(int16_t* out, size_t frames, bool loop);

private:
    bool restart();
    void release();

    std::shared_ptr<const std::vector<uint8_t>> bytes_;
    ::mpg123_handle_struct* handle_ = nullptr;
    size_t fed_ = 0;  // bytes given to the decoder so far
    int rate_ = 0;
    int channels_ = 0;
    bool ended_ = false;
};

}  // namespace desktop
