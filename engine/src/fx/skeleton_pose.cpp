/*
 * Builds the matrices that place attachments on bones and bones in the skeleton, from offsets,
 * scales and angles in degrees.
 */
#include "skeleton_pose.h"

#include <cmath>

namespace eng::fx {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
}

Affine boneLocal(const BonePose& p) {
    float c, s;
    cosSin(p.rotation * kDegToRad, c, s);
    return {c * p.scaleX, s * p.scaleX, -s * p.scaleY, c * p.scaleY, p.x, p.y};
}

Affine attachmentLocal(const AttachmentData& a) {
    float c, s;
    cosSin(a.rotation * kDegToRad, c, s);
    return {c, s, -s, c, a.x, a.y};
}

void boneWorld(const std::vector<BoneData>& bones, const std::vector<BonePose>& pose, std::vector<Affine>& out) {
    out.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        Affine local = boneLocal(pose[i]);
        int p = bones[i].parent;
        // The parent's entry is already final because its index is lower; in another order this
        // would read an unfinished matrix.
        out[i] = p >= 0 ? out[size_t(p)] * local : local;
    }
}

}  // namespace eng::fx
