#include "node_path.h"

#include <string>
#include <vector>

#include "engine/node.h"

namespace driver {
namespace {

std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

// Every node of the tree in drawing order (children with negative z, the
// node, then the others), with whether it and its ancestors are visible.
struct Drawn {
    eng::Node* node;
    bool shown;
};
void drawOrder(eng::Node* n, bool shown, std::vector<Drawn>& out) {
    shown = shown && n->isVisible();
    const auto& kids = n->children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->zOrder() < 0; ++i) drawOrder(kids[i].get(), shown, out);
    out.push_back({n, shown});
    for (; i < kids.size(); ++i) drawOrder(kids[i].get(), shown, out);
}

bool endsPath(eng::Node* n, const std::vector<std::string_view>& segs) {
    // Walks the candidate's ancestry back through the segments; unnamed
    // containers in between (a scroll area's content) are looked through.
    eng::Node* cur = n;
    for (size_t i = segs.size(); i-- > 0;) {
        if (!cur || cur->name() != segs[i]) return false;
        if (i == 0) return true;
        cur = cur->parent();
        while (cur && cur->name().empty()) cur = cur->parent();
    }
    return true;
}

}  // namespace

eng::Node* findShownByPath(eng::Node* root, std::string_view path) {
    if (!root || path.empty()) return nullptr;
    auto segs = splitPath(path);
    for (auto s : segs)
        if (s.empty()) return nullptr;
    std::vector<Drawn> order;
    drawOrder(root, true, order);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (it->shown && endsPath(it->node, segs)) return it->node;
    }
    return nullptr;
}

Point worldCentre(const eng::Node* node) {
    eng::Size s = node->contentSize();
    eng::Vec2 p = node->convertToWorld({s.width / 2, s.height / 2});
    return {p.x, p.y};
}

}  // namespace driver
