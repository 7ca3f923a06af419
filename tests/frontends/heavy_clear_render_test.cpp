// The software renderer on the frames of play that load it most (a 20-block
// clear in the triple period, replayed from the benchmark's fixture), drawn
// whole and through the desktop's kept frame and base layer, against the
// plain reference rasterizer: the same bytes, pixel for pixel.
#include <filesystem>
#include <fstream>
#include <string>

#include "../engine/gfx/reference_raster.h"
#include "engine/damage.h"
#include "engine/director.h"
#include "engine/layered_frame.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/texture_cache.h"
#include "heavy_clear_fixture.h"

namespace {

using fixture::HeavyClearSession;

class HeavyClearRender : public HeavyClearSession {};

// `plain` is what `fast` must equal: the reference, or the frame drawn whole.
::testing::AssertionResult sameImage(const eng::Image& fast, const eng::Image& plain) {
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            const eng::Color4 a = fast.at(x, y), b = plain.at(x, y);
            if (!(a == b))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << int(a.r) << " " << int(a.g) << " " << int(a.b) << " "
                       << int(a.a) << ", expected " << int(b.r) << " " << int(b.g) << " " << int(b.b) << " "
                       << int(b.a);
        }
    return ::testing::AssertionSuccess();
}

TEST_F(HeavyClearRender, FramesMatchTheReferenceWholeAndPatched) {
    launchHeavyClear();
    ASSERT_FALSE(HasFailure());
    std::ifstream script(here() / "script.txt");
    run(std::string(std::istreambuf_iterator<char>(script), {}));
    ASSERT_TRUE(dump()["game"].value("tripleScore", false)) << "the fixture no longer reaches the triple period";

    eng::RasterOptions ro;
    ro.scale = eng::Director::get().contentScale();
    eng::SoftwareRenderer renderer;
    // As the desktop draws, and with tiles small and odd enough to split
    // every quad and leave a ragged edge.
    eng::LayeredFrame layered, smallTiles(eng::SoftwareRenderer::Vectors::Widest, 13, 7);
    constexpr eng::Color4 kClear{0, 0, 0, 255};
    eng::RenderList list;
    eng::collectScene(session_->scene(), list);
    eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
    layered.draw(list, kWidth, kHeight, ro, kClear);
    smallTiles.draw(list, kWidth, kHeight, ro, kClear);
    // The explosion, the shock wave and the particles at their fullest, then as they fade.
    for (int frame = 1; frame <= 120; ++frame) {
        session_->frames(1);
        list.clear();
        eng::collectScene(session_->scene(), list);
        eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
        layered.draw(list, kWidth, kHeight, ro, kClear);
        smallTiles.draw(list, kWidth, kHeight, ro, kClear);
        eng::Image whole(kWidth, kHeight, kClear);
        renderer.draw(list, whole, ro);
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(sameImage(layered.image(), whole)) << "through the kept frame and base, against drawn whole";
        ASSERT_TRUE(sameImage(smallTiles.image(), whole)) << "with small tiles, against drawn whole";
        if (frame % 8 != 1) continue;
        eng::Image portable(kWidth, kHeight), plain(kWidth, kHeight);
        eng::SoftwareRenderer(eng::SoftwareRenderer::Vectors::Portable).draw(list, portable, ro);
        reference::draw(list, plain, ro);
        ASSERT_TRUE(sameImage(whole, plain)) << "drawn whole";
        ASSERT_TRUE(sameImage(portable, plain)) << "drawn whole with the portable vectors";
    }
}

}  // namespace
