// The sound device on SDL's dummy audio driver: effects on their own
// voices, stopping by id, music replacing itself, the pan law, volumes, and
// effects held decoded at their own channel count.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/log.h"
#include "mixer_device.h"

namespace {

using desktop::MixerDevice;

// A mono 16-bit WAV of `frames` samples of a square wave.
eng::AudioClip wavClip(const std::string& name, int frames) {
    std::vector<uint8_t> b;
    // Both writers emit the low byte first, as WAV needs, by shifting rather than copying memory,
    // so the result doesn't depend on the host's byte order.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t data = uint32_t(frames) * 2;
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the samples. 100 frames give 200 data bytes and a size of 236.
    tag("RIFF"); put32(36 + data); tag("WAVE");
    // In order: a 16-byte chunk, PCM, one channel, the sample rate, bytes per second (44100 * 2),
    // bytes per frame and bits per sample. Changing the channels or the width means changing the
    // derived fields and `data` too.
    tag("fmt "); put32(16); put16(1); put16(1); put32(44100); put32(88200); put16(2); put16(16);
    tag("data"); put32(data);
    // The sign flips every 50 frames, a period of 100, so the tone is 441 Hz. The cast keeps the
    // two's complement bits of -8000.
    for (int i = 0; i < frames; ++i) put16(uint16_t((i / 50) % 2 ? 8000 : -8000));
    return {name, "", std::make_shared<const std::vector<uint8_t>>(std::move(b))};
}

// Each test gets a newly built fixture, so voices, volumes and loaded effects don't carry over
// from one test to the next.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads the driver's name when audio is initialised, so this has to come before
        // open().
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(device.open()) << device.lastError();
    }
    MixerDevice device;
};

TEST_F(Mixer, EffectsStopByTheirOwnIdOnly) {
    auto longClip = wavClip("long.wav", 44100 * 5);
    // Looping keeps both voices busy however slowly the test runs, so the counts below change only
    // through the stop calls.
    eng::EffectParams loop;
    loop.loop = true;
    ASSERT_TRUE(device.playEffect(1, longClip, loop));
    ASSERT_TRUE(device.playEffect(2, longClip, loop));
    EXPECT_EQ(device.playingEffects(), 2);
    device.stopEffect(1);
    EXPECT_EQ(device.playingEffects(), 1);
    // -1 means no voice has this id, which differs from 0, a voice playing silently.
    EXPECT_EQ(device.effectVolume(1), -1);
    device.stopEffect(1);  // already stopped: nothing else goes
    EXPECT_EQ(device.playingEffects(), 1);
    device.stopAllEffects();
    EXPECT_EQ(device.playingEffects(), 0);
}

// An effect unloaded while it plays is freed once its voices are done with
// it: they play on, and a later play decodes it again.
TEST_F(Mixer, EveryVoiceBusyDropsTheEffectAndUnloadingLetsPlayingVoicesFinish) {
    auto clip = wavClip("busy.wav", 44100);
    eng::EffectParams loop;
    loop.loop = true;
    int played = 0;
    // Each accepted play adds 1. Of the 40 asked for, ids 1 to 32 fill the voices and the last 8
    // return false, as none of the loops ends to free one.
    for (int id = 1; id <= 40; ++id) played += device.playEffect(id, clip, loop);
    EXPECT_EQ(played, 32);
    EXPECT_EQ(device.playingEffects(), 32);
    device.unloadEffect("busy.wav");
    // The effect leaves the loaded count at once, though 32 voices are still playing it.
    EXPECT_EQ(device.loadedEffects(), 0u);
    EXPECT_EQ(device.playingEffects(), 32);
    device.stopAllEffects();
    EXPECT_EQ(device.playingEffects(), 0);
    EXPECT_TRUE(device.playEffect(41, clip, {}));
    EXPECT_EQ(device.loadedEffects(), 1u);
}

