/*
 * Gathers the textures a screen will draw into one list for the texture cache to prefetch, and has
 * the audio engine decode or free sound effects by name. Two effect lists drive both loading and
 * freeing: each is preloaded whole, and leaving a screen unloads what the other screen's list
 * lacks. The skeleton pictures come from the `start` instance, so what is gathered depends on
 * whether it exists.
 */
#include "play/preload.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/start.h"
#include "engine/audio.h"
#include "engine/layout_loader.h"
#include "engine/particle_system.h"
#include "engine/skeleton_data.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace preload {
namespace {

// An effect that both screens play must stand in both lists, as `click_btn` and `show_window` do;
// otherwise leaving one screen unloads it for the other.
constexpr const char* kPlayEffects[] = {
    "sound/clear_1.mp3",         "sound/clear_2.mp3",         "sound/clear_3.mp3",
    "sound/boom.mp3",            "sound/cheer.mp3",           "sound/getPattern.mp3",
    "sound/voice_commend_1.mp3", "sound/voice_commend_2.mp3", "sound/voice_commend_3.mp3",
    "sound/voice_commend_4.mp3", "sound/voice_tribble.mp3",   "sound/fireworks.mp3",
    "sound/voice_lose.mp3",      "sound/voice_revive.mp3",    "sound/voice_win.mp3",
    "sound/voice_item1.mp3",     "sound/voice_item2.mp3",     "sound/voice_item3.mp3",
    "sound/ui_close.mp3",        "sound/show_window.mp3",     "sound/click_btn.mp3",
};

constexpr const char* kMenuEffects[] = {
    "sound/click_btn.mp3", "sound/voice_hi.mp3",  "sound/voice_hi2.mp3",    "sound/voice_yo.mp3",
    "sound/voice_ho.mp3",  "sound/show_window.mp3", "sound/voice_challenge.mp3",
};

// Parsed, and their pictures decoded, before the first clear plays them.
constexpr const char* kPlayParticles[] = {
    "cube_1.plist",    "cube_2.plist", "cube_3.plist",  "cube_4.plist",    "cube_5.plist",
    "lizi_star.plist", "lizi_star_0.plist", "yanhua.plist", "color_bar.plist",
};

constexpr const char* kPlayLayouts[] = {"game.csb", "rune.csb"};
// Any frame of the block atlas names its texture.
constexpr const char* kBlockAtlas = "Plist.plist";
constexpr const char* kBlockFrame = "cube/cube_pink_1.png";

// Appends every texture the skeleton's atlas refers to; a null skeleton adds nothing, so callers
// need not test for it.
void addSkeleton(const eng::RefPtr<eng::SkeletonData>& data, std::vector<eng::RefPtr<eng::Texture>>& out) {
    if (!data) return;
    if (data->atlas().texture) out.push_back(data->atlas().texture);
    for (const auto& page : data->atlas().pages) out.push_back(page);
}

}  // namespace

void playScreenPictures() {
    std::vector<eng::RefPtr<eng::Texture>> textures;
    for (const char* layout : kPlayLayouts)
        for (auto& t : eng::layoutTextures(layout)) textures.push_back(std::move(t));
    // The atlas is added first so that the next line can find its frame by name; if that fails,
    // only the block texture is left out.
    eng::SpriteFrameCache::get().addAtlas(kBlockAtlas);
    if (eng::SpriteFrame* f = eng::SpriteFrameCache::get().find(kBlockFrame)) textures.push_back(f->textureRef());
    // Without a `start` instance the item icons are skipped, but the layouts and blocks are still
    // prefetched.
    if (start* s = start::getInstance()) addSkeleton(s->skeletons().item, textures);
    eng::TextureCache::get().prefetch(std::move(textures));
}

void effectPictures() {
    start* s = start::getInstance();
    // Unlike in `playScreenPictures`, a missing `start` instance stops everything here: the
    // particle files are not preloaded either.
    if (!s) return;
    const SharedSkeletons& k = s->skeletons();
    std::vector<eng::RefPtr<eng::Texture>> textures;
    // `bg_light` is the challenge mode's alone.
    for (const auto* data : {&k.boom, &k.frog, &k.select_light, &k.star, &k.text, &k.pass}) addSkeleton(*data, textures);
    for (const char* file : kPlayParticles)
        if (auto t = eng::ParticleSystem::preload(file)) textures.push_back(std::move(t));
    eng::TextureCache::get().prefetch(std::move(textures));
}

void playScreenSounds() {
    // A preloaded effect is decoded once; asking again costs a lookup.
    for (const char* f : kPlayEffects) eng::Audio::get().preload(f);
}

void menuSounds() {
    for (const char* f : kMenuEffects) eng::Audio::get().preload(f);
}

namespace {
// Frees the effects of `from` that `to` does not play; a sound still
// playing finishes first.
template <size_t N, size_t M>
void releaseAllBut(const char* const (&from)[N], const char* const (&keep)[M]) {
    for (const char* f : from) {
        // Compares contents, since equal literals in two arrays need not share an address.
        auto same = [f](const char* k) { return std::string_view(k) == f; };
        if (std::none_of(std::begin(keep), std::end(keep), same)) eng::Audio::get().unload(f);
    }
}
}  // namespace

// Unloads five of the menu's seven effects; the two shared ones stay.
void releaseMenuSounds() { releaseAllBut(kMenuEffects, kPlayEffects); }

void releasePlayScreenSounds() { releaseAllBut(kPlayEffects, kMenuEffects); }

}  // namespace preload
