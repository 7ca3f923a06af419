#include "stats_overlay.h"

#include <cstdio>

namespace desktop {
namespace {

constexpr float kFontSize = 44;  // design points: about 13 pixels in the default window
constexpr float kMargin = 12;
constexpr double kPeriod = 0.5;

}  // namespace

StatsOverlay::StatsOverlay() : label_(eng::TextLabel::create("", "", kFontSize)) {}

void StatsOverlay::frameDrawn(double now, int drawCalls) {
    // The rate counts frame intervals: the first frame only starts the clock.
    if (periodStart_ < 0) periodStart_ = now;
    else ++framesInPeriod_;
    double span = now - periodStart_;
    if (span >= kPeriod) {
        fps_ = framesInPeriod_ / span;
        periodStart_ = now;
        framesInPeriod_ = 0;
    }
    // Until a first period is over, the frames so far give the rate.
    double shown = fps_ > 0 ? fps_ : (span > 0 ? framesInPeriod_ / span : 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f fps  %d draws", shown, drawCalls);
    if (text_ != buf) {
        text_ = buf;
        label_->setText(text_);
    }
}

void StatsOverlay::collect(eng::RenderList& out, float visibleHeight) {
    if (text_.empty()) return;
    eng::Size s = label_->contentSize();
    // A dark plate under the text keeps it legible over any scene.
    eng::Quad plate;
    float x0 = 0, x1 = s.width + 2 * kMargin, y1 = visibleHeight, y0 = visibleHeight - s.height - 2 * kMargin;
    plate.corner[0] = {x0, y0};
    plate.corner[1] = {x1, y0};
    plate.corner[2] = {x1, y1};
    plate.corner[3] = {x0, y1};
    plate.color = {0, 0, 0, 160};
    out.add(plate);
    // The label is anchored at its centre.
    label_->setPosition(kMargin + s.width / 2, visibleHeight - kMargin - s.height / 2);
    eng::collectScene(label_.get(), out);
}

}  // namespace desktop
