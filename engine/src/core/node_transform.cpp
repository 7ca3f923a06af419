// Node transforms, bounding boxes and cascaded opacity.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/node.h"

namespace eng {

namespace {
// Exact sine/cosine at quarter turns so right-angle rotations stay integral.
void sinCosDegrees(float deg, float& s, float& c) {
    if (deg == 0) {  // most nodes: no remainder to take
        s = 0;
        c = 1;
        return;
    }
    // fmod keeps the sign, so negative angles are lifted into the positive turn: -450 becomes -90,
    // then 270, and hits the exact case below.
    double r = std::fmod(static_cast<double>(deg), 360.0);
    if (r < 0) r += 360.0;
    if (r == 0) { s = 0; c = 1; return; }
    if (r == 90) { s = 1; c = 0; return; }
    if (r == 180) { s = 0; c = -1; return; }
    if (r == 270) { s = -1; c = 0; return; }
    double rad = r * std::numbers::pi / 180.0;
    s = static_cast<float>(std::sin(rad));
    c = static_cast<float>(std::cos(rad));
}
}  // namespace

Affine Node::localToParent() const {
    // translate(position) * rotate(clockwise) * scale * translate(-anchor in points)
    float s, c;
    // Positive rotation_ is clockwise, the opposite of the usual sine and cosine sense, hence the
    // minus.
    sinCosDegrees(-rotation_, s, c);
    Affine m;
    m.a = c * scaleX_;
    m.b = s * scaleX_;
    m.c = -s * scaleY_;
    m.d = c * scaleY_;
    // The translation puts the anchor point on position_. A 100 by 50 node anchored at (0.5, 0.5)
    // and placed at (200, 100), unrotated and unscaled, gets ax -50 and ay -25, so its origin
    // lands at (150, 75).
    float ax = -anchor_.x * contentSize_.width, ay = -anchor_.y * contentSize_.height;
    m.tx = position_.x + m.a * ax + m.c * ay;
    m.ty = position_.y + m.b * ax + m.d * ay;
    return m;
}

Affine Node::localToWorld() const {
    Affine m = localToParent();
    // Each ancestor multiplies from the left, so the innermost transform applies first.
    for (const Node* p = parent_; p; p = p->parent_) m = p->localToParent() * m;
    return m;
}

Rect Node::boundingBox() const {
    Affine m = localToParent();
    // All four corners are needed because rotation can make any of them the extreme; the box is in
    // the parent's coordinates.
    Vec2 pts[4] = {m.apply({0, 0}), m.apply({contentSize_.width, 0}), m.apply({contentSize_.width, contentSize_.height}),
                   m.apply({0, contentSize_.height})};
    float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (const Vec2& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect{{minX, minY}, {maxX - minX, maxY - minY}};
}

uint8_t Node::displayedOpacity() const {
    int o = opacity_;
    // Adding 127 rounds to the nearest step: 100 under 101 gives 10227 / 255 = 40, where plain
    // division would give 39.
    for (const Node* p = parent_; p; p = p->parent_) o = (o * p->opacity_ + 127) / 255;
    return static_cast<uint8_t>(o);
}

}  // namespace eng
