/*
 * Plays keyframed animations on a tree of nodes. Playing looks a timeline up by name and runs an
 * action on the target; each step turns elapsed time into a pose, for which every track finds its
 * node by path, samples its keys and sets one property. The action shares ownership of the
 * timeline set because it keeps a plain pointer to a timeline inside it.
 */
#include "engine/timeline.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/assets.h"
#include "engine/clock.h"
#include "engine/layout_loader.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {
namespace {

// InOut joins two parabolas at 0.5: u 0.25 gives 0.125 and u 0.75 gives 0.875.
float eased(TimelineEase ease, float u) {
    switch (ease) {
        case TimelineEase::Linear: return u;
        case TimelineEase::In: return u * u;
        case TimelineEase::Out: return 1 - (1 - u) * (1 - u);
        case TimelineEase::InOut:
            return u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
    }
    return u;
}

// Clamping comes before the cast, since 256 would otherwise wrap to 0.
uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Keys must be sorted by time, because the search is binary. Times before the first key hold its
// value, and times from the last key on hold the last one.
void TimelineTrack::valueAt(double time, float out[2]) const {
    if (keys.empty()) {
        out[0] = out[1] = 0;
        return;
    }
    // First key strictly after `time`: the segment ends there.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](double t, const TimelineKey& k) { return t < k.time; });
    if (next == keys.begin()) {
        out[0] = next->value[0];
        out[1] = next->value[1];
        return;
    }
    const TimelineKey& prev = *(next - 1);
    // Visibility steps from key to key. Blending 1 towards 0 would give fractions, and applyAt
    // treats any nonzero value as visible.
    if (next == keys.end() || property == TimelineProperty::Visible) {
        out[0] = prev.value[0];
        out[1] = prev.value[1];
        return;
    }
    double span = next->time - prev.time;
    float u = span > 0 ? static_cast<float>((time - prev.time) / span) : 1.f;
    // The ease belongs to the key that ends the segment. With keys 10 at 1 s and 20 at 3 s, time
    // 1.5 gives u 0.25; an In ease makes that 0.0625 and the result 10.625.
    u = eased(next->ease, std::clamp(u, 0.f, 1.f));
    for (int i = 0; i < 2; ++i) out[i] = prev.value[i] + (next->value[i] - prev.value[i]) * u;
}

// Paths are resolved on every call, so a node that is absent now is skipped and picked up once it
// exists. Tracks apply in order, and a later one wins where two set the same property.
void Timeline::applyAt(Node* root, double time) const {
    for (const TimelineTrack& track : tracks) {
        Node* node = findTimelineTarget(root, track.nodePath);
        // A track without keys would sample as zeros and so move, shrink or hide its node.
        if (!node || track.keys.empty()) continue;
        float v[2];
        track.valueAt(time, v);
        switch (track.property) {
            case TimelineProperty::Position: node->setPosition(v[0], v[1]); break;
            case TimelineProperty::X: node->setPosition(v[0], node->position().y); break;
            case TimelineProperty::Y: node->setPosition(node->position().x, v[0]); break;
            case TimelineProperty::Scale:
                node->setScaleX(v[0]);
                node->setScaleY(v[1]);
                break;
            case TimelineProperty::Rotation: node->setRotation(v[0]); break;
            case TimelineProperty::Opacity: node->setOpacity(toByte(v[0])); break;
            case TimelineProperty::Visible: node->setVisible(v[0] != 0); break;
        }
    }
}

const Timeline* TimelineSet::find(std::string_view name) const {
    auto it = timelines_.find(name);
    return it == timelines_.end() ? nullptr : &it->second;
}

void TimelineSet::add(Timeline t) {
    // The key is copied out before the timeline is moved from. Adding a name again replaces the
    // earlier timeline.
    std::string key = t.name;
    timelines_.insert_or_assign(std::move(key), std::move(t));
}

Node* findTimelineTarget(Node* root, std::string_view path) {
    Node* node = root;
    while (node && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts from leading or doubled slashes are skipped, and an empty path yields the
        // root itself.
        if (part.empty()) continue;
        // "#12" names a child by tag, for nodes the layout leaves unnamed.
        int tag = 0;
        // The whole rest of the part must parse as a number, so "#12a" is looked up as a name.
        if (part.size() > 1 && part[0] == '#' &&
            std::from_chars(part.data() + 1, part.data() + part.size(), tag).ptr == part.data() + part.size()) {
            node = node->getChildByTag(tag);
        } else {
            node = node->getChildByName(part);  // scroll views answer from their content
        }
    }
    return node;
}

// --- TimelineAction ---------------------------------------------------------

TimelineAction::TimelineAction(std::shared_ptr<const TimelineSet> set, const Timeline* timeline, bool loop)
    : Action(timeline->duration),
      set_(std::move(set)),
      timeline_(timeline),
      loop_(loop),
      durationMicros_(toMicros(timeline->duration)) {}

RefPtr<TimelineAction> TimelineAction::create(std::shared_ptr<const TimelineSet> set, const Timeline* timeline,
                                              bool loop) {
    auto a = RefPtr<TimelineAction>(new TimelineAction(std::move(set), timeline, loop));
    a->setTag(kTag);
    return a;
}

void TimelineAction::start(Node* target) {
    Action::start(target);
    elapsedMicros_ = 0;
    // The first pose shows at once, not one frame late.
    timeline_->applyAt(target_, 0);
}

// Returns the time left over after the end, and 0 while still running. Time adds up in whole
// microseconds, so rounding errors don't build up over many frames.
double TimelineAction::step(double dt) {
    if (done_ || !target_) return 0;
    elapsedMicros_ += toMicros(dt);
    if (loop_) {
        // With a duration of 2 s, an elapsed 4.5 s wraps to 0.5 s. A zero duration stays on the
        // first pose instead of dividing by zero.
        int64_t t = durationMicros_ > 0 ? elapsedMicros_ % durationMicros_ : 0;
        elapsedMicros_ = t;  // keeps the counter small over long loops
        timeline_->applyAt(target_, static_cast<double>(t) / 1e6);
        return 0;
    }
    if (elapsedMicros_ >= durationMicros_) {
        // A long frame can jump past the end, so the final pose is set at exactly the duration.
        timeline_->applyAt(target_, timeline_->duration);
        done_ = true;
        // A 2 s timeline that has reached 2.03 s hands back 0.03 s.
        return static_cast<double>(elapsedMicros_ - durationMicros_) / 1e6;
    }
    timeline_->applyAt(target_, static_cast<double>(elapsedMicros_) / 1e6);
    return 0;
}

// Here t is a fraction of the duration, not seconds.
void TimelineAction::apply(double t) {
    if (target_) timeline_->applyAt(target_, t * timeline_->duration);
}

RefPtr<Action> TimelineAction::clone() const {
    return TimelineAction::create(set_, timeline_, loop_);
}

// --- playing ------------------------------------------------------------------

bool playTimeline(Node* target, const std::shared_ptr<const TimelineSet>& set, std::string_view layoutName,
                  std::string_view name, bool loop) {
    if (!target) {
        // The layout did not load (reported by name already); every dialog
        // that plays it would say so again.
        Assets::get().reportOnce("timeline \"" + std::string(name) + "\" of " + std::string(layoutName) +
                                 ": no node to play on");
        return false;
    }
    const Timeline* timeline = set ? set->find(name) : nullptr;
    if (!timeline) {
        Assets::get().reportOnce(std::string(layoutName) + ": no timeline named \"" + std::string(name) + "\"");
        return false;
    }
    // The shared tag means one timeline at a time per target, whatever its name. Stopping comes
    // after the lookup, so an unknown name leaves the current one playing.
    target->stopActionByTag(TimelineAction::kTag);
    target->runAction(TimelineAction::create(set, timeline, loop));
    return true;
}

bool playTimeline(Node* root, std::string_view name, bool loop) {
    // A null root also fails this cast and is reported here.
    auto* layout = dynamic_cast<LayoutRoot*>(root);
    if (!layout) {
        Assets::get().reportOnce("timeline \"" + std::string(name) + "\": the node is not a loaded layout");
        return false;
    }
    return playTimeline(root, layout->timelines(), layout->layoutName(), name, loop);
}

}  // namespace eng
