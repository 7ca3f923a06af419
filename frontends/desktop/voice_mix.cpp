/*
 * Adds sounds into 32-bit stereo sums and clips them to 16 bits at the end, so overlapping voices
 * do not wrap at the 16-bit limit. mixVoice resamples and pans a voice; mixSamples adds stream
 * samples at one level, frame for frame. Both add to what sum already holds, so it must be zeroed
 * before the first of them.
 */
#include "voice_mix.h"

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {
constexpr int kFracBits = 16;
constexpr uint64_t kFracMask = (uint64_t(1) << kFracBits) - 1;

int32_t scaled(int32_t sample, int level) { return int32_t((int64_t(sample) * level) >> 15); }
}  // namespace

uint32_t pitchStep(float pitch) {
    const long hundredths = std::isfinite(pitch) ? std::lround(double(pitch) * 100) : 100;
    if (hundredths <= 0) return 1u << kFracBits;
    // A pitch of 1.5 is 150 hundredths and becomes 98304, one and a half frames in 16.16.
    return uint32_t((uint64_t(hundredths) << kFracBits) / 100);
}

bool mixVoice(Voice& v, int32_t* sum, size_t frames) {
    if (!v.pcm) return false;
    const size_t count = v.pcm->frames();
    const int ch = v.pcm->channels;
    if (count == 0 || ch < 1) return false;
    const int16_t* s = v.pcm->samples.data();
    const uint64_t end = uint64_t(count) << kFracBits;
    for (size_t i = 0; i < frames; ++i) {
        if (v.position >= end) {
            if (!v.loop) return false;
            // Keeps the overshoot: a loop of 100 frames left at 100.5 goes on from 0.5.
            v.position %= end;
        }
        const size_t a = size_t(v.position >> kFracBits);
        const auto t = int32_t(v.position & kFracMask);
        // The frame after the last is the first again in a loop, else the last.
        const size_t b = a + 1 < count ? a + 1 : (v.loop ? 0 : a);
        // For mono, ch - 1 is 0, so both sides read the same sample.
        int32_t l = s[a * size_t(ch)], r = s[a * size_t(ch) + size_t(ch - 1)];
        if (t != 0) {
            const int32_t lb = s[b * size_t(ch)], rb = s[b * size_t(ch) + size_t(ch - 1)];
            // The difference and t can each reach 65535, too much for a 32-bit product.
            l += int32_t((int64_t(lb - l) * t) >> kFracBits);
            r += int32_t((int64_t(rb - r) * t) >> kFracBits);
        }
        sum[2 * i] += scaled(l, v.left);
        sum[2 * i + 1] += scaled(r, v.right);
        v.position += v.step;
    }
    return v.loop || v.position < end;
}

void mixSamples(const int16_t* in, int channels, size_t frames, int level, int32_t* sum) {
    for (size_t i = 0; i < frames; ++i) {
        const int32_t l = in[i * size_t(channels)], r = in[i * size_t(channels) + size_t(channels - 1)];
        sum[2 * i] += scaled(l, level);
        sum[2 * i + 1] += scaled(r, level);
    }
}

void clipInto(const int32_t* sum, int16_t* out, size_t samples) {
    for (size_t i = 0; i < samples; ++i) out[i] = int16_t(std::clamp<int32_t>(sum[i], -32768, 32767));
}

}  // namespace desktop
