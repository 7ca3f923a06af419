// Pictures decode when a screen needs them: the menu's first frame waits for
// none of the play screen's, which decode beside the menu once it shows.
#include <string>
#include <vector>

#include "engine/layout_loader.h"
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

}  // namespace
