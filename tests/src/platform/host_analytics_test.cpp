/*
 * Covers the two ways out of the game to its platform: the host bridge, which names the channel
 * and takes exit requests, and the analytics recorder. The bridge tests install a local host
 * through a global pointer and check which of its methods get called. The recorder tests make
 * calls, then compare the list kept in memory with the log file, which holds one line per call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/analytics.h"
#include "platform/desktop_host.h"
#include "platform/host_bridge.h"
#include "platform/recording_analytics.h"

namespace {

// A host whose activity or methods can be missing, as on a phone whose
// activity class lacks them.
class PartialHost : public HostBridge {
public:
    bool hasActivity = true;
    bool hasChannel = true;
    int channelCalls = 0, exitCalls = 0;
    bool rtnActivity() override { return hasActivity; }
    std::optional<std::string> getChannelName() override {
        // Counted before the name is looked up, so a call that yields no name still shows.
        ++channelCalls;
        if (!hasChannel) return std::nullopt;
        return std::string("store-a");
    }
    bool exit() override {
        ++exitCalls;
        return true;
    }
};

// Clears the global bridge however a test ends, including the early return of a failed ASSERT, so
// no later test finds a host that is gone.
struct BridgeGuard {
    ~BridgeGuard() { host::setBridge(nullptr); }
};

TEST(HostBridge, ChannelNameIsEmptyWhenActivityOrMethodIsMissing) {
    BridgeGuard guard;
    EXPECT_EQ(host::channelName(), "") << "no host installed";

    PartialHost h;
    host::setBridge(&h);
    EXPECT_EQ(host::channelName(), "store-a");

    h.hasChannel = false;
    EXPECT_EQ(host::channelName(), "");

    h.hasActivity = false;
    // Reset so that the 0 expected below speaks only for the call made without an activity.
    h.channelCalls = 0;
    EXPECT_EQ(host::channelName(), "");
    EXPECT_EQ(h.channelCalls, 0) << "no call is made on a missing activity";
}

TEST(HostBridge, ExitIsCalledOnlyOnAnActivity) {
    BridgeGuard guard;
    PartialHost h;
    host::setBridge(&h);
    host::requestExit();
    EXPECT_EQ(h.exitCalls, 1);
    h.hasActivity = false;
    host::requestExit();
    EXPECT_EQ(h.exitCalls, 1);
}

TEST(DesktopHost, AnswersTheSettingAndRecordsExitWithoutQuitting) {
    BridgeGuard guard;
    DesktopHost h("web-test");
    int handled = 0;
    h.setExitHandler([&] { ++handled; });
    host::setBridge(&h);
    EXPECT_EQ(host::channelName(), "web-test");
    host::requestExit();
    host::requestExit();
    EXPECT_EQ(h.exitRequests(), 2);
    EXPECT_EQ(handled, 2);
    const auto& calls = h.calls();
    // Each of the three requests first asks for the activity and then makes its own call, which
    // gives six records: the name at index 1 and the first exit at index 3.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0]["call"], "rtnActivity");
    EXPECT_EQ(calls[1]["call"], "getChannelName");
    EXPECT_EQ(calls[1]["result"], "web-test");
    EXPECT_EQ(calls[3]["call"], "exit");
}

TEST(Analytics, LevelNames) {
    EXPECT_EQ(analytics::normalLevelName(3), "nor_3");
    EXPECT_EQ(analytics::challengeLevelName(12), "cha_12");
}

TEST(Analytics, AppKeyIsTwentyFourLowercaseHexDigits) {
    const std::string& k = analytics::appKey();
    ASSERT_EQ(k.size(), 24u);
    for (char c : k) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << k;
}

TEST(RecordingAnalytics, RecordsCallsWithArgumentsAndLogsThemButNeverTheKey) {
    std::string path = ::testing::TempDir() + "analytics_log_test.jsonl";
    std::remove(path.c_str());
    const std::string key = "0123456789abcdef01234567";
    {
        // The inner scope destroys the recorder before the file is read, so the log is closed and
        // complete by then.
        RecordingAnalytics a(path);
        a.start(key, "desktop");
        a.startLevel("nor_1");
        a.event("max_level", std::string("4"));
        a.event("levelBonus_show", std::nullopt);
        a.purchase("item2", 1, 12);
        const auto& c = a.calls();
        ASSERT_EQ(c.size(), 5u);
        EXPECT_EQ(c[0]["channel"], "desktop");
        EXPECT_EQ(c[1]["level"], "nor_1");
        EXPECT_EQ(c[2]["text"], "4");
        // An event without text leaves the field out instead of storing an empty one.
        EXPECT_FALSE(c[3].contains("text"));
        EXPECT_EQ(c[4]["price"], 12.0);
        // Searching the dump of all records finds the key under whatever field it might have been
        // stored.
        EXPECT_EQ(c.dump().find(key), std::string::npos);
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    EXPECT_NE(text.find("\"nor_1\""), std::string::npos);
    EXPECT_EQ(text.find(key), std::string::npos) << "the key must never reach the log";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
    std::remove(path.c_str());
}

TEST(RecordingAnalytics, KeepsOnlyTheLatestCallsWhenToldWhileTheLogGetsAll) {
    std::string path = ::testing::TempDir() + "analytics_kept_test.jsonl";
    std::remove(path.c_str());
    {
        RecordingAnalytics a(path);
        for (int i = 1; i <= 3; ++i) a.startLevel("nor_" + std::to_string(i));
        // Three calls are held at this point; a bound of 2 drops nor_1 and leaves nor_2 and nor_3.
        // The next call then pushes out nor_2.
        a.setKept(2);
        ASSERT_EQ(a.calls().size(), 2u) << "setting a bound trims what is already kept";
        EXPECT_EQ(a.calls()[0]["level"], "nor_2");
        a.failLevel("nor_3");
        ASSERT_EQ(a.calls().size(), 2u);
        EXPECT_EQ(a.calls()[1]["call"], "failLevel");
        // A bound of 0 keeps nothing in memory, yet nor_4 must still reach the file.
        a.setKept(0);
        a.startLevel("nor_4");
        EXPECT_TRUE(a.calls().empty());
    }
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    // Three starts, one failure and the last start make five lines, whatever the bound was.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    EXPECT_NE(text.find("nor_4"), std::string::npos);
    std::remove(path.c_str());
}

TEST(RecordingAnalytics, UnwritableLogStillRecordsInMemory) {
    // The folder does not exist, so the log cannot be opened; construction and recording must
    // carry on regardless.
    RecordingAnalytics a("/nonexistent-folder/for/sure/log.jsonl");
    a.failLevel("nor_2");
    ASSERT_EQ(a.calls().size(), 1u);
    EXPECT_EQ(a.calls()[0]["call"], "failLevel");
}

}  // namespace
