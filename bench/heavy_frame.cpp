// The heaviest frames of play at 450 x 800: a 20-block clear during the
// triple period (bench/heavy_clear). Each iteration replays the clear and
// reports its heaviest frame, split into the game's update, collecting the
// draw list and drawing (and the median frame's draw on the software
// renderer). The software renderer draws the whole frame in one replay,
// and in another through the kept frame and base layer the desktop draws
// with (eng::LayeredFrame), redrawing only what changed. GL
// draws into an off-screen surface (Mesa's surfaceless EGL), each frame
// finished before the next: on one thread, as the browser and the phone draw
// (HeavyClearGl), and as the desktop draws, on a render thread of its own
// (HeavyClearGlRenderThread), where the main thread's figure is the update,
// the list and handing the frame over, and the render thread's CPU for its
// heaviest frame is reported beside it. Times are threads' CPU time,
// whatever a GL driver's own threads do. On the software renderer every
// frame of the replay keeps its least time over the iterations (the replay is
// the same each time) and the heaviest of those is reported, so a pause of
// the scheduler on a shared machine does not pass for a frame's cost.
// Two more kept-frame replays put something between the frames, as a
// window has: idle time (paced at 60 Hz), or caches emptied (cold).
// Each benchmark first plays the clear once unmeasured, so every measured
// replay draws the pictures at the density a window that has been playing
// keeps them at (the backdrop and the glows are raised after a first clear).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/interpreter.h"
#include "driver/session.h"
#include "engine/damage.h"
#include "engine/director.h"
#include "engine/layered_frame.h"
#include "engine/render_list.h"
#include "engine/software_renderer.h"
#include "engine/texture_cache.h"

#ifdef MORLO_BENCH_GL
#include <GLES2/gl2.h>

#include "gl_render_thread.h"
#include "gl_renderer.h"
#include "gl_texture_ledger.h"
#include "offscreen_egl.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 450, kHeight = 800;
constexpr eng::Color4 kClear{0, 0, 0, 255};  // as the desktop clears
constexpr int kFramesAfterTap = 180;
constexpr size_t kUploadSliceBytes = size_t(1) << 20;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs one frame and collects its draw list as a window would, noting what
// it draws; returns the thread's clock between the two steps.
double nextFrameList(driver::Session& session, eng::RenderList& list) {
    session.frames(1);
    const double updated = threadMs();
    list.clear();
    eng::collectScene(session.scene(), list);
    eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
    return updated;
}

// The heavy clear's fixture (bench/heavy_clear) and a scratch folder of
// this process's own for the store the game writes, gone with it.
class ClearFixture {
public:
    explicit ClearFixture(const std::string& tag)
        : here_(fs::path(MORLO_BENCH_DIR) / "heavy_clear"),
          work_(fs::temp_directory_path() / ("morlo-bench-" + tag + std::to_string(::getpid()))) {
        fs::create_directories(work_);
    }
    ~ClearFixture() { fs::remove_all(work_); }
    ClearFixture(const ClearFixture&) = delete;
    ClearFixture& operator=(const ClearFixture&) = delete;

    // A session on a fresh copy of the fixture's store.
    driver::Options options() const {
        fs::copy_file(here_ / "store.json", work_ / "store.json", fs::copy_options::overwrite_existing);
        driver::Options o;
        o.storePath = (work_ / "store.json").string();
        o.screenWidth = kWidth;
        o.screenHeight = kHeight;
        o.clockMs = 1'700'000'000'000;
        o.assetsDir = MORLO_ASSETS_DIR;
        return o;
    }

    // Launches the session and plays the fixture up to its last tap; false,
    // with the benchmark skipped, when it does not get there.
    bool start(driver::Session& session, benchmark::State& state) const {
        if (std::string error = startClear(session); !error.empty()) {
            state.SkipWithError(error.c_str());
            return false;
        }
        return true;
    }

