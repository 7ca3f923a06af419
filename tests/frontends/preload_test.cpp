// Pictures decode when a screen needs them: the menu's first frame waits for
// none of the play screen's, which decode beside the menu once it shows.
#include <set>
#include <string>
#include <vector>

#include "driver/node_path.h"
#include "engine/audio.h"
#include "engine/layout_loader.h"
#include "engine/render_list.h"
#include "engine/texture_cache.h"
#include "session_fixture.h"

namespace {

using fixture::GameSession;

std::vector<std::string> notDecoded(const std::vector<eng::RefPtr<eng::Texture>>& textures) {
    std::vector<std::string> out;
    for (const auto& t : textures)
        if (!t->resident()) out.push_back(t->name());
    return out;
}

TEST_F(GameSession, ThePlayScreensPicturesDecodeBesideTheMenuNotBeforeIt) {
    eng::TextureCache::get().clear();
    writeStore(fixture::playedStore());
    launch();
    auto play = eng::layoutTextures("game.csb");
    ASSERT_FALSE(play.empty());
    // Launched, no frame run yet: the menu is built but the HUD's pictures
    // (the play screen's own atlas and bar) are not decoded.
    EXPECT_FALSE(notDecoded(play).empty());

    run("wait 0.1\n");
    eng::TextureCache::get().finishPrefetch();
    EXPECT_EQ(notDecoded(play), std::vector<std::string>{});
    for (const auto& t : eng::layoutTextures("rune.csb")) EXPECT_TRUE(t->resident()) << t->name();
}

// A window decodes the menu's pictures while it opens, from the scene as
// launched: that must be all the first frame draws, or it waits for the rest.
TEST_F(GameSession, TheMenuAsLaunchedNamesEveryPictureItsFirstFrameDraws) {
    eng::TextureCache::get().clear();
    writeStore(fixture::playedStore());
    launch();
    eng::RenderList launched;
    eng::collectScene(session_->scene(), launched);
    auto ahead = eng::picturesDrawn(launched);
    ASSERT_FALSE(ahead.empty());
    eng::TextureCache::get().prefetch(ahead, 3);
    eng::TextureCache::get().finishPrefetch();
    run("wait 0.02\n");
    eng::RenderList first;
    eng::collectScene(session_->scene(), first);
    ASSERT_FALSE(eng::picturesDrawn(first).empty());
    std::vector<std::string> left = notDecoded(eng::picturesDrawn(first));
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(GameSession, AHostThatDoesNotDrawDecodesNothingAhead) {
    eng::TextureCache::get().clear();
    eng::TextureCache::get().setPrefetchEnabled(false);
    writeStore(fixture::playedStore());
    launch();
    run("wait 0.1\n");
    eng::TextureCache::get().finishPrefetch();
    auto play = eng::layoutTextures("game.csb");
    eng::TextureCache::get().setPrefetchEnabled(true);
    EXPECT_EQ(notDecoded(play).size(), play.size());
}

// The effects held decoded now, from the calls made so far.
std::set<std::string> heldEffects() {
    std::set<std::string> held;
    for (const auto& c : eng::Audio::get().calls()) {
        const std::string file = c.args.value("file", "");
        if (c.call == "preload") held.insert(file);
        if (c.call == "unload") held.erase(file);
    }
    return held;
}

// Each screen holds the effects it plays: the menu's voices go once play has
// begun and come back with the menu, the play screen's go with it.
TEST_F(GameSession, AScreenLeftFreesTheEffectsOnlyItPlays) {
    writeStore(fixture::playedStore());
    launch();
    const std::string menuOnly = "sound/voice_hi.mp3", playOnly = "sound/clear_1.mp3", both = "sound/click_btn.mp3";
    auto held = heldEffects();
    EXPECT_TRUE(held.count(menuOnly) && held.count(both));
    EXPECT_FALSE(held.count(playOnly));

    run("press btn_start\nwait 1\n");
    held = heldEffects();
    EXPECT_TRUE(held.count(playOnly) && held.count(both));
    EXPECT_FALSE(held.count(menuOnly));

    run("press btn_settings\nwait 1\n");
    ASSERT_TRUE(driver::findShownByPath(session_->scene(), "btn_start")) << "back on the menu";
    held = heldEffects();
    EXPECT_TRUE(held.count(menuOnly) && held.count(both));
    EXPECT_FALSE(held.count(playOnly));
}

}  // namespace
