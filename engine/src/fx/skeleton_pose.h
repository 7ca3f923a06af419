#pragma once
// Bone and attachment transforms, shared by the setup-pose bounds of the
// data and the animated pose of the node.
#include <vector>

#include "engine/geometry.h"
#include "engine/skeleton_data.h"

namespace eng::fx {

struct BonePose {
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

inline BonePose setupPose(const BoneData& b) { return {b.x, b.y, b.rotation, b.scaleX, b.scaleY}; }

// Translate, then rotate (counter-clockwise), then scale: parent <- bone.
Affine boneLocal(const BonePose& p);
// Bone <- attachment: the attachment's centre offset and rotation.
Affine attachmentLocal(const AttachmentData& a);
// World (skeleton-space) transforms of every bone; parents precede children.
void boneWorld(const std::vector<BoneData>& bones, const std::vector<BonePose>& pose, std::vector<Affine>& out);
// The attachment's rectangle in its own space (centred on its origin).
inline Rect attachmentRect(const AttachmentData& a) {
    return {{-a.width / 2, -a.height / 2}, {a.width, a.height}};
}

}  // namespace eng::fx
