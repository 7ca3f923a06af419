/*
 * Drives the Audio front with a RecordingDevice behind it and compares two lists: the calls the
 * front keeps while recording is on, and the operations that reached the device. The two differ in
 * names ("playBackgroundMusic" against "playMusic") and in content, since a missing file is
 * recorded by the front but not played. The later tests swap the device while the front holds
 * volumes, preloaded effects or music, and check what the new device is told. Audio::get() is
 * shared between tests, so the fixture resets it before and after each one.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "fx_test_env.h"

namespace {

using eng::Audio;
using eng::AudioCall;
using eng::RecordingDevice;
using nlohmann::json;

class AudioTest : public fxtest::FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        auto d = std::make_unique<RecordingDevice>();
        // Ownership moves to the front on the next line, so this is only a view. A test that sets
        // another device must point it elsewhere before using it again.
        device = d.get();
        audio().setDevice(std::move(d));
        audio().reset();
        audio().setRecording(true);
        // Setting a device already makes calls on it, starting with "open". Clearing them last
        // lets the tests index calls() from 0.
        device->clearCalls();
    }
    void TearDown() override {
        audio().reset();
        audio().setRecording(false);
        FxTest::TearDown();
    }
    static Audio& audio() { return Audio::get(); }
    std::vector<std::string> deviceCallNames() const {
        std::vector<std::string> out;
        for (const auto& c : device->calls()) out.push_back(c.call);
        return out;
    }
    RecordingDevice* device = nullptr;
};

TEST_F(AudioTest, RecordsEveryCallWithItsArguments) {
    audio().playBackgroundMusic("sound/music.mp3", true);
    // 1.5, -0.25 and 0.5 are exact in binary, so the floats compare equal to the doubles in the
    // expected JSON.
    int id = audio().playEffect("sound/click.mp3", false, 1.5f, -0.25f, 0.5f);
    audio().stopEffect(id);
    audio().setEffectsVolume(0.5f);
    audio().stopBackgroundMusic();

    json expected = json::array({
        {{"call", "playBackgroundMusic"}, {"args", {{"file", "sound/music.mp3"}, {"loop", true}}}},
        {{"call", "playEffect"},
         {"args", {{"file", "sound/click.mp3"}, {"loop", false}, {"pitch", 1.5}, {"pan", -0.25}, {"gain", 0.5}}}},
        {{"call", "stopEffect"}, {"args", {{"id", id}}}},
        {{"call", "setEffectsVolume"}, {"args", {{"volume", 0.5}}}},
        {{"call", "stopBackgroundMusic"}, {"args", json::object()}},
    });
    EXPECT_EQ(audio().callsJson(), expected);

    // The device saw the same operations, effect ids included.
    EXPECT_EQ(deviceCallNames(), (std::vector<std::string>{"playMusic", "playEffect", "stopEffect",
                                                           "setEffectsVolume", "stopMusic"}));
    // The id the caller got is the one the device was given, so stopEffect(id) names the same
    // sound on both sides.
    EXPECT_EQ(device->calls()[1].args["id"], id);
    EXPECT_EQ(device->calls()[0].args["file"], "sound/music.mp3");
}

// A game for players runs for hours: with recording off nothing is kept,
// and the sounds still reach the device.
TEST_F(AudioTest, WithRecordingOffNothingIsKeptButEverythingPlays) {
    audio().setRecording(false);
    for (int i = 0; i < 100; ++i) audio().playEffect("sound/click.mp3");
    audio().playBackgroundMusic("sound/music.mp3", true);
    EXPECT_TRUE(audio().calls().empty());
    EXPECT_TRUE(audio().isMusicPlaying());
    // The device keeps its own list whatever the front's recording switch says, which makes the
    // hundred effects countable here.
    const std::vector<std::string> names = deviceCallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "playEffect"), 100);
}

TEST_F(AudioTest, MusicReplacesTheCurrentTrackAndReportsWhetherItPlays) {
    EXPECT_FALSE(audio().isMusicPlaying());
    audio().playBackgroundMusic("sound/music.mp3", false);
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_EQ(audio().currentMusic(), "sound/music.mp3");
    // Ends the track on the device without a call to the front, so the check below shows that
    // isMusicPlaying() follows the device.
    device->endMusic();  // a non-looping track played out
    EXPECT_FALSE(audio().isMusicPlaying());
    audio().playBackgroundMusic("sound/music.mp3", true);
    EXPECT_TRUE(audio().isMusicPlaying());
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isMusicPlaying());
    // The stopped track and its loop flag stay in the state, so a name there does not mean that
    // music is playing.
    EXPECT_EQ(audio().state()["music"], "sound/music.mp3");
    EXPECT_EQ(audio().state()["musicLoop"], true);
}

TEST_F(AudioTest, VolumesClampToTheUnitRangeAndEffectsStillStartAtZero) {
    struct Case {
        float in, out;
    };
    // NaN fails every ordered comparison, so a clamp made of comparisons alone could let it
    // through; its row expects 0.
    const Case cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {3.0f, 1.0f}, {NAN, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        audio().setMusicVolume(c.in);
        audio().setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(audio().getMusicVolume(), c.out);
        EXPECT_FLOAT_EQ(audio().getEffectsVolume(), c.out);
        // The effects volume was set last, so back() is that call; the music volume is checked
        // through its getter only.
        EXPECT_FLOAT_EQ(device->calls().back().args["volume"].get<float>(), c.out);
    }

    audio().setEffectsVolume(0);
    audio().setMusicVolume(0);
    device->clearCalls();
    // An id above 0 means the effect started. Volume 0 must not turn the call into a skipped one.
    EXPECT_GT(audio().playEffect("sound/click.mp3"), 0);
    audio().playBackgroundMusic("sound/music.mp3", true);
    EXPECT_EQ(deviceCallNames(), (std::vector<std::string>{"playEffect", "playMusic"}));
    EXPECT_TRUE(audio().isMusicPlaying());  // silent, but playing
}

TEST_F(AudioTest, EffectArgumentsAreSanitised) {
    // The pitch of -2 falls back to the normal 1, while the pan of 5 and the gain of 9 are clamped
    // to their upper limit of 1.
    audio().playEffect("sound/click.mp3", true, -2.0f, 5.0f, 9.0f);
    const json& args = device->calls().back().args;
    EXPECT_EQ(args["loop"], true);
    EXPECT_FLOAT_EQ(args["pitch"].get<float>(), 1.0f);
    EXPECT_FLOAT_EQ(args["pan"].get<float>(), 1.0f);
    EXPECT_FLOAT_EQ(args["gain"].get<float>(), 1.0f);
}

TEST_F(AudioTest, EffectIdsAreDistinctAndStopAllReachesTheDevice) {
    int a = audio().playEffect("sound/click.mp3");
    int b = audio().playEffect("sound/click.mp3", true);
    EXPECT_GT(a, 0);
    EXPECT_NE(a, b);
    audio().stopAllEffects();
    EXPECT_EQ(device->calls().back().call, "stopAllEffects");
}

TEST_F(AudioTest, MissingFilesAreReportedAndStillRecorded) {
    // 0 is the id of an effect that did not start, which is why other tests check for ids above 0.
    EXPECT_EQ(audio().playEffect("sound/none.mp3"), 0);
    EXPECT_TRUE(reportedContains("sound/none.mp3"));
    audio().playBackgroundMusic("sound/music.mp3", true);
    audio().playBackgroundMusic("sound/gone.mp3", true);
    EXPECT_TRUE(reportedContains("sound/gone.mp3"));
    EXPECT_FALSE(audio().isMusicPlaying());  // the old track is not left playing
    EXPECT_EQ(device->calls().back().call, "stopMusic");
    // The failed effect, the good track and the failed track: a call is recorded whether or not
    // its file exists.
    ASSERT_EQ(audio().calls().size(), 3u);
    // These arguments are the defaults of playEffect(), which was given only a file.
    EXPECT_EQ(audio().calls()[0], (AudioCall{"playEffect", {{"file", "sound/none.mp3"},
                                                            {"loop", false},
                                                            {"pitch", 1.0},
                                                            {"pan", 0.0},
                                                            {"gain", 1.0}}}));
}

// Tells whether it was closed, after it is gone.
class ProbeDevice : public RecordingDevice {
public:
    explicit ProbeDevice(bool* closed) : closed_(closed) {}
    void close() override {
        *closed_ = true;
        RecordingDevice::close();
    }

private:
    // close() writes through this pointer, so the flag must stay alive until the device has been
    // closed for the last time.
    bool* closed_;
};

TEST_F(AudioTest, PreloadDecodesOnceAndANewDeviceGetsTheStateAgain) {
    bool firstClosed = false;
    auto probe = std::make_unique<ProbeDevice>(&firstClosed);
    device = probe.get();
    audio().setDevice(std::move(probe));
    device->clearCalls();
    audio().preload("sound/click.mp3");
    audio().preload("sound/click.mp3");
    // The second preload() of the same file does not reach the device.
    EXPECT_EQ(deviceCallNames(), (std::vector<std::string>{"loadEffect"}));
    audio().setMusicVolume(0.3f);

    auto fresh = std::make_unique<RecordingDevice>();
    RecordingDevice* second = fresh.get();
    audio().setDevice(std::move(fresh));
    EXPECT_TRUE(firstClosed);
    device = second;
    EXPECT_TRUE(second->isOpen());
    // Guards the fixed indexes up to 3 used below.
    ASSERT_GE(second->calls().size(), 4u);
    EXPECT_EQ(second->calls()[0].call, "open");
    // Written as 0.3f because the float is widened to a double in the JSON, and that value differs
    // from the double 0.3.
    EXPECT_EQ(second->calls()[1], (AudioCall{"setMusicVolume", {{"volume", 0.3f}}}));
    EXPECT_EQ(second->calls()[3], (AudioCall{"loadEffect", {{"file", "sound/click.mp3"}}}));

    audio().unload("sound/click.mp3");
    EXPECT_EQ(second->calls().back(), (AudioCall{"unloadEffect", {{"file", "sound/click.mp3"}}}));
}

// The desktop opens its sound device while the menu already plays: the
// music the game started is taken up by the device that arrives.
TEST_F(AudioTest, ALateDeviceTakesUpThePlayingMusic) {
    audio().playBackgroundMusic("sound/music.mp3", true);
    auto late = std::make_unique<RecordingDevice>();
    RecordingDevice* second = late.get();
    audio().setDevice(std::move(late));
    // Taking up the music comes last, and the loop flag is handed over with the file.
    EXPECT_EQ(second->calls().back(), (AudioCall{"playMusic", {{"file", "sound/music.mp3"}, {"loop", true}}}));
    EXPECT_TRUE(audio().isMusicPlaying());

    audio().stopBackgroundMusic();
    auto third = std::make_unique<RecordingDevice>();
    RecordingDevice* t = third.get();
    audio().setDevice(std::move(third));
    // The counterpart: once stopped, the track is not started on a new device, although the
    // front's state still remembers its name.
    for (const auto& c : t->calls()) EXPECT_NE(c.call, "playMusic");
    device = t;
}

// A device that cannot open: the front falls back to silence instead of failing.
class DeadDevice : public RecordingDevice {
public:
    bool open() override { return false; }
};

TEST_F(AudioTest, ADeviceThatFailsToOpenIsReplacedBySilence) {
    audio().setDevice(std::make_unique<DeadDevice>());
    // The front has put another device in place of this one, and the test has no pointer to it.
    device = nullptr;
    EXPECT_TRUE(reportedContains("audio device did not open"));
    // Under the silent replacement effects still get an id above 0 and are still recorded, so
    // callers notice no difference.
    EXPECT_GT(audio().playEffect("sound/click.mp3"), 0);
    EXPECT_EQ(audio().calls().back().call, "playEffect");
}

}  // namespace
