// Node identity, tree operations and the running-state lifecycle.
#include "engine/node.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core_internal.h"
#include "engine/action.h"
#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/scheduler.h"

namespace eng {

namespace {
// Global arrival counter: equal-z siblings keep the order they were added in.
uint64_t nextArrival = 0;
}  // namespace

// Shared by scheduleUpdate and unscheduleUpdate, so scheduling the update again replaces the
// earlier entry. The scheduler also compares against it to leave idle nodes out of
// secondsUntilDue.
const std::string detail::kUpdateKey = "__update";

Node::Node() = default;

Node::~Node() {
    // Children can outlive this node through other references, so their back pointer must not
    // dangle.
    for (auto& c : children_) c->parent_ = nullptr;
    // Actions, scheduled calls and listeners refer to this node by raw pointer and have to go with
    // it. A node destroyed after the director skips this.
    if (detail::directorAlive()) {
        Director& d = Director::get();
        d.actions().removeAllFrom(this);
        d.scheduler().unscheduleAll(this);
        d.events().removeListenersOf(this);
    }
}

RefPtr<Node> Node::create() { return RefPtr<Node>(new Node()); }

void Node::describe(nlohmann::json&) const {}

void Node::collectQuads(RenderList&, const Affine&, uint8_t) const {}

// --- tree -------------------------------------------------------------------

// Each overload does the plain tree operation itself (no virtual re-dispatch),
// so a container that redirects some overloads to an inner node can still
// call these for its own children.
void Node::addChild(const RefPtr<Node>& child) {
    if (canAdopt(child.get())) insertChild(child, child->z_);
}

void Node::addChild(const RefPtr<Node>& child, int z) {
    if (canAdopt(child.get())) insertChild(child, z);
}

void Node::addChild(const RefPtr<Node>& child, int z, int tag) {
    if (!canAdopt(child.get())) return;  // a refused child keeps its tag
    child->setTag(tag);
    insertChild(child, z);
}

void Node::addChild(const RefPtr<Node>& child, int z, std::string name) {
    if (!canAdopt(child.get())) return;  // and its name
    child->setName(std::move(name));
    insertChild(child, z);
}

// Runs before anything on the child changes. The ancestor walk keeps the tree free of cycles, on
// which the loops that climb parent_ depend: if A holds B, B.addChild(A) visits B, then A, and is
// refused.
bool Node::canAdopt(const Node* child) const {
    if (!child) {
        log::error("addChild: child is null");
        return false;
    }
    if (child->parent_) {
        log::error("addChild: node '" + child->name_ + "' already has a parent");
        return false;
    }
    for (const Node* a = this; a; a = a->parent_) {
        if (a == child) {
            log::error("addChild: node '" + child->name_ + "' is this node or one of its ancestors");
            return false;
        }
    }
    return true;
}

void Node::insertChild(const RefPtr<Node>& child, int z) {
    child->parent_ = this;
    child->z_ = z;
    child->arrival_ = ++nextArrival;
    children_.push_back(child);
    childrenDirty_ = true;
    // The child is fully linked before its hook runs. Under a parent that is not running, it
    // enters later, with the parent's own onEnter.
    if (running_) child->onEnter();
}

void Node::sortChildrenIfNeeded() const {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const RefPtr<Node>& a, const RefPtr<Node>& b) {
        // std::sort is not stable, so the unique arrival number settles equal z. Children with z
        // and arrival (0, 5), (-1, 7), (0, 6) end up as 7, 5, 6.
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

// Sorts lazily and returns the live list. Adding or removing children while iterating over it
// invalidates the iteration.
const std::vector<RefPtr<Node>>& Node::children() const {
    sortChildrenIfNeeded();
    return children_;
}

// If several children share the tag, the first in drawing order wins.
Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children())
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::getChildByName(std::string_view name) const {
    for (const auto& c : children())
        if (c->name_ == name) return c.get();
    return nullptr;
}

void Node::setZOrder(int z) {
    // Setting the same z again keeps the node's place among its equals.
    if (z == z_) return;
    z_ = z;
    if (parent_) {
        // A re-ordered node goes behind nothing it was added after: it
        // sorts as if it had just been inserted at its new z.
        arrival_ = ++nextArrival;
        parent_->childrenDirty_ = true;
    }
}

void Node::removeFromParent(bool cleanup) {
    // The real parent, whatever a container's removeChild redirects to.
    if (parent_) parent_->Node::removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    auto it = std::find_if(children_.begin(), children_.end(), [&](const RefPtr<Node>& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // Detach first so that hooks which remove nodes again see a consistent tree.
    RefPtr<Node> keep = *it;
    children_.erase(it);
    child->parent_ = nullptr;
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
}

void Node::removeChildByTag(int tag, bool cleanup) { Node::removeChild(Node::getChildByTag(tag), cleanup); }

void Node::removeAllChildren(bool cleanup) {
    std::vector<RefPtr<Node>> old;
    // Hooks find an empty list, and a child they add goes into the fresh one, untouched by this
    // loop.
    old.swap(children_);
    childrenDirty_ = false;
    for (auto& c : old) c->parent_ = nullptr;
    for (auto& c : old) {
        if (c->running_) c->onExit();
        if (cleanup) c->cleanup();
    }
}

// --- lifecycle ----------------------------------------------------------------

void Node::onEnter() {
    // Set before the children enter, so a child added by a hook enters at once through
    // insertChild; the running_ test below then keeps it from entering twice.
    running_ = true;
    std::vector<RefPtr<Node>> snapshot = children_;
    for (auto& c : snapshot)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onExit() {
    // Cleared first, so a child added by an exit hook is not entered.
    running_ = false;
    std::vector<RefPtr<Node>> snapshot = children_;
    for (auto& c : snapshot)
        if (c->running_) c->onExit();
}

// Stops actions and scheduled calls in the whole subtree. Event listeners stay registered.
void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    std::vector<RefPtr<Node>> snapshot = children_;
    for (auto& c : snapshot) c->cleanup();
}

// --- actions ------------------------------------------------------------------

Action* Node::runAction(const RefPtr<Action>& action) {
    if (!action) {
        log::error("runAction: action is null");
        return nullptr;
    }
    // One action object runs on one node: running it again while it is
    // still busy elsewhere runs a copy.
    RefPtr<Action> run = action;
    if (action->target() && !action->isDone()) {
        run = action->clone();
        run->setTag(action->tag());
    }
    Director::get().actions().add(run.get(), this);
    return run.get();
}

void Node::stopAllActions() { Director::get().actions().removeAllFrom(this); }

void Node::stopActionByTag(int tag) { Director::get().actions().removeByTag(this, tag); }

Action* Node::getActionByTag(int tag) const { return Director::get().actions().getByTag(this, tag); }

size_t Node::runningActionCount() const { return Director::get().actions().countFor(this); }

// --- scheduled calls ----------------------------------------------------------

void Node::scheduleUpdate() { schedule(0.0f); }

void Node::schedule(float interval) {
    // Interval 0 means every frame and repeat -1 means forever. The captured this stays valid
    // because the destructor unschedules the node's calls.
    Director::get().scheduler().schedule(this, detail::kUpdateKey, [this](float dt) { update(dt); }, interval, -1, 0);
}

void Node::unscheduleUpdate() { Director::get().scheduler().unschedule(this, detail::kUpdateKey); }

void Node::schedule(std::function<void(float)> fn, float interval, std::string key, int repeat, float delay) {
    Director::get().scheduler().schedule(this, std::move(key), std::move(fn), interval, repeat, delay);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, std::string key) {
    // Repeat 0 allows no calls beyond the first, so the entry ends after one.
    Director::get().scheduler().schedule(this, std::move(key), std::move(fn), 0, 0, delay);
}

void Node::unschedule(const std::string& key) { Director::get().scheduler().unschedule(this, key); }

void Node::unscheduleAll() { Director::get().scheduler().unscheduleAll(this); }

void Node::update(float) {}

// --- paths, scenes, layers ----------------------------------------------------

Node* findNodeByPath(Node* root, std::string_view path) {
    Node* n = root;
    while (n && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view seg = path.substr(0, slash);
        // Empty segments are skipped, so "/a//b" finds the same node as "a/b", and an empty path
        // gives the root itself. A name that is not found makes n null and ends the loop.
        if (!seg.empty()) n = n->getChildByName(seg);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return n;
}

Scene::Scene() { setContentSize(Director::get().winSize()); }

RefPtr<Scene> Scene::create() { return RefPtr<Scene>(new Scene()); }

Layer::Layer() { setContentSize(Director::get().winSize()); }

RefPtr<Layer> Layer::create() { return RefPtr<Layer>(new Layer()); }

}  // namespace eng
