// The software renderer on the frames of play that load it most (a 20-block
// clear in the triple period, replayed from the benchmark's fixture), drawn
// whole and patched over the previous frame, against the plain reference
// rasterizer: the same bytes, pixel for pixel.
#include <filesystem>
#include <fstream>
#include <string>

#include "../engine/gfx/reference_raster.h"
#include "engine/damage.h"
#include "engine/director.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/texture_cache.h"
#include "session_fixture.h"

namespace {

using fixture::GameSession;

class HeavyClearRender : public GameSession {};

::testing::AssertionResult sameImage(const eng::Image& fast, const eng::Image& plain) {
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const eng::Color4 a = fast.at(x, y), b = plain.at(x, y);
            if (!(a == b))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << int(a.r) << " " << int(a.g) << " " << int(a.b) << " "
                       << int(a.a) << ", the reference " << int(b.r) << " " << int(b.g) << " " << int(b.b) << " "
                       << int(b.a);
        }
    return ::testing::AssertionSuccess();
}

TEST_F(HeavyClearRender, FramesMatchTheReferenceWholeAndPatched) {
    constexpr int kWidth = 450, kHeight = 800;
    const std::filesystem::path here = std::filesystem::path(MORLO_SOURCE_DIR) / "bench" / "heavy_clear";
    std::filesystem::copy_file(here / "store.json", storePath_, std::filesystem::copy_options::overwrite_existing);
    driver::Options o = options();
    o.screenWidth = kWidth;
    o.screenHeight = kHeight;
    launch(o);
    // Pictures at the density the screen draws them at, as the desktop keeps them.
    struct Density {
        Density() { eng::TextureCache::get().setPixelsPerPoint(eng::Director::get().contentScale()); }
        ~Density() { eng::TextureCache::get().setPixelsPerPoint(1); }
    } density;
    std::ifstream script(here / "script.txt");
    run(std::string(std::istreambuf_iterator<char>(script), {}));
    ASSERT_TRUE(dump()["game"].value("tripleScore", false)) << "the fixture no longer reaches the triple period";

    eng::RasterOptions ro;
    ro.scale = eng::Director::get().contentScale();
    eng::SoftwareRenderer renderer;
    eng::RenderList shown;
    eng::collectScene(session_->scene(), shown);
    eng::TextureCache::get().noteDrawn(shown, eng::Director::get().time());
    eng::Image patched(kWidth, kHeight);
    renderer.draw(shown, patched, ro);
    // The textures' versions as the frame on show was drawn with them.
    eng::TextureVersions shownVersions = eng::textureVersions(shown);
    // The explosion, the shock wave and the particles at their fullest, then as they fade.
    for (int frame = 1; frame <= 120; ++frame) {
        session_->frames(1);
        eng::RenderList list;
        eng::collectScene(session_->scene(), list);
        eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
        const auto areas = eng::changedAreas(shown, shownVersions, list, kWidth, kHeight, ro.scale);
        for (const eng::PixelRect& a : areas) {
            // Cleared as the desktop clears a changed area: opaque black.
            for (int y = a.y; y < a.y + a.h; ++y)
                for (int x = a.x; x < a.x + a.w; ++x) {
                    uint8_t* p = &patched.rgba[(size_t(y) * kWidth + size_t(x)) * 4];
                    p[0] = p[1] = p[2] = 0, p[3] = 255;
                }
            eng::RasterOptions clipped = ro;
            clipped.clip = a;
            renderer.draw(list, patched, clipped);
        }
        shown = list;
        shownVersions = eng::textureVersions(shown);
        if (frame % 8 != 1) continue;
        SCOPED_TRACE("frame " + std::to_string(frame));
        eng::Image whole(kWidth, kHeight), portable(kWidth, kHeight), plain(kWidth, kHeight);
        renderer.draw(list, whole, ro);
        eng::SoftwareRenderer(eng::SoftwareRenderer::Vectors::Portable).draw(list, portable, ro);
        reference::draw(list, plain, ro);
        ASSERT_TRUE(sameImage(whole, plain)) << "drawn whole";
        ASSERT_TRUE(sameImage(portable, plain)) << "drawn whole with the portable vectors";
        ASSERT_TRUE(sameImage(patched, plain)) << "patched over the previous frames";
    }
}

}  // namespace
