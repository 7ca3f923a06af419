#pragma once
// Shared set-up for the effects tests: the fixture asset root, a fresh
// director with a running scene, quiet error logging, and a small atlas made
// in memory for parser tests that need no files.
#include <string>

#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particle_system.h"
#include "engine/sprite_frame_cache.h"
#include "engine/texture_cache.h"

namespace fxtest {

inline const std::string kDataRoot = std::string(MORLO_TEST_DATA) + "/engine/fx/data";

class FxTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Director::reset();
        eng::ParticleSystem::clearCache();
        eng::Assets::get().setRoot(kDataRoot);
        eng::Assets::get().clearReported();
        eng::log::setQuiet(true);
        eng::log::clearReported();
        scene = eng::Scene::create();
        eng::Director::get().runWithScene(scene);
    }
    void TearDown() override {
        eng::Director::reset();
        eng::log::setQuiet(false);
        eng::log::clearReported();
    }
    // Steps whole frames of 1/60 s covering `seconds`.
    void run(double seconds) { eng::Director::get().advance(seconds); }
    static bool reportedContains(const std::string& needle) {
        for (const auto& line : eng::log::reported())
            if (line.find(needle) != std::string::npos) return true;
        return false;
    }

    eng::RefPtr<eng::Scene> scene;
};

// A 64x32 texture with the regions "body" (32x32) and "hand" (16x16).
inline eng::Atlas memoryAtlas() {
    eng::Atlas atlas;
    atlas.name = "memory.atlas";
    atlas.texture = eng::makeRef<eng::Texture>("memory.png", 64, 32, std::vector<uint8_t>(64 * 32 * 4, 255));
    atlas.frames["body"] = eng::makeRef<eng::SpriteFrame>("body", atlas.texture, eng::Rect{{0, 0}, {32, 32}});
    atlas.frames["hand"] = eng::makeRef<eng::SpriteFrame>("hand", atlas.texture, eng::Rect{{32, 0}, {16, 16}});
    return atlas;
}

}  // namespace fxtest
