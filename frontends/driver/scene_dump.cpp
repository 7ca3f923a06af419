/*
 * Turns live game state into JSON by reading engine objects through const pointers. dumpNode and
 * countNodes walk the scene tree recursively, parent before children, while dumpGame and
 * dumpStoreValues flatten the play state and the store's typed values. Coordinates, sizes, scales
 * and rotation go through tidy on the way out, so float noise does not reach the text.
 */
#include "scene_dump.h"

#include <cmath>

#include "app/start.h"
#include "board/cube.h"
#include "engine/node.h"
#include "play/Game.h"

namespace driver {
namespace {

// Float fields are rounded to a thousandth so dumps read as the values the
// game set (153.6, not 153.60000610351562).
double tidy(double v) {
    // -0.0004 rounds to -0.0, which compares equal to zero and leaves as 0.0.
    double r = std::round(v * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}

nlohmann::json tagOf(const eng::Node* n) {
    return n->tag() == eng::Node::kNoTag ? nlohmann::json(nullptr) : nlohmann::json(n->tag());
}

}  // namespace

// The node must not be null; a caller with no scene has to write the null itself, as Session::dump
// does.
nlohmann::json dumpNode(const eng::Node* node) {
    nlohmann::json out = nlohmann::json::object();
    // The kind's own fields go in first, so a common field below wins if both use the same key.
    node->describe(out);
    out["name"] = node->name();
    out["tag"] = tagOf(node);
    out["kind"] = node->kind();
    out["z"] = node->zOrder();
    out["x"] = tidy(node->position().x);
    out["y"] = tidy(node->position().y);
    out["w"] = tidy(node->contentSize().width);
    out["h"] = tidy(node->contentSize().height);
    out["scale"] = tidy(node->scaleX());
    out["scaleY"] = tidy(node->scaleY());
    out["rotation"] = tidy(node->rotation());
    out["opacity"] = node->opacity();
    out["visible"] = node->isVisible();
    nlohmann::json children = nlohmann::json::array();
    for (const auto& c : node->children()) children.push_back(dumpNode(c.get()));
    out["children"] = std::move(children);
    return out;
}

// A leaf gives 1, and a parent with two leaves gives 1 + 1 + 1 = 3.
size_t countNodes(const eng::Node* node) {
    size_t n = 1;
    for (const auto& c : node->children()) n += countNodes(c.get());
    return n;
}

nlohmann::json dumpGame(const Game* g) {
    if (!g) return nullptr;
    nlohmann::json out;
    out["score"] = g->score;
    out["level"] = g->level;
    out["target"] = g->target;
    out["previousTarget"] = g->previousTarget;
    out["revivesUsed"] = g->revivesUsed;
    out["itemUses"] = {g->itemUses[0], g->itemUses[1], g->itemUses[2]};
    out["targetReached"] = g->targetReached;
    out["inputAllowed"] = g->inputAllowed;
    out["boardIdle"] = g->boardIdle;
    out["armed"] = {g->armed[0], g->armed[1], g->armed[2]};
    out["chargedUse"] = g->chargedUse;
    out["resume"] = g->resume;
    out["doubleTap"] = g->doubleTap;
    out["confirmPending"] = g->confirmPending;
    out["guideShown"] = g->guideShown;
    out["patterns"] = {g->patterns[0], g->patterns[1], g->patterns[2], g->patterns[3], g->patterns[4]};
    out["challengeLevel"] = g->challengeLevel;
    out["challengeRun"] = g->challengeRun;
    out["tripleScore"] = g->tripleScore;
    // Starting from an explicit array makes an empty board dump as [] and not as null.
    nlohmann::json board = nlohmann::json::array();
    for (const auto& c : g->board) {
        // Every inner pair begins with a string, so the JSON library builds an object here, while
        // the plain value lists above become arrays.
        board.push_back({{"tag", c->tag()},
                         {"col", c->getCol()},
                         {"row", c->getRow()},
                         {"colour", c->getNum()},
                         {"variant", c->getRd()},
                         {"x", tidy(c->position().x)},
                         {"y", tidy(c->position().y)},
                         {"opacity", c->opacity()}});
    }
    out["board"] = std::move(board);
    nlohmann::json group = nlohmann::json::array();
    for (const auto& c : g->group) group.push_back(c->tag());
    out["group"] = std::move(group);
    return out;
}

nlohmann::json dumpStoreValues(const std::map<std::string, eng::KeyValueStore::Value>& values) {
    // An explicit object keeps an empty store as {} where a default JSON value would be null.
    nlohmann::json out = nlohmann::json::object();
    // Not a structured binding: the web build's compiler cannot capture one.
    for (const auto& entry : values) {
        // The visitor assigns the held alternative itself, so the JSON type follows the type
        // stored under the key.
        std::visit([&](const auto& x) { out[entry.first] = x; }, entry.second);
    }
    return out;
}

}  // namespace driver