TEST_F(Mixer, EffectVolumeIsGainTimesTheEffectsVolumeAndFollowsIt) {
    auto clip = wavClip("a.wav", 44100 * 5);
    eng::EffectParams p;
    p.loop = true;
    p.gain = 0.5f;
    ASSERT_TRUE(device.playEffect(7, clip, p));
    // 0.5 gain * 1 effects volume * 128 = 64; halving the effects volume below gives 32.
    EXPECT_EQ(device.effectVolume(7), 64);
    device.setEffectsVolume(0.5f);
    EXPECT_EQ(device.effectVolume(7), 32) << "a playing effect follows the volume";
    device.setEffectsVolume(0);
    EXPECT_EQ(device.effectVolume(7), 0);
}

TEST_F(Mixer, MusicReplacesItselfAndStops) {
    auto a = wavClip("a.wav", 44100 * 5), b = wavClip("b.wav", 44100 * 5);
    ASSERT_TRUE(device.playMusic(a, true));
    EXPECT_TRUE(device.isMusicPlaying());
    ASSERT_TRUE(device.playMusic(b, false));
    EXPECT_TRUE(device.isMusicPlaying());
    device.stopMusic();
    EXPECT_FALSE(device.isMusicPlaying());
    EXPECT_FALSE(device.playMusic({"bad.mp3", "", std::make_shared<const std::vector<uint8_t>>(16, 0)}, false));
    EXPECT_FALSE(device.isMusicPlaying());
}

TEST_F(Mixer, UndecodableSoundsAreRefusedAndSaidOnceByName) {
    // The log is shared by the whole process: clearing it keeps earlier tests' lines out of the
    // count, and quiet is switched off again at the end.
    eng::log::setQuiet(true);
    eng::log::clearReported();
    // A clip with no bytes at all is refused like one that can't be decoded.
    EXPECT_FALSE(device.loadEffect({"empty.wav", "", nullptr}));
    const eng::AudioClip junk{"sound/junk.mp3", "", std::make_shared<const std::vector<uint8_t>>(64, 7)};
    for (int id = 1; id <= 3; ++id) {
        EXPECT_FALSE(device.playEffect(id, junk, {}));
        EXPECT_FALSE(device.playMusic(junk, true));
    }
    EXPECT_TRUE(device.loadEffect(wavClip("ok.wav", 100)));
    int lines = 0;
    // rfind with position 0 matches only at the start of the line, so this counts lines that begin
    // with the message.
    for (const auto& l : eng::log::reported()) lines += l.rfind("error: asset sound/junk.mp3: not a playable sound", 0) == 0;
    EXPECT_EQ(lines, 1) << "one line for the broken file, not one per play";
    eng::log::setQuiet(false);
}

