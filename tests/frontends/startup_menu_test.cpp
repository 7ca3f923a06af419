// Start-up, the first run, the start menu, the key listener and the settings
// dialog, through whole driver sessions.
#include "app/start.h"
#include "driver/node_path.h"
#include "engine/skeleton_animation.h"
#include "engine/skeleton_data.h"
#include "session_fixture.h"

namespace {

using fixture::callsNamed;
using fixture::findNode;
using fixture::findTag;
using fixture::GameSession;

// Finds the label by name anywhere in the dumped tree; the fallback texts tell a missing label
// from a node that carries no text.
std::string labelText(const nlohmann::json& scene, const std::string& name) {
    const auto* n = findNode(scene, name);
    return n ? n->value("text", "<no text>") : "<missing>";
}

// No store is written first, and SetUp leaves an empty directory, so this launch finds no file and
// counts as the first run.
TEST_F(GameSession, FirstStartWritesTheFirstRunValuesWithoutFlushing) {
    launch();
    auto d = dump();
    const auto& s = d["store"];
    EXPECT_EQ(s["first"], false);
    EXPECT_EQ(s["gold_num"], 10);
    EXPECT_EQ(s["life_now"], 5);
    EXPECT_EQ(s["level_now"], 1);
    EXPECT_EQ(s["double_on"], false);
    EXPECT_EQ(s["time_last"], static_cast<double>(fixture::kClockMs));
    // The keys cover the whole board: cellKey gives 1001 for column 1, row 1 and 1100 for column
    // 10, row 10. The value 1000 marks an empty cell. ASSERT stops at the first wrong cell instead
    // of reporting up to a hundred.
    for (int n = 1001; n <= 1100; ++n) ASSERT_EQ(s[std::to_string(n)], 1000) << n;
    EXPECT_TRUE(d["storeFlushed"].empty());
    // The head bar shows them.
    EXPECT_EQ(labelText(d["scene"], "num_high_score"), "0");
    EXPECT_EQ(labelText(d["scene"], "start_num_gold"), "10");
    EXPECT_EQ((*findNode(d["scene"], "start_num_gold"))["tag"], 207);
}

TEST_F(GameSession, ASecondStartWritesNoneOfThemAgain) {
    launch();
    // quit flushes the store. Launching alone does not, so without this step there would be no
    // file to read back and edit.
    quit();
    auto stored = readStoreFile();
    ASSERT_TRUE(stored.is_object());
    // Each edited value differs from its first-run value (10, 5 and 1000), so a second round of
    // first-run writes would show. Key 1042 is column 5, row 2: 1000 + (5 - 1) * 10 + 2.
    stored["gold_num"] = 33;
    stored["life_now"] = 2;
    stored["1042"] = 31;
    writeStore(stored);
    launch();
    auto d = dump();
    EXPECT_EQ(d["store"]["life_now"], 2);
    EXPECT_EQ(d["store"]["1042"], 31);
    EXPECT_EQ(labelText(d["scene"], "start_num_gold"), "33");
}

TEST_F(GameSession, StartUpBuildsTheRootSceneAndReportsToHostAndAnalytics) {
    auto o = options();
    o.channel = "test-channel";
    launch(o);
    auto d = run("wait 0.5\ndump\n").back();
    const auto& scene = d["scene"];
    // A plain scene whose only child is `start`.
    ASSERT_EQ(scene["kind"], "scene");
    ASSERT_EQ(scene["children"].size(), 1u);
    const auto& root = scene["children"][0];
    const auto* backdrop = findTag(root, 299);
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ((*backdrop)["z"], 0);
    const auto* mascot = findTag(root, 418);
    ASSERT_NE(mascot, nullptr);
    EXPECT_EQ((*mascot)["kind"], "skeleton");
    EXPECT_EQ((*mascot)["animation"]["0"], "fengmian_ruchang");
    const auto* light = findNode(root, "bonus_light");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ((*light)["opacity"], 0);
    // The light's position is checked relative to the mascot, so moving the two together keeps
    // these lines valid.
    EXPECT_EQ((*light)["x"], (*mascot)["x"].get<double>() - 350);
    EXPECT_EQ((*light)["y"], (*mascot)["y"].get<double>() + 803);
    // Menu panel in the scroll area at (0, 700); head bar hanging from the top.
    const auto* panel = findTag(root, 300);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ((*panel)["z"], 4);
    EXPECT_EQ((*panel)["y"], 700);
    EXPECT_EQ(findNode(*panel, "btn_more"), nullptr);
    EXPECT_EQ(findNode(*panel, "btn_help"), nullptr);
    EXPECT_NE(findNode(*panel, "btn_start"), nullptr);
    const auto* head = findTag(root, 301);
    ASSERT_NE(head, nullptr);
    // The bar's bottom edge plus its height must equal the visible height, so its top edge meets
    // the top of the screen whatever that height is.
    EXPECT_EQ((*head)["y"].get<double>() + (*head)["h"].get<double>(), d["visible"][1].get<double>());

    EXPECT_EQ(d["visible"], nlohmann::json::array({1536, 2731}));
    const auto& host = d["host"];
    // Only the first two host calls and their order are fixed, and later ones may follow. The
    // analytics list below must have exactly three entries.
    ASSERT_GE(host.size(), 2u);
    EXPECT_EQ(host[0]["call"], "rtnActivity");
    EXPECT_EQ(host[1]["call"], "getChannelName");
    const auto& a = d["analytics"];
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0]["call"], "installFrameHook");
    EXPECT_EQ(a[1]["call"], "start");
    EXPECT_EQ(a[1]["channel"], "test-channel");
    EXPECT_EQ(a[2]["call"], "setLogEnabled");
    EXPECT_EQ(a[2]["on"], false);

    auto music = callsNamed(d["audio"], "playBackgroundMusic");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]["args"]["file"], "sound/bg_main_music.mp3");
    EXPECT_EQ(music[0]["args"]["loop"], true);
}

