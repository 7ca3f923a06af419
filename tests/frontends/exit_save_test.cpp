// What the player has is on disk before the process may end without them
// leaving: the way to the background saves the level in play (withdrawn on
// the way back), and Back saves it before the host is asked to exit.
#include <optional>

#include "platform/host_bridge.h"
#include "session_fixture.h"

namespace {

using fixture::cellKey;
using fixture::GameSession;
using fixture::tapCell;

// The keys a saved level is made of, "issave" included.
std::vector<std::string> savedLevelKeys() {
    std::vector<std::string> k = {"score", "level", "target", "last_target", "revive_time", "shop_item1_item",
                                  "shop_item2_item", "shop_item3_item", "issave"};
    for (int i = 0; i < 5; ++i) k.push_back("rune_" + std::to_string(i));
    for (int n = 1001; n <= 1100; ++n) k.push_back(std::to_string(n));
    return k;
}

nlohmann::json savedLevelPart(const nlohmann::json& store) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& k : savedLevelKeys())
        if (store.contains(k)) out[k] = store[k];
    return out;
}

// cell key -> encoded block, from a dumped board.
std::map<std::string, int> encodedBoard(const nlohmann::json& game) {
    std::map<std::string, int> out;
    for (int n = 1001; n <= 1100; ++n) out[std::to_string(n)] = 1000;
    for (const auto& b : game["board"])
        out[cellKey(b["col"], b["row"])] = b["colour"].get<int>() * 10 + b["variant"].get<int>();
    return out;
}

// A three-block board: one pink pair to clear and a lone block, at level 2
// with an earlier save standing.
nlohmann::json smallSavedLevel() {
    auto s = fixture::playedStore();
    s["issave"] = true;
    s["score"] = 900;
    s["level"] = 2;
    s["target"] = 2500;
    s["last_target"] = 900;
    s[cellKey(10, 1)] = 0;
    s[cellKey(10, 2)] = 1;
    s[cellKey(9, 1)] = 41;
    return s;
}

TEST_F(GameSession, BackgroundSavesTheLevelInPlayAndForegroundWithdrawsIt) {
    struct Case {
        const char* what;
        nlohmann::json store;
        std::string enter;
    };
    auto unsaved = fixture::playedStore();
    unsaved["issave"] = false;
    const Case cases[] = {
        {"no earlier save, a new game", unsaved, "press btn_start\nwait 1.5\n"},
        {"an earlier save, a new game over it", smallSavedLevel(), "press btn_start\nwait 1.5\n"},
        {"the saved level continued", smallSavedLevel(), "press btn_goon\nwait 0.5\n" + tapCell(10, 1) + "wait 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStore(c.store);
        launch();
        auto playing = run(c.enter + "dump\nbackground\n").back();
        ASSERT_FALSE(playing["game"].is_null());
        // What the store held just before (a level start has written
        // "issave" false by then, without a flush).
        const auto before = savedLevelPart(playing["store"]);

        // On disk now: the level as leaving would save it.
        auto away = readStoreFile();
        EXPECT_EQ(away["issave"], true);
        EXPECT_EQ(away["score"], playing["game"]["score"]);
        EXPECT_EQ(away["level"], playing["game"]["level"]);
        for (const auto& [key, value] : encodedBoard(playing["game"])) EXPECT_EQ(away[key], value) << key;

        run("wait 5\nforeground\nwait 0.5\n");
        // Nothing saved that was not saved before: continue no longer offers it.
        EXPECT_EQ(readStoreFile()["issave"], before["issave"]);
        auto back = dump();
        EXPECT_EQ(back["game"]["board"], playing["game"]["board"]) << "the run simply goes on";
        quit();
    }
}

TEST_F(GameSession, BackgroundOutsideALevelFlushesTheSettingsAndSavesNoLevel) {
    writeStore(fixture::playedStore());
    launch();
    const auto before = savedLevelPart(readStoreFile());
    run("press btn_settings\nwait 0.5\npress Panel_1/btn_music\nwait 0.2\nbackground\n");
    auto away = readStoreFile();
    EXPECT_EQ(away["music_on"], false) << "the settings change is on disk";
    EXPECT_EQ(savedLevelPart(away), before);
}

TEST_F(GameSession, NoSaveOnTheWayToTheBackgroundOnceTheLevelHasEnded) {
    // Clearing the last pair ends the level: nothing left to continue.
    auto s = fixture::playedStore();
    s["issave"] = true;
    s[cellKey(10, 1)] = 0;
    s[cellKey(10, 2)] = 1;
    writeStore(s);
    launch();
    run("press btn_goon\nwait 0.5\n" + tapCell(10, 1) + "wait 1.5\nbackground\n");
    auto away = readStoreFile();
    EXPECT_EQ(away["issave"], false) << "the level start's mark, and no save after it";
    EXPECT_EQ(away[cellKey(10, 1)], 0);
    EXPECT_EQ(away[cellKey(10, 2)], 1);
    EXPECT_FALSE(away.contains("score"));
}

// A host that reads the store file at the moment the game asks it to exit.
class ExitProbe : public HostBridge {
public:
    explicit ExitProbe(std::string storePath) : storePath_(std::move(storePath)) {}
    bool rtnActivity() override { return true; }
    std::optional<std::string> getChannelName() override { return std::string("test"); }
    bool exit() override {
        std::ifstream in(storePath_);
        onDisk = nlohmann::json::parse(in, nullptr, false);
        ++exits;
        return true;
    }
    nlohmann::json onDisk;
    int exits = 0;

private:
    std::string storePath_;
};

TEST_F(GameSession, BackSavesTheLevelAndFlushesTheSettingsBeforeTheExitRequest) {
    writeStore(fixture::playedStore());
    ExitProbe* probe = nullptr;
    auto o = options();
    o.host = [&probe, path = storePath_] {
        auto h = std::make_unique<ExitProbe>(path);
        probe = h.get();
        return h;
    };
    launch(o);
    ASSERT_NE(probe, nullptr);

    // In the settings dialog: the switch is on disk when the exit is asked.
    run("press btn_settings\nwait 0.5\npress Panel_1/btn_sound\nwait 0.2\nkey back\n");
    ASSERT_EQ(probe->exits, 1);
    EXPECT_EQ(probe->onDisk["sound_on"], false);
    EXPECT_FALSE(probe->onDisk.contains("score")) << "no level to save";

    // During a level: the level is saved, its best score raised.
    writeStore(smallSavedLevel());
    launch(o);
    auto playing = run("press btn_goon\nwait 0.5\n" + tapCell(10, 1) + "wait 2\ndump\nkey back\n").back();
    ASSERT_EQ(probe->exits, 1);
    EXPECT_EQ(probe->onDisk["issave"], true);
    EXPECT_EQ(probe->onDisk["score"], 920);
    EXPECT_EQ(probe->onDisk["high_score"], 920);
    for (const auto& [key, value] : encodedBoard(playing["game"])) EXPECT_EQ(probe->onDisk[key], value) << key;
}

}  // namespace
