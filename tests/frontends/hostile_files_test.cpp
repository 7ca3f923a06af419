// Hostile or damaged files under the store path and in the asset folder:
// each is said in one line, however often the game would use it, and the
// game still reaches its menu and plays.
#include <sys/stat.h>

#include <functional>

#include "engine/log.h"
#include "session_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixture::cellKey;
using fixture::findTag;
using fixture::GameSession;

constexpr const char* kMenuMusicFile = "sound/bg_main_music.mp3";

int linesContaining(const std::string& needle) {
    int n = 0;
    for (const auto& l : eng::log::reported()) n += l.find(needle) != std::string::npos;
    return n;
}

class HostileFiles : public GameSession {
protected:
    // A copy of the real assets the test may damage.
    std::string copyAssets() {
        const fs::path to = dir_ / "assets";
        fs::copy(MORLO_ASSETS_DIR, to, fs::copy_options::recursive);
        return to.string();
    }
    void launchOn(const std::string& assets) {
        auto o = options();
        o.assetsDir = assets;
        eng::log::clearReported();
        launch(o);
    }
    void expectMenu() {
        const auto d = dump();
        EXPECT_NE(findTag(d["scene"], 300), nullptr) << "the start menu is shown";
    }
    // A saved board of ten five-block columns, neighbours of other colours:
    // ten clears of five (each an explosion) by tapping the left-most column,
    // which the others close up into.
    static nlohmann::json columnsOfFive() {
        auto s = fixture::playedStore();
        s["issave"] = true;
        for (int c = 1; c <= 10; ++c)
            for (int r = 1; r <= 5; ++r) s[cellKey(c, r)] = (c % 2) * 10;
        return s;
    }
    void clearTheColumns() {
        std::string script = "press btn_goon\n";
        for (int i = 0; i < 10; ++i)
            script += fixture::tapCell(10, 1) + "wait 2\n";
        run(script);
    }
};

TEST_F(HostileFiles, SomethingOtherThanAStoreFileAtTheStorePath) {
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        const char* line;
    } cases[] = {
        {"FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is a FIFO"},
        {"folder", [](const std::string& p) { fs::create_directory(p); }, "is a folder"},
        {"huge file",
         [](const std::string& p) {
             std::ofstream(p) << "{";
             fs::resize_file(p, uint64_t{64} << 30);
         },
         "larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(storePath_);
        fs::remove(storePath_ + ".corrupt");
        c.make(storePath_);
        launchOn(MORLO_ASSETS_DIR);
        expectMenu();
        EXPECT_EQ(linesContaining(storePath_), 1);
        EXPECT_EQ(linesContaining(c.line), 1);
        run("press btn_start\nwait 1\n");
        EXPECT_FALSE(dump()["game"].is_null()) << "a run starts on the memory store";
        quit();
        EXPECT_EQ(linesContaining(storePath_), 1) << "the exit's flush adds no line";
    }
    EXPECT_EQ(fs::file_size(storePath_ + ".corrupt"), uint64_t{64} << 30) << "the huge file is set aside, whole";
}

TEST_F(HostileFiles, BrokenSkeletonAndEmptySoundsAreSaidOnceEach) {
    const std::string assets = copyAssets();
    std::ofstream(assets + "/animation/boom/skeleton.json", std::ios::trunc) << "{ \"format\": \"morlo-skeleton 1\", ";
    for (const char* sound : {"clear_1", "clear_2", "clear_3", "boom"})
        std::ofstream(assets + "/sound/" + sound + ".mp3", std::ios::trunc);
    writeStore(columnsOfFive());
    launchOn(assets);
    expectMenu();
    clearTheColumns();
    const auto d = dump();
    int booms = 0;
    for (const auto& c : fixture::callsNamed(d["audio"], "playEffect")) booms += c["args"]["file"] == "sound/boom.mp3";
    EXPECT_GE(booms, 10) << "ten explosions played";
    EXPECT_EQ(linesContaining("animation/boom/skeleton.json"), 1);
    EXPECT_EQ(linesContaining("skeleton boom:"), 1);
    for (const char* sound : {"sound/clear_1.mp3", "sound/boom.mp3"}) EXPECT_EQ(linesContaining(sound), 1) << sound;
    EXPECT_LE(linesContaining("sound/clear_3.mp3"), 1);
}

TEST_F(HostileFiles, FifoAndHugeAssetsAreRefusedByNameWithoutWaiting) {
    const std::string assets = copyAssets();
    // The menu's music is a FIFO; the game screen's layout a huge file.
    const std::string music = assets + "/" + kMenuMusicFile;
    fs::remove(music);
    ASSERT_EQ(::mkfifo(music.c_str(), 0600), 0);
    fs::resize_file(assets + "/game.csb", uint64_t{64} << 30);
    launchOn(assets);
    expectMenu();
    EXPECT_EQ(linesContaining(std::string("asset ") + kMenuMusicFile + ": is a FIFO"), 1);
    run("press btn_start\nwait 2\n");
    EXPECT_EQ(linesContaining("asset game.csb: is larger than 64 MiB"), 1);
    EXPECT_FALSE(dump()["game"].is_null()) << "the run starts without its HUD";
}

}  // namespace
