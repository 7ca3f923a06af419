#include "app/morlo_app.h"

#include "app/start.h"
#include "engine/node.h"
#include "engine/store.h"
#include "persist/stored_keys.h"
#include "play/Game.h"
#include "platform/analytics.h"
#include "platform/host_bridge.h"

namespace {
constexpr eng::Size kDesignSize{1536, 2800};
}

eng::SurfaceAttributes MorloApp::surfaceAttributes() {
    eng::SurfaceAttributes a;
    a.red = 8;
    a.green = 8;
    a.blue = 8;
    a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    return a;
}

bool MorloApp::onLaunched() {
    eng::Director& d = eng::Director::get();
    if (!d.view()) d.createView("morlo");
    d.setStatsShown(true);
    d.setFrameInterval(1.0 / 60.0);
    d.setDesignResolution(kDesignSize, eng::ResolutionPolicy::FixedWidth);
    d.runWithScene(start::createScene());

    std::string channel = host::channelName();
    Analytics& a = analytics::client();
    a.installFrameHook();
    a.start(analytics::appKey(), channel);
    a.setLogEnabled(false);
    return true;
}

// A phone's system may kill an app in the background without a word, so
// what the player has goes to disk on the way there: the store, and a level
// in play saved as leaving would save it. That save is withdrawn on the way
// back, where the run simply goes on.
void MorloApp::onBackground() {
    start* root = start::getInstance();
    if (Game* g = root ? root->runningGame() : nullptr) {
        g->saveForBackground();
    } else {
        keys::store().flush();
    }
    eng::Director::get().stopAnimation();
    analytics::client().onBackground();
}

void MorloApp::onForeground() {
    start* root = start::getInstance();
    if (Game* g = root ? root->runningGame() : nullptr) g->withdrawBackgroundSave();
    eng::Director::get().startAnimation();
    analytics::client().onForeground();
}
