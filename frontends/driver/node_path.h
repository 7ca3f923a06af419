#pragma once
// Finding the node a script means by a name path such as "Panel_1/btn_item_1":
// the first segment may sit anywhere in the scene, each further one is a
// child of the previous. When several nodes match, the one drawn front-most
// among those that are shown (own and ancestors' visible flags set) wins.
#include <string_view>

namespace eng {
class Node;
}

namespace driver {

// Null when nothing shown matches.
eng::Node* findShownByPath(eng::Node* root, std::string_view path);
// The centre of the node's content box in design (world) space.
struct Point {
    float x = 0, y = 0;
};
Point worldCentre(const eng::Node* node);

}  // namespace driver
