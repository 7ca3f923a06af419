#pragma once
// The JSON picture of a running game that scripts and tests read: the scene
// tree, the play screen's state and the store.
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store.h"

namespace eng {
class Node;
}
class Game;

namespace driver {

// One node and all its descendants: name, tag (null when none), kind, z,
// position in the parent, content size, scales, rotation, own opacity and
// visibility, the kind's own fields (text, frame/file, animation) and children.
nlohmann::json dumpNode(const eng::Node* node);
// The run's state and the board in board-list order; null when `game` is null.
nlohmann::json dumpGame(const Game* game);
nlohmann::json dumpStoreValues(const std::map<std::string, eng::KeyValueStore::Value>& values);

// Counts the nodes of a tree (the node itself included).
size_t countNodes(const eng::Node* node);

}  // namespace driver
