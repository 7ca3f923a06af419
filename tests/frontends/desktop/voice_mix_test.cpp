// The mixing rule: voices stepped at their pitch, panned, looped, summed and
// clipped, on tiny sample tables.
#include "voice_mix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using desktop::Pcm;
using desktop::Voice;

// Small sample tables become voices, mixVoice adds them to an interleaved 32-bit sum, and clipInto
// narrows that sum to 16 bits at the end. The tests check a single voice on silence, the
// conversion from pitch to step, and several sources added together before clipping.
std::shared_ptr<const Pcm> pcm(int channels, std::vector<int16_t> samples) {
    auto p = std::make_shared<Pcm>();
    p->channels = channels;
    p->samples = std::move(samples);
    return p;
}

// Mixes `frames` frames of `v` on silence: the left and right sums, and
// whether the voice still plays.
struct Mixed {
    std::vector<int32_t> left, right;
    bool playing;
};
Mixed mixAlone(Voice v, size_t frames) {
    // Two entries a frame, left then right. They must start at zero because mixing adds to what is
    // there.
    std::vector<int32_t> sum(frames * 2, 0);
    Mixed m;
    m.playing = desktop::mixVoice(v, sum.data(), frames);
    for (size_t i = 0; i < frames; ++i) {
        m.left.push_back(sum[2 * i]);
        m.right.push_back(sum[2 * i + 1]);
    }
    return m;
}

TEST(VoiceMix, VoicesStepAtTheirPitchPanAndLoop) {
    constexpr int U = desktop::kUnityLevel;
    struct Case {
        const char* what;
        int channels;
        std::vector<int16_t> samples;
        float pitch;
        bool loop;
        // Levels are relative to kUnityLevel: at U / 2 a sample of 1000 comes out as 500.
        int left, right;
        size_t frames;
        std::vector<int32_t> wantLeft, wantRight;
        // False as soon as the last sample has been used: three samples mixed for three frames
        // have ended, but for two frames they have not.
        bool stillPlaying;
    } cases[] = {
        {"mono at full plays as it is on both sides", 1, {100, -200, 300}, 1, false, U, U, 3,
         {100, -200, 300}, {100, -200, 300}, false},
        {"mono panned left is silent on the right", 1, {100, -200}, 1, false, U, 0, 2, {100, -200}, {0, 0}, false},
        {"half level halves", 1, {1000, -1000}, 1, false, U / 2, U / 2, 2, {500, -500}, {500, -500}, false},
        {"stereo keeps its sides", 2, {10, 20, 30, 40}, 1, false, U, U, 2, {10, 30}, {20, 40}, false},
        {"twice as fast skips every other frame and ends in half the time", 1, {0, 1, 2, 3}, 2, false, U, U, 3,
         {0, 2, 0}, {0, 2, 0}, false},
        {"half as fast interpolates, holding the last frame", 1, {0, 1000}, 0.5f, false, U, U, 4,
         {0, 500, 1000, 1000}, {0, 500, 1000, 1000}, false},
        {"a loop starts again and plays on", 1, {1, 2, 3}, 1, true, U, U, 7, {1, 2, 3, 1, 2, 3, 1},
         {1, 2, 3, 1, 2, 3, 1}, true},
        {"a voice not yet at its end plays on", 1, {1, 2, 3}, 1, false, U, U, 2, {1, 2}, {1, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Voice v;
        v.pcm = pcm(c.channels, c.samples);
        // A step of 65536 is one source frame per output frame. Pitch 0.5 gives 32768, so {0,
        // 1000} is read at 0, 0.5, 1 and 1.5, giving 0, 500, 1000 and the held 1000.
        v.step = desktop::pitchStep(c.pitch);
        v.loop = c.loop;
        v.left = c.left;
        v.right = c.right;
        Mixed m = mixAlone(v, c.frames);
        EXPECT_EQ(m.left, c.wantLeft);
        EXPECT_EQ(m.right, c.wantRight);
        EXPECT_EQ(m.playing, c.stillPlaying);
    }
    Voice empty;
    EXPECT_FALSE(mixAlone(empty, 4).playing) << "a voice with nothing to play has played out";
}

TEST(VoiceMix, PitchIsRoundedToHundredthsAndNonsenseIsOne) {
    struct Case {
        float pitch;
        // 1.004 rounds to 1.00 and so to 65536; unrounded it would be about 65798. Zero, negative,
        // NaN and infinite pitches fall back to 1.
        uint32_t step;
    } cases[] = {{1, 65536}, {2, 131072}, {0.5f, 32768}, {1.004f, 65536}, {1.5f, 98304},
                 {0, 65536}, {-3, 65536}, {NAN, 65536}, {INFINITY, 65536}};
    for (const Case& c : cases) EXPECT_EQ(desktop::pitchStep(c.pitch), c.step) << c.pitch;
}

TEST(VoiceMix, SumsAddUpAndClipToSixteenBits) {
    std::vector<int32_t> sum(4, 0);
    Voice a;
    a.pcm = pcm(1, {30000, -30000});
    // Copied before either is mixed, so both voices start at the first frame.
    Voice b = a;
    desktop::mixVoice(a, sum.data(), 2);
    desktop::mixVoice(b, sum.data(), 2);
    const int16_t stream[] = {7, -7};
    desktop::mixSamples(stream, 1, 2, desktop::kUnityLevel, sum.data());
    // 30000 + 30000 + 7 = 60007 on both sides, well past 16 bits, so nothing may be clipped while
    // sources are still being added.
    EXPECT_EQ(sum, (std::vector<int32_t>{60007, 60007, -60007, -60007}));
    std::vector<int16_t> out(4);
    // The count is in samples, 2 frames times 2 sides, whereas the mixing calls above take frames.
    desktop::clipInto(sum.data(), out.data(), 4);
    EXPECT_EQ(out, (std::vector<int16_t>{32767, 32767, -32768, -32768}));
}

}  // namespace
