#pragma once
// The game's entry: what the engine calls when the application launches,
// goes to the background and comes back.
#include "engine/director.h"

class MorloApp : public eng::AppDelegate {
public:
    eng::SurfaceAttributes surfaceAttributes() override;
    // Sets up the view and design resolution, runs the root scene `start`,
    // then starts analytics with the host's channel name. Always true.
    bool onLaunched() override;
    // Drawing and per-frame updates stop and resume; music is left alone.
    void onBackground() override;
    void onForeground() override;
};
