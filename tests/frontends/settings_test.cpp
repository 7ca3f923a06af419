// The settings dialog opened from the start menu's head bar.
#include "driver/node_path.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::findNode;
using fixture::GameSession;

// The two fallback texts keep a missing node apart from a node without an image when a comparison
// fails.
std::string imageOf(const nlohmann::json& scene, const std::string& image) {
    const auto* n = findNode(scene, image);
    return n ? n->value("frame", "<no frame>") : "<missing>";
}

TEST_F(GameSession, SettingsDialogShowsTheStoredSwitches) {
    auto s = fixture::playedStore();
    s["music_on"] = false;
    s["sound_on"] = true;
    s["double_on"] = true;
    writeStore(s);
    launch();
    auto d = run("press btn_settings\ndump\n").back();
    const auto* layer = findNode(d["scene"], "settingsLayer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ((*layer)["z"], 4);
    // The layer is placed so that a height of 2800 is centred on the visible height. With 2731
    // visible, (2731 - 2800) / 2 gives -34.5.
    EXPECT_EQ((*layer)["y"], (d["visible"][1].get<double>() - 2800) / 2);
    EXPECT_EQ(imageOf(*layer, "btn_music_on"), "UI/btn_music_off.png");
    EXPECT_NE(imageOf(*layer, "btn_sound_on"), "UI/btn_sound_off.png") << "the layout's own look stays";
    EXPECT_EQ(imageOf(*layer, "btn_double_on"), "UI/btn_double_on.png");
    auto fx = callsNamed(d["audio"], "playEffect");
    ASSERT_FALSE(fx.empty());
    // Effects are recorded in order, so the last one belongs to the dialog opening and not to an
    // earlier click.
    EXPECT_EQ(fx.back()["args"]["file"], "sound/show_window.mp3");
}

TEST_F(GameSession, SwitchesFlipKeysAndVolumesAtOnceWithoutFlushing) {
    writeStore(fixture::playedStore());
    launch();
    // The first dump is taken after one press on music. The second follows another music press,
    // which turns it back on, and one press each on sound and double tap.
    auto dumps = run(
        "press btn_settings\n"
        "wait 0.5\n"
        "press Panel_1/btn_music\n"
        "dump\n"
        "press Panel_1/btn_music\n"
        "press Panel_1/btn_sound\n"
        "press Panel_1/btn_double\n"
        "dump\n");
    const auto& off = dumps[0];
    EXPECT_EQ(off["store"]["music_on"], false);
    // "store" holds the live values and "storeFlushed" the last flushed ones, so a switch changes
    // the first at once while the second keeps what the test wrote.
    EXPECT_EQ(off["storeFlushed"]["music_on"], true) << "settings are not flushed";
    EXPECT_EQ(imageOf(off["scene"], "btn_music_on"), "UI/btn_music_off.png");
    auto mv = callsNamed(off["audio"], "setMusicVolume");
    // A count of one also shows that launching with music on sets no music volume: the single call
    // comes from the press.
    ASSERT_EQ(mv.size(), 1u);
    EXPECT_EQ(mv[0]["args"]["volume"], 0.0);

    const auto& d = dumps[1];
    EXPECT_EQ(d["store"]["music_on"], true);
    EXPECT_EQ(d["store"]["sound_on"], false);
    EXPECT_EQ(d["store"]["double_on"], true);
    EXPECT_EQ(imageOf(d["scene"], "btn_music_on"), "UI/btn_music_on.png");
    EXPECT_EQ(imageOf(d["scene"], "btn_sound_on"), "UI/btn_sound_off.png");
    EXPECT_EQ(imageOf(d["scene"], "btn_double_on"), "UI/btn_double_on.png");
    mv = callsNamed(d["audio"], "setMusicVolume");
    // The audio record grows over the whole session, so the second dump still contains the call
    // seen in the first one, now at index 0.
    ASSERT_EQ(mv.size(), 2u);
    EXPECT_EQ(mv[1]["args"]["volume"], 1.0);
    auto ev = callsNamed(d["audio"], "setEffectsVolume");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0]["args"]["volume"], 0.0);
    // Music is switched by volume only: it was never stopped.
    EXPECT_TRUE(callsNamed(d["audio"], "stopBackgroundMusic").empty());
    // Music is back at its starting value by now, so sound and double tap are the keys that would
    // reveal a flush here.
    for (const char* k : {"music_on", "sound_on", "double_on"})
        EXPECT_EQ(d["storeFlushed"][k], fixture::playedStore()[k]) << k;
}

// Sends the press and the release as separate script lines with a dump after each, which a plain
// press could not show.
TEST_F(GameSession, SwitchesActOnReleaseOnly) {
    writeStore(fixture::playedStore());
    launch();
    run("press btn_settings\nwait 0.5\n");
    eng::Node* btn = driver::findShownByPath(session_->scene(), "Panel_1/btn_music");
    ASSERT_NE(btn, nullptr);
    // The raw touch commands need coordinates, so the button's centre is worked out once and used
    // for both, keeping the release on the button.
    auto c = driver::worldCentre(btn);
    const std::string at = std::to_string(c.x) + " " + std::to_string(c.y);
    auto down = run("down " + at + "\ndump\nup " + at + "\ndump\n");
    EXPECT_EQ(down[0]["store"]["music_on"], true);
    EXPECT_EQ(down[1]["store"]["music_on"], false);
}

// The dialog and the game read a missing "double_on" differently: the dialog does not show it as
// on, the game takes it as true. Giving both the same default would break this test.
TEST_F(GameSession, AbsentDoubleTapShowsOffInTheDialogButANewGameTreatsItAsOn) {
    auto s = fixture::playedStore();
    s.erase("double_on");
    writeStore(s);
    launch();
    auto d = run("press btn_settings\ndump\npress btn_exit_settings\npress btn_start\ndump\n");
    EXPECT_NE(imageOf(d[0]["scene"], "btn_double_on"), "UI/btn_double_on.png");
    EXPECT_EQ(d[1]["game"]["doubleTap"], true);
}

// The store starts with double tap off, so a true value in the new game can only come from the
// switch pressed in the dialog. Since nothing has been flushed by then, the game has to read the
// live store.
TEST_F(GameSession, TheNextGameScreenUsesTheNewDoubleTapValue) {
    writeStore(fixture::playedStore());  // double_on false
    launch();
    auto d = run(
                 "press btn_settings\n"
        "wait 0.5\n"
                 "press Panel_1/btn_double\n"
                 "press btn_exit_settings\n"
                 "wait 0.2\n"
                 "dump\n"
                 "press btn_start\n"
                 "dump\n");
    // The dump comes 0.2 s after the exit press, by which time the layer must have left the tree,
    // not merely be hidden.
    EXPECT_EQ(findNode(d[0]["scene"], "settingsLayer"), nullptr) << "closed";
    EXPECT_EQ(d[1]["game"]["doubleTap"], true);
}

}  // namespace