TEST_F(GameSession, TheExplosionWarmUpIsGoneAfterTwoSeconds) {
    launch();
    // Counts direct children only; a skeleton nested deeper in the tree is not included.
    auto countSkeletons = [](const nlohmann::json& root) {
        int n = 0;
        for (const auto& c : root["children"]) n += c["kind"] == "skeleton";
        return n;
    };
    // The dumps fall at 1.9 s and 2.1 s after launch, on either side of the two-second mark.
    auto dumps = run("wait 1.9\ndump\nwait 0.2\ndump\n");
    const auto& before = dumps[0]["scene"]["children"][0];
    const auto& after = dumps[1]["scene"]["children"][0];
    EXPECT_EQ(countSkeletons(before), 1);
    EXPECT_EQ(countSkeletons(after), 0);
}

TEST_F(GameSession, StoredSoundSwitchesSilenceTheVolumesAtStart) {
    auto s = fixture::playedStore();
    s["music_on"] = false;
    s["sound_on"] = false;
    writeStore(s);
    launch();
    const auto audio = dump()["audio"];
    auto mv = callsNamed(audio, "setMusicVolume");
    auto ev = callsNamed(audio, "setEffectsVolume");
    // One call for each volume: the stored switches are applied once during launch, with no
    // earlier call at full volume.
    ASSERT_EQ(mv.size(), 1u);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(mv[0]["args"]["volume"], 0.0);
    EXPECT_EQ(ev[0]["args"]["volume"], 0.0);
    // The menu music is still started, only silently.
    EXPECT_EQ(callsNamed(audio, "playBackgroundMusic").size(), 1u);
}

TEST_F(GameSession, AnyKeyReleaseAsksTheHostToExitAndTheDriverGoesOn) {
    launch();
    // One named key and one numeric code are sent, and each release must add an exit call of its
    // own. The request does not end the session, so the script can go on to dump.
    auto d = run("key back\nkey 82\nwait 0.1\ndump\n").back();
    EXPECT_EQ(callsNamed(d["host"], "exit").size(), 2u);
    EXPECT_NE(findTag(d["scene"], 300), nullptr) << "the menu is still there";
}

TEST_F(GameSession, TheKeyListenerStaysDuringPlayAndIsRegisteredOnceAfterEachReturn) {
    writeStore(fixture::playedStore());
    launch();
    auto d = run(
        "press btn_start\n"
        "wait 1\n"
        "key back\n"
        "dump\n"
        "press Panel_1/btn_settings\n"  // the HUD's leave button: back to the menu
        "wait 0.5\n"
        "key back\n"
        "dump\n");
    EXPECT_EQ(callsNamed(d[0]["host"], "exit").size(), 1u) << "a key release during play still reaches the host";
    EXPECT_FALSE(d[0]["game"].is_null()) << "and the game goes on";
    // The host record is cumulative, so 2 means one new call since the first dump. A listener left
    // over from before the rebuild would make it 3, and a lost one would leave it at 1.
    EXPECT_EQ(callsNamed(d[1]["host"], "exit").size(), 2u) << "one listener after the menu was rebuilt";
}

