// The heaviest frames of play, drawn by the software renderer at 450 x 800:
// a 20-block clear during the triple period (bench/heavy_clear). Each
// iteration replays the clear and reports its heaviest frame, split into the
// game's update, collecting the draw list and drawing (the whole frame, and
// only the changed areas over the previous frame, as the desktop does).
// Times are the main thread's CPU time.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/interpreter.h"
#include "driver/session.h"
#include "engine/damage.h"
#include "engine/director.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 450, kHeight = 800;
constexpr int kFramesAfterTap = 180;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Heaviest {
    double update = 0, list = 0, fullDraw = 0, patchedDraw = 0, fullFrame = 0, patchedFrame = 0;
    double redrawnShare = 0;  // of the frame with the heaviest patched draw
};

void BM_HeavyClearSoftware(benchmark::State& state) {
    const fs::path here = fs::path(MORLO_BENCH_DIR) / "heavy_clear";
    const fs::path work = fs::temp_directory_path() / ("morlo-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    Heaviest worst;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(here / "store.json", work / "store.json", fs::copy_options::overwrite_existing);
        driver::Options o;
        o.storePath = (work / "store.json").string();
        o.screenWidth = kWidth;
        o.screenHeight = kHeight;
        o.clockMs = 1'700'000'000'000;
        o.assetsDir = MORLO_ASSETS_DIR;
        driver::Session session(o);
        std::string error;
        if (!session.launch(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        driver::Interpreter script(session);
        std::ifstream in(here / "script.txt");
        std::ostringstream out, err;
        if (script.run(in, out, err) != 0) {
            state.SkipWithError(err.str().c_str());
            break;
        }
        // The fixture must still lead where it says, or the figures measure something else.
        const nlohmann::json game = session.dump()["game"];
        if (game.is_null() || !game.value("tripleScore", false) || game["board"].size() != 72) {
            state.SkipWithError("the fixture did not start the 20-block clear in the triple period");
            break;
        }
        eng::Director& d = eng::Director::get();
        eng::RasterOptions ro;
        ro.scale = d.contentScale();
        eng::SoftwareRenderer fullRenderer, patchRenderer;
        eng::Image full(kWidth, kHeight), patched(kWidth, kHeight);
        eng::RenderList shown, list;
        eng::collectScene(session.scene(), shown);
        eng::TextureVersions shownVersions = eng::textureVersions(shown);
        // Both start with the textures on screen prepared, as in a running window.
        patchRenderer.draw(shown, patched, ro);
        fullRenderer.draw(shown, full, ro);
        state.ResumeTiming();

        for (int i = 0; i < kFramesAfterTap; ++i) {
            double t0 = threadMs();
            session.frames(1);
            double t1 = threadMs();
            list.clear();
            eng::collectScene(session.scene(), list);
            double t2 = threadMs();
            full = eng::Image(kWidth, kHeight);
            fullRenderer.draw(list, full, ro);
            double t3 = threadMs();
            long redrawn = 0;
            for (const eng::PixelRect& a : eng::changedAreas(shown, shownVersions, list, kWidth, kHeight, ro.scale)) {
                for (int y = a.y; y < a.y + a.h; ++y)
                    std::fill_n(&patched.rgba[(size_t(y) * kWidth + size_t(a.x)) * 4], size_t(a.w) * 4, uint8_t(0));
                eng::RasterOptions clipped = ro;
                clipped.clip = a;
                patchRenderer.draw(list, patched, clipped);
                redrawn += a.area();
            }
            double t4 = threadMs();
            std::swap(shown, list);
            shownVersions = eng::textureVersions(shown);
            worst.update = std::max(worst.update, t1 - t0);
            worst.list = std::max(worst.list, t2 - t1);
            worst.fullDraw = std::max(worst.fullDraw, t3 - t2);
            if (t4 - t3 > worst.patchedDraw) {
                worst.patchedDraw = t4 - t3;
                worst.redrawnShare = double(redrawn) / (kWidth * kHeight);
            }
            worst.fullFrame = std::max(worst.fullFrame, (t1 - t0) + (t2 - t1) + (t3 - t2));
            worst.patchedFrame = std::max(worst.patchedFrame, (t1 - t0) + (t2 - t1) + (t4 - t3));
        }
    }
    fs::remove_all(work);
    state.counters["update_ms"] = worst.update;
    state.counters["list_ms"] = worst.list;
    state.counters["draw_full_ms"] = worst.fullDraw;
    state.counters["draw_changed_ms"] = worst.patchedDraw;
    state.counters["frame_full_ms"] = worst.fullFrame;
    state.counters["frame_changed_ms"] = worst.patchedFrame;
    state.counters["redrawn_share"] = worst.redrawnShare;
}

BENCHMARK(BM_HeavyClearSoftware)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