    // Plays the clear once, unmeasured, noting every frame's list as a
    // window notes what it draws: a picture drawn larger than its stored
    // pixels serve is kept denser from then on (TextureCache::noteDrawn), so
    // the measured replays all draw the copies a window that has played a
    // while draws, not the first replay alone. False, with the benchmark
    // skipped, when the fixture does not start.
    bool settleDensities(benchmark::State& state) const {
        driver::Session session(options());
        if (!start(session, state)) return false;
        eng::RenderList list;
        for (int i = 0; i < kFramesAfterTap; ++i) {
            nextFrameList(session, list);
            // A denser copy decoded meanwhile is swapped in by the next frame's note.
            eng::TextureCache::get().finishPrefetch();
        }
        return true;
    }

private:
    std::string startClear(driver::Session& session) const {
        std::string error;
        if (!session.launch(error)) return error;
        // Pictures kept at the density the screen draws them at, as the desktop keeps them.
        eng::TextureCache::get().setPixelsPerPoint(eng::Director::get().contentScale());
        driver::Interpreter script(session);
        std::ifstream in(here_ / "script.txt");
        std::ostringstream out, err;
        if (script.run(in, out, err) != 0) return err.str();
        // The fixture must still lead where it says, or the figures measure something else.
        const nlohmann::json game = session.dump()["game"];
        if (game.is_null() || !game.value("tripleScore", false) || game["board"].size() != 72)
            return "the fixture did not start the 20-block clear in the triple period";
        return {};
    }

    fs::path here_, work_;
};

// Empties the CPU's caches of what a frame used, by reading and writing a
// buffer larger than the last-level cache of the machines we measure on
// (32 MiB shared by a core complex), as other programs on the machine do
// to a window's data while it idles between frames. (The size the system
// reports can be the whole package's, many times a core's share.)
class Evictor {
public:
    static constexpr size_t kBytes = size_t(64) << 20;
    Evictor() : junk_(kBytes, 1) {}
    void run() const {
        constexpr size_t kLine = 64;
        uint8_t sum = 0;
        for (size_t i = 0; i < junk_.size(); i += kLine) sum = uint8_t(sum + junk_[i]++);
        sink_ = sum;
    }

private:
    mutable std::vector<uint8_t> junk_;
    mutable volatile uint8_t sink_ = 0;
};

// One frame of the replay: its update, list and draw. The replay is the
// same every time, so each frame keeps its least time over the replays: the
// one a shared machine disturbed least, not the one a scheduler's pause
// landed in.
struct SoftwareFrame {
    double update = 1e300, list = 1e300, draw = 1e300;
    double redrawnShare = 0;  // of the frame, through the kept frame
    double whole() const { return update + list + draw; }
};

// What a replay does between frames, outside the times measured.
struct Between {
    double idle = 0;           // seconds of a frame to idle out (paced as a display paces a window)
    const Evictor* evict = nullptr;  // caches emptied after each frame
};

// Replays the clear drawing every frame as a window does: whole into a
// frame cleared in place, or through the kept frame (redrawing what
// changed); each frame's times go to `frames`. False when the fixture did
// not start.
bool replaySoftware(const ClearFixture& fixture, benchmark::State& state, bool kept, std::vector<SoftwareFrame>& frames,
                    Between between = {}) {
    state.PauseTiming();
    driver::Session session(fixture.options());
    if (!fixture.start(session, state)) return false;
    eng::RasterOptions ro;
    ro.scale = eng::Director::get().contentScale();
    eng::SoftwareRenderer renderer;
    eng::LayeredFrame keptFrame;
    const eng::Image cleared(kWidth, kHeight, kClear);
    eng::Image full = cleared;
    eng::RenderList list;
    eng::collectScene(session.scene(), list);
    eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
    // It starts with the textures on screen prepared, as in a running window.
    if (kept) keptFrame.draw(list, kWidth, kHeight, ro, kClear);
    else renderer.draw(list, full, ro);
    state.ResumeTiming();
    for (SoftwareFrame& frame : frames) {
        const auto due = std::chrono::steady_clock::now() + std::chrono::duration<double>(between.idle);
        const double t0 = threadMs();
        const double t1 = nextFrameList(session, list);
        // A picture just raised to a denser level decodes here, not in the draw
        // timed below; each run of quads sharing a texture asks once, as the
        // renderer does (every ask takes the texture's lock).
        const eng::Texture* asked = nullptr;
        for (const eng::Quad& q : list.quads) {
            if (!q.texture || q.texture == asked) continue;
            asked = q.texture;
            asked->pixels();
        }
        const double t2 = threadMs();
        long redrawn = 0;
        if (kept) {
            for (const eng::PixelRect& a : keptFrame.draw(list, kWidth, kHeight, ro, kClear)) redrawn += a.area();
        } else {
            full.rgba = cleared.rgba;  // cleared as a window clears its frame: in place
            renderer.draw(list, full, ro);
        }
        const double t3 = threadMs();
        frame.update = std::min(frame.update, t1 - t0);
        frame.list = std::min(frame.list, t2 - t1);
        frame.draw = std::min(frame.draw, t3 - t2);
        frame.redrawnShare = double(redrawn) / (kWidth * kHeight);
        if (between.evict) between.evict->run();
        if (between.idle > 0) std::this_thread::sleep_until(due);
    }
    return true;
}

