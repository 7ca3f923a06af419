#pragma once
// Mixing playing sounds into the device's stereo buffer: plain data in, sums
// out, no device. A voice steps through its samples at its pitch (linear
// interpolation between frames, 16.16 fixed point), so a pitched effect needs
// no copy of its own; a mono voice is panned as it is mixed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "sound_decode.h"

namespace desktop {

// Full level of a voice's side: the sample as it is.
constexpr int kUnityLevel = 1 << 15;

struct Voice {
    std::shared_ptr<const Pcm> pcm;  // held while it plays, even once unloaded
    uint64_t position = 0;           // frame position, 16.16
    uint32_t step = 1u << 16;        // frames per output frame, 16.16 (the pitch)
    bool loop = false;
    int left = kUnityLevel, right = kUnityLevel;  // levels, kUnityLevel is full
};

// The pitch as a step, in hundredths as the game asks (0 and less: 1).
uint32_t pitchStep(float pitch);
// Adds `frames` stereo frames of `v` into `sum` and moves it on. False once
// the voice has played out (a looping one never does).
bool mixVoice(Voice& v, int32_t* sum, size_t frames);
// Adds mono or stereo samples read from a stream at `level` into `sum`.
void mixSamples(const int16_t* in, int channels, size_t frames, int level, int32_t* sum);
// The sums as 16-bit output, clipped.
void clipInto(const int32_t* sum, int16_t* out, size_t samples);

}  // namespace desktop
