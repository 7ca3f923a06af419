#pragma once
// A node playing animations of a skeleton on numbered tracks. Tracks apply
// in index order, so a higher track overrides what a lower one sets on the
// same bone or slot. Time advances only while the node is in the running
// scene, scaled by the node's time scale.
//
// The skeleton's origin sits at the node's position whatever the anchor;
// the content size is the setup pose's bounds.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/node.h"
#include "engine/skeleton_data.h"

namespace eng {

class SkeletonAnimation : public Node {
public:
    // Shares `data` (several nodes may play one data). Null data gives an
    // empty node that draws nothing.
    static RefPtr<SkeletonAnimation> createWithData(RefPtr<SkeletonData> data);
    // Loads its own copy of the files. Always returns a node; on an error it
    // is reported and the node is empty (hasSkeleton() is false).
    static RefPtr<SkeletonAnimation> createWithFiles(std::string_view jsonFile, std::string_view atlasFile,
                                                     float scale = 1.0f);

    const char* kind() const override { return "skeleton"; }
    // Adds "skeleton" (the data's name) and "animation": {"<track>": name}
    // for every track playing or holding an animation.
    void describe(nlohmann::json& out) const override;

    bool hasSkeleton() const { return bool(data_); }
    SkeletonData* data() const { return data_.get(); }

    // --- tracks ---------------------------------------------------------
    // Replaces whatever the track plays (and drops its queue). False if the
    // name is unknown: that is reported and the track is left alone.
    bool setAnimation(int track, std::string_view name, bool loop);
    // Queues after the track's current animation: it starts `delay` seconds
    // after the current one ends (for a looping one, after its current
    // loop). On an empty track it starts after `delay`.
    bool addAnimation(int track, std::string_view name, bool loop, float delay = 0);
    void clearTrack(int track);
    void clearTracks();
    // The animation the track shows (playing, or holding its last pose), empty if none.
    std::string currentAnimation(int track) const;
    // Seconds into the current animation (within the current loop), 0 if none.
    float trackTime(int track) const;

    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    float timeScale() const { return timeScale_; }

    // Called each time an animation completes one pass: every loop of a
    // looping animation, once at the end of a non-looping one. Runs after
    // the frame's pose is applied; it may set animations or remove the node.
    using CompleteListener = std::function<void(int track, const std::string& name)>;
    void setCompleteListener(CompleteListener fn) { onComplete_ = std::move(fn); }

    // --- current pose (skeleton space) ------------------------------------
    // Identity for an unknown bone.
    Affine boneTransform(std::string_view bone) const;
    Vec2 bonePosition(std::string_view bone) const { return boneTransform(bone).apply({0, 0}); }
    // Slot colour from the animations (not yet tinted by the node); white if unknown.
    Color4 slotColor(std::string_view slot) const;
    // Name of the attachment the slot shows, empty when hidden or unknown.
    std::string slotAttachment(std::string_view slot) const;

    void update(float dt) override;
    // Every track holds its last pose with nothing queued (or time is stopped).
    bool isIdle() const override;
    void onEnter() override;
    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override;

protected:
    explicit SkeletonAnimation(RefPtr<SkeletonData> data);

private:
    struct Entry {
        const AnimationData* animation = nullptr;
        bool loop = false;
        float delay = 0;  // queued entries: seconds after the previous one ends
    };
    struct Track {
        Entry current;
        double time = 0;     // seconds into the current pass
        double waited = 0;   // seconds spent waiting for the first queued entry
        bool ended = false;  // current finished its last pass and holds its end pose
        std::vector<Entry> queue;
    };
    // The named animation for `track`; reports a negative track or an unknown name.
    const AnimationData* findOrReport(int track, std::string_view name) const;
    void start(Track& t, const Entry& e);
    // Advances one track; completed passes are appended to `done`.
    void advance(int index, Track& t, float dt, std::vector<std::pair<int, std::string>>& done);
    // The tracks changed: the pose is worked out again when next asked for
    // (drawn or queried), so a skeleton that is not drawn costs no posing,
    // and one changed several times in a frame is posed once.
    void applyPose() { poseStale_ = true; }
    void posed() const {
        if (poseStale_) pose();
    }
    void pose() const;

    RefPtr<SkeletonData> data_;
    std::map<int, Track> tracks_;
    float timeScale_ = 1;
    CompleteListener onComplete_;
    // The posed skeleton: bone world transforms and slot state.
    mutable bool poseStale_ = true;
    mutable std::vector<Affine> boneWorld_;
    mutable std::vector<Color4> slotColor_;
    mutable std::vector<int> slotAttachment_;
};

}  // namespace eng
