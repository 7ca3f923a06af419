// With no key-value store open the game still starts, plays and leaves a run
// on a memory-only store instead of dereferencing a missing one.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "app/start.h"
#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/store.h"
#include "persist/stored_keys.h"
#include "play/Game.h"

namespace {

TEST(StartWithoutStore, MenuRunAndSaveUseTheMemoryStore) {
    eng::log::setQuiet(true);
    eng::Director::reset();
    eng::Director::get().setStore(nullptr);
    eng::Assets::get().setRoot(MORLO_SOURCE_DIR "/assets");

    auto scene = start::createScene();
    eng::Director::get().runWithScene(scene);
    start* root = start::getInstance();
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(keys::isFirstRun(keys::store())) << "the first-run values went to the memory store";
    root->addChild(settings::create(), 4);

    root->startgame(nullptr, eng::TouchPhase::Began);
    Game* game = root->getChildByName<Game>("gamelayer");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->board.count(), 100u);
    game->settings(nullptr, eng::TouchPhase::Ended);
    EXPECT_EQ(root->getChildByName("gamelayer"), nullptr);
    EXPECT_TRUE(keys::store().getBool(keys::kSaved, false));

    start::releaseInstance();
    scene = nullptr;
    eng::Director::reset();
}

}  // namespace
