#pragma once
// The statistics overlay: frames per second and draw calls, as a small text
// in the top-left corner, drawn after the scene and outside it.
#include <string>

#include "engine/ref.h"
#include "engine/render_list.h"
#include "engine/text_label.h"

namespace desktop {

class StatsOverlay {
public:
    StatsOverlay();
    // Counts a drawn frame at real time `now` (seconds); the shown rate is
    // refreshed twice a second from the frames of the last period.
    void frameDrawn(double now, int drawCalls);
    // Adds the overlay's quads for a screen `visibleHeight` design points high.
    void collect(eng::RenderList& out, float visibleHeight);
    const std::string& text() const { return text_; }

private:
    eng::RefPtr<eng::TextLabel> label_;
    std::string text_;
    double periodStart_ = -1;
    int framesInPeriod_ = 0;
    double fps_ = 0;
};

}  // namespace desktop
