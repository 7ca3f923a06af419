#include <cmath>

#include "engine/node.h"
#include "engine/render_list.h"

namespace eng {

namespace {

// An orbiting camera seen from far away reduces to foreshortening about the
// content centre: cos of the angle around the vertical axis squeezes the
// width, likewise height. A flat node has no back face: past 90 degrees it
// shows its front again, the right way round (a card turned over shows its
// face and the numbers on it readable, not mirrored).
Affine orbitFor(const Node& n) {
    float z = n.orbitAngleZ(), x = n.orbitAngleX();
    if (z == 0 && x == 0) return {};
    constexpr float kRad = 3.14159265358979f / 180.f;
    float sx = std::abs(std::cos(z * kRad)), sy = std::abs(std::cos(x * kRad));
    Size cs = n.contentSize();
    float cx = cs.width / 2, cy = cs.height / 2;
    return {sx, 0, 0, sy, cx - sx * cx, cy - sy * cy};
}

void visit(const Node& n, const Affine& parentWorld, unsigned parentOpacity, RenderList& out) {
    if (!n.isVisible()) return;
    Affine world = parentWorld * n.localToParent() * orbitFor(n);
    auto opacity = uint8_t((parentOpacity * n.opacity() + 127) / 255);
    const auto& kids = n.children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->zOrder() < 0; ++i) visit(*kids[i], world, opacity, out);
    n.collectQuads(out, world, opacity);
    for (; i < kids.size(); ++i) visit(*kids[i], world, opacity, out);
}

}  // namespace

void collectScene(Node* root, RenderList& out) {
    if (!root) return;
    Affine parentWorld;
    unsigned parentOpacity = 255;
    if (Node* p = root->parent()) {
        parentWorld = p->localToWorld();
        parentOpacity = p->displayedOpacity();
    }
    visit(*root, parentWorld, parentOpacity, out);
}

}  // namespace eng