TEST_F(GameSession, NewGameStartsAtTouchDownWithTheGameLayerRaisedTenPoints) {
    writeStore(fixture::playedStore());
    launch();
    auto d = run("press btn_start\ndump\n").back();  // no extra wait: the touch-down did it
    ASSERT_FALSE(d["game"].is_null());
    EXPECT_EQ(d["game"]["level"], 1);
    EXPECT_EQ(d["game"]["target"], 900);
    EXPECT_EQ(d["game"]["score"], 0);
    // The prepared store has "issave" set, yet the start button still begins a fresh game instead
    // of resuming the saved one.
    EXPECT_EQ(d["game"]["resume"], false);
    const auto* layer = findNode(d["scene"], "gamelayer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ((*layer)["y"], 10);
    EXPECT_EQ((*layer)["z"], 1);
    // The menu panel and the head bar are removed from the tree when the game starts, while the
    // mascot stays and changes its animation.
    EXPECT_EQ(findTag(d["scene"], 300), nullptr);
    EXPECT_EQ(findTag(d["scene"], 301), nullptr);
    const auto* mascot = findTag(d["scene"], 418);
    EXPECT_EQ((*mascot)["animation"]["0"], "fengmian_tiaozhuan");
    auto effects = callsNamed(d["audio"], "playEffect");
    // The order matters: the click comes first and the voice second. The voice may be any of four
    // files, so the test accepts each of them.
    ASSERT_GE(effects.size(), 2u);
    EXPECT_EQ(effects[0]["args"]["file"], "sound/click_btn.mp3");
    const std::string voice = effects[1]["args"]["file"];
    EXPECT_TRUE(voice == "sound/voice_hi.mp3" || voice == "sound/voice_hi2.mp3" || voice == "sound/voice_yo.mp3" ||
                voice == "sound/voice_ho.mp3")
        << voice;
}

TEST_F(GameSession, StartActsOnTouchDownEvenIfTheFingerLeavesBeforeLifting) {
    writeStore(fixture::playedStore());
    launch();
    eng::Node* btn = driver::findShownByPath(session_->scene(), "btn_start");
    ASSERT_NE(btn, nullptr);
    auto c = driver::worldCentre(btn);
    // The touch goes down on the button, moves away and is cancelled, so no release ever reaches
    // it. The settings switches behave the other way and wait for the release.
    auto d = run("down " + std::to_string(c.x) + " " + std::to_string(c.y) + "\nmove 5 5\ncancel 5 5\ndump\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_FALSE(d[0]["game"].is_null());
}

}  // namespace

namespace {

using fixture::GameSession;

TEST_F(GameSession, TheEightSharedSkeletonsAreParsedOnceAndSharedWithoutOwnership) {
    launch();
    const SharedSkeletons& sk = start::getInstance()->skeletons();
    // The table holds pointers to the RefPtr members, not copies, so building it leaves the
    // reference counts alone.
    const std::pair<const char*, const eng::RefPtr<eng::SkeletonData>*> entries[] = {
        {"bg_light", &sk.bg_light}, {"boom", &sk.boom}, {"frog", &sk.frog}, {"item", &sk.item},
        {"select_light", &sk.select_light}, {"star", &sk.star}, {"text", &sk.text}, {"pass", &sk.pass}};
    for (auto [name, data] : entries) EXPECT_TRUE(*data) << name;
    // The lines below dereference this entry, so the test has to stop here if it is null.
    ASSERT_TRUE(sk.boom);
    EXPECT_NE(sk.boom->findAnimation("guang_baoza_hong"), nullptr);

    // The count is taken as a baseline rather than compared with a fixed number, so it does not
    // matter how many references the launched game already holds.
    const int refs = sk.boom->refCount();
    auto a = eng::SkeletonAnimation::createWithData(sk.boom);
    {
        // The inner scope destroys this second animation before the final count, so its reference
        // cannot distort the result.
        auto b = eng::SkeletonAnimation::createWithData(sk.boom);
        // Sets track 1 on the first animation after both exist. The second must still report an
        // empty name there, which shows that playback state is kept per animation and not in the
        // shared data.
        a->setAnimation(1, "guang_baoza_hong", false);
        EXPECT_EQ(b->currentAnimation(1), "") << "two animations of one entry are independent";
    }
    EXPECT_EQ(a->currentAnimation(1), "guang_baoza_hong");
    // Drops the remaining animation. The count must then be back at the baseline: a higher one
    // would mean a leaked reference, a lower one that an animation released a reference it did not
    // own.
    a = nullptr;
    EXPECT_EQ(sk.boom->refCount(), refs) << "the shared data outlives its animations";
}

}  // namespace
