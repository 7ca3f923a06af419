#pragma once
// Keyframed animations stored in layout files, played on a loaded layout's
// nodes by name path. A timeline is plain shared data; playing it runs an
// action on the node it is played on, driven by the engine's virtual clock.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/action.h"

namespace eng {

class Node;

enum class TimelineProperty { Position, X, Y, Scale, Rotation, Opacity, Visible };
// Quadratic curves: in t^2, out 1-(1-t)^2, inout both halves.
enum class TimelineEase { Linear, In, Out, InOut };

struct TimelineKey {
    double time = 0;       // seconds from the timeline's start
    float value[2] = {0, 0};  // second component only for position and [sx, sy] scale
    // Shapes the motion from the previous key to this one.
    TimelineEase ease = TimelineEase::Linear;
};

struct TimelineTrack {
    std::string nodePath;  // child names from the played-on node; "" is that node
    TimelineProperty property = TimelineProperty::Position;
    std::vector<TimelineKey> keys;  // sorted by time
    // Value at `time`: the first key's value before it, the last key's after it;
    // `visible` holds the latest key instead of blending.
    void valueAt(double time, float out[2]) const;
};

struct Timeline {
    std::string name;
    double duration = 0;
    std::vector<TimelineTrack> tracks;
    // Sets every track's property at `time` on the nodes under `root`.
    // Tracks whose node is missing are skipped.
    void applyAt(Node* root, double time) const;
};

class TimelineSet {
public:
    const Timeline* find(std::string_view name) const;
    void add(Timeline t);
    bool empty() const { return timelines_.empty(); }
    const std::map<std::string, Timeline, std::less<>>& all() const { return timelines_; }

private:
    std::map<std::string, Timeline, std::less<>> timelines_;
};

// Resolves a track path like "Panel_1/btn_ok" below `root`, looking through
// scroll containers into their scrolled content; a segment "#12" is the child
// with tag 12.
Node* findTimelineTarget(Node* root, std::string_view path);

// The action that plays one timeline. Time is counted in whole microseconds so
// that keyframe times are hit exactly and looping wraps without drift.
class TimelineAction : public Action {
public:
    // Playing a timeline on a node replaces the one it was playing.
    static constexpr int kTag = 0x71e11e;

    static RefPtr<TimelineAction> create(std::shared_ptr<const TimelineSet> set, const Timeline* timeline, bool loop);
    void start(Node* target) override;
    double step(double dt) override;
    RefPtr<Action> clone() const override;
    bool loops() const { return loop_; }
    const std::string& timelineName() const { return timeline_->name; }
    double playedSeconds() const { return static_cast<double>(elapsedMicros_) / 1e6; }

protected:
    TimelineAction(std::shared_ptr<const TimelineSet> set, const Timeline* timeline, bool loop);
    void apply(double t) override;

private:
    std::shared_ptr<const TimelineSet> set_;  // keeps `timeline_` alive
    const Timeline* timeline_;
    bool loop_;
    int64_t durationMicros_;
    int64_t elapsedMicros_ = 0;
};

// Plays the named timeline of the layout `root` was loaded from (see
// layout_loader.h) on `root`. An unknown name is reported with the layout's
// and the timeline's names and returns false.
bool playTimeline(Node* root, std::string_view name, bool loop = false);
// Plays a timeline from `set` on any node (paths resolve below `target`).
// `layoutName` is only used in the error report.
bool playTimeline(Node* target, const std::shared_ptr<const TimelineSet>& set, std::string_view layoutName,
                  std::string_view name, bool loop = false);

}  // namespace eng
