#pragma once
// The benchmark's heavy clear (bench/heavy_clear) as a test session: a
// 450 x 800 screen whose pictures are kept at its density, raised where they
// are drawn enlarged, as the desktop keeps them.
#include <filesystem>

#include "engine/director.h"
#include "engine/texture_cache.h"
#include "session_fixture.h"

namespace fixture {

class HeavyClearSession : public GameSession {
protected:
    static constexpr int kWidth = 450, kHeight = 800;

    // The fixture's folder: its store, and the script that leads to the clear.
    static std::filesystem::path here() {
        return std::filesystem::path(MORLO_SOURCE_DIR) / "bench" / "heavy_clear";
    }
    // Launches on the fixture's store, before its script has run.
    void launchHeavyClear() {
        std::filesystem::copy_file(here() / "store.json", storePath_,
                                   std::filesystem::copy_options::overwrite_existing);
        driver::Options o = options();
        o.screenWidth = kWidth;
        o.screenHeight = kHeight;
        launch(o);
        eng::TextureCache::get().setPixelsPerPoint(eng::Director::get().contentScale());
    }
    // The cache is the process's: later tests see pictures at density 1 again.
    void TearDown() override {
        eng::TextureCache::get().setPixelsPerPoint(1);
        GameSession::TearDown();
    }
};

}  // namespace fixture
