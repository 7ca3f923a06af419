#pragma once
// Shared set-up for the ui tests: a clean director, the fixture asset root,
// empty caches, and quiet error reports that tests can read back.
#include <string>

#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/sprite_frame_cache.h"

namespace uitest {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::reset();
        eng::log::setQuiet(true);
        eng::log::clearReported();
        eng::Assets::get().setRoot(MORLO_TEST_DATA "/engine/ui/data");
        eng::Assets::get().clearReported();
        eng::SpriteFrameCache::get().removeAll();
        eng::clearLayoutCache();
    }
    void TearDown() override {
        eng::Director::reset();
        eng::SpriteFrameCache::get().removeAll();
        eng::log::setQuiet(false);
    }

    // A running scene to attach trees to, so widgets get their listeners.
    eng::Scene* runScene() {
        scene_ = eng::Scene::create();
        eng::Director::get().runWithScene(scene_);
        return scene_.get();
    }

    static bool reportedContains(const std::string& needle) {
        for (const auto& line : eng::log::reported())
            if (line.find(needle) != std::string::npos) return true;
        return false;
    }

    eng::RefPtr<eng::Scene> scene_;
};

}  // namespace uitest
