#pragma once
// Parsed skeletons: bones, slots, region attachments and keyframed
// animations. Immutable once loaded and shared by every SkeletonAnimation
// created from it; the data keeps its atlas (and so its texture) alive.
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/geometry.h"
#include "engine/ref.h"
#include "engine/render_list.h"
#include "engine/sprite_frame_cache.h"

namespace eng {

// How a keyframe segment is shaped; a key's ease shapes the segment that
// ends at that key (the same convention as layout timelines). Stepped holds
// the previous value until the key is reached.
enum class KeyEase { Linear, In, Out, InOut, Stepped };
float applyEase(KeyEase ease, float u);

struct BoneData {
    std::string name;
    int parent = -1;  // index into SkeletonData::bones(); parents come first
    float x = 0, y = 0;
    float rotation = 0;  // degrees, counter-clockwise
    float scaleX = 1, scaleY = 1;
};

struct AttachmentData {
    std::string name;
    std::string region;
    RefPtr<SpriteFrame> frame;
    // Centre relative to the slot's bone, rotation in degrees counter-clockwise.
    float x = 0, y = 0, rotation = 0;
    float width = 0, height = 0;
};

struct SlotData {
    std::string name;
    int bone = 0;
    int attachment = -1;  // setup attachment, index into attachments; -1 none
    Color4 color;
    BlendMode blend = BlendMode::Normal;
    std::vector<AttachmentData> attachments;
    int findAttachment(std::string_view name) const;
};

// One keyframe of a timeline: up to four channels (x/y, angle, rgba).
struct Keyframe {
    float time = 0;
    float value[4] = {0, 0, 0, 0};
    KeyEase ease = KeyEase::Linear;
};

struct AttachmentKey {
    float time = 0;
    int attachment = -1;  // -1 hides the slot
};

struct BoneTimelines {
    int bone = 0;
    std::vector<Keyframe> translate;  // offsets added to the setup pose
    std::vector<Keyframe> rotate;     // degrees added to the setup rotation
    std::vector<Keyframe> scale;      // factors multiplied into the setup scale
};

struct SlotTimelines {
    int slot = 0;
    std::vector<Keyframe> color;  // rgba 0..255, replaces the setup colour
    std::vector<AttachmentKey> attachment;
};

struct AnimationData {
    std::string name;
    float duration = 0;
    std::vector<BoneTimelines> bones;
    std::vector<SlotTimelines> slots;
};

// Samples a keyframed timeline at `time`: the first key's value before it,
// the last key's after it. `channels` of `out` are written.
void sampleKeys(const std::vector<Keyframe>& keys, float time, int channels, float* out);
// The attachment shown at `time`, or `fallback` before the first key.
int sampleAttachment(const std::vector<AttachmentKey>& keys, float time, int fallback);

class SkeletonData : public Ref {
public:
    // Reads the atlas and the skeleton file and parses them; positions and
    // sizes are multiplied by `scale`. Errors are reported once and returned.
    static Result<RefPtr<SkeletonData>> load(std::string_view jsonFile, std::string_view atlasFile,
                                             float scale = 1.0f);
    // Parses skeleton JSON text against an atlas already loaded. `name`
    // labels errors and the data.
    static Result<RefPtr<SkeletonData>> parse(std::string_view jsonText, std::string_view name, const Atlas& atlas,
                                              float scale = 1.0f);

    const std::string& name() const { return name_; }
    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<AnimationData>& animations() const { return animations_; }
    int findBone(std::string_view name) const;
    int findSlot(std::string_view name) const;
    const AnimationData* findAnimation(std::string_view name) const;
    // Box around every attachment shown in the setup pose, in skeleton
    // space (origin at the skeleton's root); empty if nothing is shown.
    Rect setupBounds() const { return setupBounds_; }
    const Atlas& atlas() const { return atlas_; }

private:
    friend class SkeletonParser;
    SkeletonData() = default;

    std::string name_;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<AnimationData> animations_;
    Rect setupBounds_;
    Atlas atlas_;
};

}  // namespace eng
