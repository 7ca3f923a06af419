#pragma once
// The desktop game: a window around the same game session the headless
// driver runs, with real time, the mouse, the keyboard and sound.
#include "options.h"

namespace desktop {

// Runs the game until the player or the script ends it. Returns the exit
// status: 0, 1 when the window, the store or the assets cannot be set up, 2
// when the script fails or the screenshot cannot be saved.
int runDesktop(const Options& options);

}  // namespace desktop
