// One frame of the director with 1,000 animated nodes in the running scene.
#include <benchmark/benchmark.h>

#include "engine/action.h"
#include "engine/director.h"
#include "engine/node.h"

namespace {

using namespace eng;

// Builds a grid of nodes, each looping its own chain of eased and parallel actions, then times
// 1/60 s director steps. Setup stays outside the timed loop, so successive iterations advance the
// same animations.
void BM_FrameUpdate(benchmark::State& state) {
    Director::reset();
    auto scene = Scene::create();
    Director::get().runWithScene(scene);
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto n = Node::create();
        // Forty to a row: node 85 is column 5, row 2, so (150, 60).
        n->setPosition(static_cast<float>(i % 40) * 30, static_cast<float>(i / 40) * 30);
        scene->addChild(n, i % 3);
        // Staggered so that steps end on different frames.
        double d = 0.2 + 0.01 * (i % 17);
        // The moves sum to zero and 1.1 is undone by 1 / 1.1, so nodes keep their place and size
        // over any number of rounds; the rotation builds up by 15 degrees a round.
        n->runAction(act::repeatForever(act::sequence({
            act::easeIn(act::moveBy(d, {20, 0}), 2),
            act::easeOut(act::moveBy(d, {0, 20}), 3),
            act::spawn({act::moveBy(d, {-20, -20}), act::fadeTo(d, 128), act::scaleBy(d, 1.1f)}),
            act::easeIn(act::moveBy(d * 0.5, {0, 0}), 2),
            act::spawn({act::fadeIn(d), act::scaleBy(d, 1 / 1.1f), act::rotateBy(d, 15)}),
        })));
    }
    for (auto _ : state) Director::get().step(1.0 / 60);
    state.counters["nodes"] = count;
    // Gives up this function's hold on the scene before the reset.
    scene = nullptr;
    Director::reset();
}

BENCHMARK(BM_FrameUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
