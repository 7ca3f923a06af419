// The SDL_mixer device on SDL's dummy audio driver: effects on their own
// channels, stopping by id, music replacing itself, the pan law, volumes and
// the resampling behind pitch.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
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
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    const uint32_t data = uint32_t(frames) * 2;
    tag("RIFF"); put32(36 + data); tag("WAVE");
    tag("fmt "); put32(16); put16(1); put16(1); put32(44100); put32(88200); put16(2); put16(16);
    tag("data"); put32(data);
    for (int i = 0; i < frames; ++i) put16(uint16_t((i / 50) % 2 ? 8000 : -8000));
    return {name, "", std::make_shared<const std::vector<uint8_t>>(std::move(b))};
}

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(device.open()) << device.lastError();
    }
    MixerDevice device;
};

TEST_F(Mixer, EffectsStopByTheirOwnIdOnly) {
    auto longClip = wavClip("long.wav", 44100 * 5);
    eng::EffectParams loop;
    loop.loop = true;
    ASSERT_TRUE(device.playEffect(1, longClip, loop));
    ASSERT_TRUE(device.playEffect(2, longClip, loop));
    EXPECT_EQ(Mix_Playing(-1), 2);
    device.stopEffect(1);
    EXPECT_EQ(Mix_Playing(-1), 1);
    device.stopEffect(1);  // already stopped: nothing else goes
    EXPECT_EQ(Mix_Playing(-1), 1);
    device.stopAllEffects();
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(Mixer, EffectVolumeIsGainTimesTheEffectsVolumeAndFollowsIt) {
    auto clip = wavClip("a.wav", 44100 * 5);
    eng::EffectParams p;
    p.loop = true;
    p.gain = 0.5f;
    ASSERT_TRUE(device.playEffect(7, clip, p));
    int ch = -1;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) ch = c;
    ASSERT_GE(ch, 0);
    EXPECT_EQ(Mix_Volume(ch, -1), 64);
    device.setEffectsVolume(0.5f);
    EXPECT_EQ(Mix_Volume(ch, -1), 32) << "a playing effect follows the volume";
    device.setEffectsVolume(0);
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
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
    eng::log::setQuiet(true);
    eng::log::clearReported();
    EXPECT_FALSE(device.loadEffect({"empty.wav", "", nullptr}));
    const eng::AudioClip junk{"sound/junk.mp3", "", std::make_shared<const std::vector<uint8_t>>(64, 7)};
    for (int id = 1; id <= 3; ++id) {
        EXPECT_FALSE(device.playEffect(id, junk, {}));
        EXPECT_FALSE(device.playMusic(junk, true));
    }
    EXPECT_TRUE(device.loadEffect(wavClip("ok.wav", 100)));
    int lines = 0;
    for (const auto& l : eng::log::reported()) lines += l.rfind("error: asset sound/junk.mp3: not a playable sound", 0) == 0;
    EXPECT_EQ(lines, 1) << "one line for the broken file, not one per play";
    eng::log::setQuiet(false);
}

eng::AudioClip assetClip(const std::string& name) {
    std::ifstream in(std::string(MORLO_ASSETS_DIR) + "/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {name, "", std::make_shared<const std::vector<uint8_t>>(std::move(bytes))};
}

TEST_F(Mixer, TheGamesMp3SoundsDecode) {
    auto effect = assetClip("sound/click_btn.mp3");
    ASSERT_FALSE(effect.bytes->empty());
    EXPECT_TRUE(device.loadEffect(effect)) << Mix_GetError();
    EXPECT_TRUE(device.playEffect(1, effect, {})) << Mix_GetError();
    auto music = assetClip("sound/bg_main_music.mp3");
    ASSERT_FALSE(music.bytes->empty());
    EXPECT_TRUE(device.playMusic(music, true)) << Mix_GetError();
    EXPECT_TRUE(device.isMusicPlaying());
}

TEST_F(Mixer, PitchedEffectsPlayAResampledCopy) {
    auto clip = wavClip("p.wav", 44100);
    eng::EffectParams p;
    p.pitch = 2;
    ASSERT_TRUE(device.playEffect(1, clip, p));
    Mix_Chunk* pitched = nullptr;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) pitched = Mix_GetChunk(c);
    device.stopAllEffects();
    p.pitch = 1;
    ASSERT_TRUE(device.playEffect(2, clip, p));
    Mix_Chunk* plain = nullptr;
    for (int c = 0; c < Mix_AllocateChannels(-1); ++c)
        if (Mix_Playing(c)) plain = Mix_GetChunk(c);
    ASSERT_TRUE(pitched && plain);
    EXPECT_NE(pitched, plain);
    EXPECT_NEAR(double(pitched->alen), plain->alen / 2.0, 8.0) << "twice as fast is half as long";
}

TEST(MixerLaws, PanLevels) {
    struct Case {
        float pan;
        int left, right;
    };
    const Case cases[] = {{0, 255, 255}, {-1, 255, 0}, {1, 0, 255}, {0.5f, 128, 255},
                          {-0.5f, 255, 128}, {3, 0, 255}, {-7, 255, 0}, {NAN, 255, 255}};
    for (const Case& c : cases) {
        auto [l, r] = MixerDevice::panLevels(c.pan);
        EXPECT_EQ(l, c.left) << c.pan;
        EXPECT_EQ(r, c.right) << c.pan;
    }
    EXPECT_EQ(MixerDevice::mixerVolume(1, 1), MIX_MAX_VOLUME);
    EXPECT_EQ(MixerDevice::mixerVolume(0.5f, 0.5f), 32);
    EXPECT_EQ(MixerDevice::mixerVolume(2, -1), 0);
}

TEST(MixerLaws, ResampleInterpolatesBetweenFrames) {
    const int16_t stereo[] = {0, 100, 1000, 200, 2000, 300};
    auto half = MixerDevice::resample(stereo, 3, 2, 0.5f);  // twice as slow
    const std::vector<int16_t> slow = {0, 100, 500, 150, 1000, 200, 1500, 250, 2000, 300};
    EXPECT_EQ(half, slow);
    auto fast = MixerDevice::resample(stereo, 3, 2, 2.f);
    const std::vector<int16_t> quick = {0, 100, 2000, 300};
    EXPECT_EQ(fast, quick);
    EXPECT_TRUE(MixerDevice::resample(stereo, 0, 2, 1.f).empty());
    EXPECT_TRUE(MixerDevice::resample(stereo, 3, 2, 0.f).empty());
}

}  // namespace
