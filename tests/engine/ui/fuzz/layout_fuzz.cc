// libFuzzer entry for layout files: parse, and what parses is built, shown and
// animated. Rejected input must give one error line naming the file. Kept as
// .cc so the unit-test glob leaves it out; run_layout_fuzz.sh builds it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/assets.h"
#include "engine/director.h"
#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/render_list.h"
#include "engine/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static eng::RefPtr<eng::Scene> scene = [] {
        eng::log::setQuiet(true);
        eng::Assets::get().setRoot(MORLO_UI_DATA);
        auto s = eng::Scene::create();
        eng::Director::get().runWithScene(s);
        return s;
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    auto r = eng::parseLayout(text, "fuzz.csb");
    if (!r.ok()) {
        if (r.error.rfind("asset fuzz.csb", 0) != 0 || r.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    auto root = eng::buildLayout(r.value);
    scene->addChild(root);
    eng::RenderList list;
    eng::collectScene(root.get(), list);
    for (const auto& [name, tl] : r.value.timelines->all()) {
        eng::playTimeline(root.get(), name, size & 1);
        eng::Director::get().step(0.13);
    }
    root->removeFromParent();
    eng::log::clearReported();
    return 0;
}
