#include "app/morlo_app.h"

#include "app/start.h"
#include "engine/node.h"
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

void MorloApp::onBackground() {
    eng::Director::get().stopAnimation();
    analytics::client().onBackground();
}

void MorloApp::onForeground() {
    eng::Director::get().startAnimation();
    analytics::client().onForeground();
}