eng::AudioClip assetClip(const std::string& name) {
    // A file that can't be opened gives an empty clip rather than an error here, so callers check
    // the bytes or the decoding.
    std::ifstream in(std::string(MORLO_ASSETS_DIR) + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {name, "", std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
}

// A mono effect is held once, at the mixing rate: about its length in
// seconds times 22050 frames of 2 bytes, not twice that for stereo.
TEST_F(Mixer, TheGamesMp3SoundsDecodeAndMonoEffectsAreHeldMono) {
    auto effect = assetClip("sound/lose.mp3");
    ASSERT_FALSE(effect.bytes->empty());
    EXPECT_TRUE(device.loadEffect(effect));
    EXPECT_TRUE(device.playEffect(1, effect, {}));
    desktop::Pcm pcm;
    std::string why;
    ASSERT_TRUE(desktop::decodeSound(*effect.bytes, 22050, pcm, why)) << why;
    EXPECT_EQ(pcm.channels, 1);
    // 56 kbit/s: the file's bytes tell its length.
    const double seconds = double(effect.bytes->size()) * 8 / 56000;
    // At 7000 bytes a second, a 14000-byte file should last about 2 s; a wrong channel count or
    // rate would miss by far more than the tolerance.
    EXPECT_NEAR(double(pcm.frames()) / 22050, seconds, 0.2);
    // Loaded and then played, the effect is still counted once, at 2 bytes a sample.
    EXPECT_EQ(device.loadedBytes(), pcm.samples.size() * 2);
    auto music = assetClip("sound/bg_main_music.mp3");
    ASSERT_FALSE(music.bytes->empty());
    EXPECT_TRUE(device.playMusic(music, true));
    EXPECT_TRUE(device.isMusicPlaying());
}

// Music is decoded as it plays: to its end once, or round and round with no
// short read, the second time through the same as the first.
TEST(MusicStream, PlaysOutOnceOrLoopsWithoutAGap) {
    auto clip = assetClip("sound/click_btn.mp3");
    desktop::Pcm whole;
    std::string why;
    ASSERT_TRUE(desktop::decodeSound(*clip.bytes, 22050, whole, why)) << why;
    const size_t frames = whole.frames();
    ASSERT_GT(frames, 1000u);

    desktop::Mp3Stream once;
    ASSERT_TRUE(once.open(clip.bytes, 22050, why)) << why;
    const auto ch = size_t(whole.channels);
    // read() counts in frames while the buffer holds samples, hence the factor of `ch` here and in
    // the offsets below.
    std::vector<int16_t> buf(512 * ch);
    size_t total = 0;
    for (size_t n; (n = once.read(buf.data(), 512, false)) > 0;) total += n;
    EXPECT_EQ(total, frames);
    EXPECT_EQ(once.read(buf.data(), 512, false), 0u) << "played out stays out";

    desktop::Mp3Stream looping;
    ASSERT_TRUE(looping.open(clip.bytes, 22050, why));
    // Seven frames past two full passes, so the reads cross the loop point twice. Blocks of 300
    // need not line up with the clip's end, so a read can straddle it.
    const size_t want = 2 * frames + 7;
    std::vector<int16_t> twice(want * ch);
    size_t got = 0;
    while (got < want) {
        const size_t n = looping.read(twice.data() + got * ch, std::min<size_t>(300, want - got), true);
        // Being an ASSERT, this also ends the test if a read returns 0, which would otherwise keep
        // the loop running for ever.
        ASSERT_EQ(n, std::min<size_t>(300, want - got)) << "a loop never reads short";
        got += n;
    }
    EXPECT_TRUE(std::equal(whole.samples.begin(), whole.samples.end(), twice.begin() + long(frames * ch)));

    desktop::Mp3Stream junk;
    EXPECT_FALSE(junk.open(std::make_shared<const std::vector<uint8_t>>(5000, 0x55), 22050, why));
    EXPECT_FALSE(why.empty());
}

TEST(MixerLaws, PanLevels) {
    struct Case {
        float pan;
        int left, right;
    };
    // The side panned towards stays at 255 and the other falls in proportion: at 0.5 the left is
    // 255 * 0.5 = 127.5, rounded to 128. Pans beyond -1 and 1 act as those limits, and NaN as the
    // centre.
    const Case cases[] = {{0, 255, 255}, {-1, 255, 0}, {1, 0, 255}, {0.5f, 128, 255},
                          {-0.5f, 255, 128}, {3, 0, 255}, {-7, 255, 0}, {NAN, 255, 255}};
    for (const Case& c : cases) {
        auto [l, r] = MixerDevice::panLevels(c.pan);
        EXPECT_EQ(l, c.left) << c.pan;
        EXPECT_EQ(r, c.right) << c.pan;
    }
    EXPECT_EQ(MixerDevice::mixerVolume(1, 1), MixerDevice::kMaxVolume);
    EXPECT_EQ(MixerDevice::mixerVolume(0.5f, 0.5f), 32);
    EXPECT_EQ(MixerDevice::mixerVolume(2, -1), 0);
}

}  // namespace