void BM_HeavyClearSoftware(benchmark::State& state) {
    const ClearFixture fixture("");
    if (!fixture.settleDensities(state)) return;
    std::vector<SoftwareFrame> whole(kFramesAfterTap), kept(kFramesAfterTap);
    for (auto _ : state)
        if (!replaySoftware(fixture, state, false, whole) || !replaySoftware(fixture, state, true, kept)) break;
    // The heaviest frame of each kind, and the median frame's draws.
    auto heaviest = [](const std::vector<SoftwareFrame>& frames, auto value) {
        double most = 0;
        for (const SoftwareFrame& f : frames) most = std::max(most, value(f));
        return most;
    };
    auto median = [](const std::vector<SoftwareFrame>& frames) {
        std::vector<double> v;
        for (const SoftwareFrame& f : frames) v.push_back(f.draw);
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const auto byDraw = std::max_element(kept.begin(), kept.end(),
                                         [](const SoftwareFrame& a, const SoftwareFrame& b) { return a.draw < b.draw; });
    state.counters["update_ms"] = heaviest(kept, [](const SoftwareFrame& f) { return f.update; });
    state.counters["list_ms"] = heaviest(kept, [](const SoftwareFrame& f) { return f.list; });
    state.counters["draw_full_ms"] = heaviest(whole, [](const SoftwareFrame& f) { return f.draw; });
    state.counters["draw_changed_ms"] = byDraw->draw;
    state.counters["draw_full_median_ms"] = median(whole);
    state.counters["draw_changed_median_ms"] = median(kept);
    state.counters["frame_full_ms"] = heaviest(whole, [](const SoftwareFrame& f) { return f.whole(); });
    state.counters["frame_changed_ms"] = heaviest(kept, [](const SoftwareFrame& f) { return f.whole(); });
    state.counters["redrawn_share"] = byDraw->redrawnShare;
}

BENCHMARK(BM_HeavyClearSoftware)->Iterations(5)->Unit(benchmark::kMillisecond);

// The kept-frame replay with something between its frames, as a window
// has: each frame keeps its least time of 5 replays, as above, and the
// heaviest and median are reported.
void replayKeptBetween(benchmark::State& state, const char* name, Between between) {
    const ClearFixture fixture(name);
    if (!fixture.settleDensities(state)) return;
    std::vector<SoftwareFrame> kept(kFramesAfterTap);
    for (auto _ : state)
        if (!replaySoftware(fixture, state, true, kept, between)) break;
    double frame = 0, draw = 0;
    std::vector<double> draws;
    for (const SoftwareFrame& f : kept) {
        frame = std::max(frame, f.whole());
        draw = std::max(draw, f.draw);
        draws.push_back(f.draw);
    }
    std::nth_element(draws.begin(), draws.begin() + long(draws.size() / 2), draws.end());
    state.counters["frame_changed_ms"] = frame;
    state.counters["draw_changed_ms"] = draw;
    state.counters["draw_changed_median_ms"] = draws[draws.size() / 2];
}

// Paced as a window draws it, a frame every 1/60 s and idle between. The
// window's own heaviest frame (tests/frontends/desktop/measure_figures.sh)
// is measured once a frame; this keeps each frame's least of 5 paced replays.
void BM_HeavyClearPacedKeptFrame(benchmark::State& state) { replayKeptBetween(state, "paced-", Between{1.0 / 60}); }

BENCHMARK(BM_HeavyClearPacedKeptFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

// Back to back, but with the caches emptied after every frame: the share of
// a paced frame's extra cost that comes from its data no longer being in any
// cache (on a shared machine the others' work empties the last-level cache
// while a window idles), without the idle time, so a round takes seconds.
// The rest of the paced figure's excess (code and branch history gone cold,
// the core moved or slowed while idle) only the paced replay shows.
void BM_HeavyClearColdKeptFrame(benchmark::State& state) {
    const Evictor evict;
    replayKeptBetween(state, "cold-", Between{0, &evict});
}

BENCHMARK(BM_HeavyClearColdKeptFrame)->Iterations(5)->Unit(benchmark::kMillisecond);

// The main thread's share of a frame once drawing is elsewhere: the game's
// update and collecting the draw list, no renderer. Also the frame that is
// profiled with callgrind (--toggle-collect='*nextFrameList*').
void BM_HeavyClearPrep(benchmark::State& state) {
    const ClearFixture fixture("prep-");
    if (!fixture.settleDensities(state)) return;
    double worstUpdate = 0, worstList = 0, worstFrame = 0, sum = 0;
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        driver::Session session(fixture.options());
        if (!fixture.start(session, state)) break;
        eng::RenderList list;
        state.ResumeTiming();
        for (int i = 0; i < kFramesAfterTap; ++i) {
            double t0 = threadMs();
            double t1 = nextFrameList(session, list);
            double t2 = threadMs();
            worstUpdate = std::max(worstUpdate, t1 - t0);
            worstList = std::max(worstList, t2 - t1);
            worstFrame = std::max(worstFrame, t2 - t0);
            sum += t2 - t0;
            ++frames;
        }
    }
    state.counters["update_ms"] = worstUpdate;
    state.counters["list_ms"] = worstList;
    state.counters["frame_ms"] = worstFrame;
    state.counters["mean_frame_ms"] = frames ? sum / frames : 0;
}

BENCHMARK(BM_HeavyClearPrep)->Iterations(5)->Unit(benchmark::kMillisecond);

#ifdef MORLO_BENCH_GL

// The heaviest GL frame on the main thread, split as the window splits it:
// the update, the list, and what the main thread does with it after (draws
// it, or hands it over).
struct HeaviestGlFrame {
    double update = 0, list = 0, after = 0, frame = 0, steadyFrame = 0;
    int uploads = 0;

    void note(double t0, double t1, double t2, double t3, int uploaded) {
        const double whole = t3 - t0;
        update = std::max(update, t1 - t0);
        list = std::max(list, t2 - t1);
        after = std::max(after, t3 - t2);
        frame = std::max(frame, whole);
        if (uploaded == 0) steadyFrame = std::max(steadyFrame, whole);
        uploads += uploaded;
    }
    void report(benchmark::State& state, const char* afterName) const {
        state.counters["update_ms"] = update;
        state.counters["list_ms"] = list;
        state.counters[afterName] = after;
        state.counters["frame_ms"] = frame;
        state.counters["frame_no_upload_ms"] = steadyFrame;
        state.counters["uploads"] = benchmark::Counter(uploads, benchmark::Counter::kAvgIterations);
    }
};

void BM_HeavyClearGl(benchmark::State& state) {
    const ClearFixture fixture("gl-");
    if (!fixture.settleDensities(state)) return;
    testsupport::OffscreenEgl gl(kWidth, kHeight);
    if (!gl.makeCurrent()) {
        state.SkipWithError("no off-screen GL ES 2 context (Mesa's EGL)");
        return;
    }
    HeaviestGlFrame worst;
    for (auto _ : state) {
        state.PauseTiming();
        driver::Session session(fixture.options());
        if (!fixture.start(session, state)) break;
        const float scale = eng::Director::get().contentScale();
        desktop::GlRenderer renderer;
        std::string error;
        if (!renderer.init(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        eng::RenderList shown, list;
        eng::collectScene(session.scene(), shown);
        eng::TextureCache::get().noteDrawn(shown, eng::Director::get().time());
        // As in a window that has shown the play screen for a while: what
        // it shows is uploaded, and so is what was decoded ahead.
        renderer.drawChanged(shown, kWidth, kHeight, scale, {eng::PixelRect{0, 0, kWidth, kHeight}});
        eng::TextureCache::get().finishPrefetch();
        while (renderer.uploadAhead(kUploadSliceBytes)) {
        }
        glFinish();
        eng::TextureVersions shownVersions = eng::textureVersions(shown);
        state.ResumeTiming();

        for (int i = 0; i < kFramesAfterTap; ++i) {
            double t0 = threadMs();
            double t1 = nextFrameList(session, list);
            double t2 = threadMs();
            // As the desktop draws: the changed areas into the kept frame,
            // then shown; the finish stands in for the window's swap.
            const auto areas = eng::changedAreas(shown, shownVersions, list, kWidth, kHeight, scale);
            if (!areas.empty()) renderer.drawChanged(list, kWidth, kHeight, scale, areas);
            glFinish();
            double t3 = threadMs();
            std::swap(shown, list);
            shownVersions = eng::textureVersions(shown);
            const int uploaded = areas.empty() ? 0 : renderer.uploads();  // an unchanged frame draws nothing
            worst.note(t0, t1, t2, t3, uploaded);
            // The time between frames, as the window spends it.
            renderer.uploadAhead(kUploadSliceBytes);
        }
    }
    worst.report(state, "draw_ms");
}

BENCHMARK(BM_HeavyClearGl)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HeavyClearGlRenderThread(benchmark::State& state) {
    const ClearFixture fixture("glthread-");
    if (!fixture.settleDensities(state)) return;
    testsupport::OffscreenEgl egl(kWidth, kHeight);
    HeaviestGlFrame worst;
    double worstRender = 0;
    for (auto _ : state) {
        state.PauseTiming();
        driver::Session session(fixture.options());
        if (!fixture.start(session, state)) break;
        const float scale = eng::Director::get().contentScale();
        // The finish stands in for the window's swap.
        desktop::GlSurface surface;
        surface.makeCurrent = [&egl](std::string& e) {
            if (egl.makeCurrent()) return true;
            e = "no off-screen GL ES 2 context (Mesa's EGL)";
            return false;
        };
        surface.present = [] { glFinish(); };
        surface.readPixels = [] { return eng::Image(); };
        surface.release = [] { testsupport::OffscreenEgl::release(); };
        desktop::GlRenderThread gl;
        std::string error;
        if (!gl.start(surface, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        desktop::GlTextureLedger ledger;
        ledger.setMaxTextureSize(gl.maxTextureSize());
        const eng::RenderList* shown = nullptr;
        eng::RenderList list;
        // Hands list's frame over as the desktop does; the work takes the list.
        auto handOver = [&](const std::vector<eng::PixelRect>& areas, bool counted) {
            gl.reap(shown);
            std::unique_ptr<desktop::GlWork> w = gl.acquire();
            std::swap(w->list, list);
            ledger.stageFrame(w->list, kWidth, kHeight, scale, w->batch);
            w->batch.onlyChanged = true;
            w->batch.areas = areas;
            w->counted = counted;
            shown = &w->list;
            gl.submit(std::move(w));
        };
        // A slice of pictures decoded ahead, when none waits for the render thread.
        auto uploadAhead = [&] {
            if (!gl.waitForUploadRoom(0)) return false;
            std::unique_ptr<desktop::GlWork> w = gl.acquire();
            const bool more = ledger.stageAhead(kUploadSliceBytes, w->batch);
            if (w->batch.uploads.empty() && w->batch.dropped.empty()) {
                gl.recycle(std::move(w));
                return more;
            }
            gl.submit(std::move(w));
            return more;
        };
        eng::collectScene(session.scene(), list);
        eng::TextureCache::get().noteDrawn(list, eng::Director::get().time());
        // As in a window that has shown the play screen for a while.
        handOver({eng::PixelRect{0, 0, kWidth, kHeight}}, false);
        eng::TextureCache::get().finishPrefetch();
        while (uploadAhead() || !gl.waitForUploadRoom(0)) gl.finish();
        gl.finish();
        eng::TextureVersions shownVersions = eng::textureVersions(*shown);
        state.ResumeTiming();

        for (int i = 0; i < kFramesAfterTap; ++i) {
            double t0 = threadMs();
            double t1 = nextFrameList(session, list);
            double t2 = threadMs();
            const auto areas = eng::changedAreas(*shown, shownVersions, list, kWidth, kHeight, scale);
            int uploaded = 0;
            if (!areas.empty()) {
                handOver(areas, true);
                uploaded = ledger.uploads();
                shownVersions = eng::textureVersions(*shown);
            }
            double t3 = threadMs();
            worst.note(t0, t1, t2, t3, uploaded);
            // The time between frames, as the window spends it.
            uploadAhead();
        }
        state.PauseTiming();
        gl.finish();
        gl.reap(nullptr);
        worstRender = std::max(worstRender, gl.stats().heaviestFrameMs);
        gl.stop();
        state.ResumeTiming();
    }
    worst.report(state, "handover_ms");
    state.counters["render_thread_ms"] = worstRender;
}

BENCHMARK(BM_HeavyClearGlRenderThread)->Iterations(3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
