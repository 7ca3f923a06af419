// Touch and key dispatch; see input.h for the order.
//
// Listeners are kept in registration order and marked dead on removal; a
// dispatch works on a retained snapshot, so handlers may add or remove
// listeners and nodes freely.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {

namespace {

// Fixed entries are ordered by priority. SceneGraph and Widget entries are ordered together by
// drawing position; they differ only in that removeAllGameListeners keeps the Widget ones.
enum class Kind { Fixed, SceneGraph, Widget };

struct TouchEntry {
    RefPtr<TouchListener> listener;
    Kind kind;
    int priority;
    // Not retained: the destructor of Node calls removeListenersOf while the director is alive,
    // which drops the entry. Null is possible for Fixed entries.
    Node* node;
    // A running dispatch shares the entry with the list, so it sees this flag even after prune has
    // erased the entry from the list.
    bool dead = false;
};

struct KeyEntry {
    RefPtr<KeyListener> listener;
    Node* node;
    bool dead = false;
};

struct TouchEvent {
    TouchPhase phase;
    int id;
    Vec2 location;
};

struct KeyEvent {
    KeyCode code;
};

// A listener without a node has no gate; with one, it hears events only while the node is running.
bool nodeLets(const Node* node) { return node == nullptr || node->isRunning(); }

// Position of every node of the running tree in drawing order (children
// with negative z, the node, then the rest).
void drawOrder(Node* n, std::unordered_map<const Node*, size_t>& out) {
    // children() comes sorted by z, so the negative ones form a prefix and one index splits the
    // list. A node P with children A at z -1 and B at z 0 gives A 0, P 1, B 2.
    const auto& kids = n->children();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->zOrder() < 0; ++i) drawOrder(kids[i].get(), out);
    out.emplace(n, out.size());
    for (; i < kids.size(); ++i) drawOrder(kids[i].get(), out);
}

Node* treeRoot(Node* n) {
    while (n->parent()) n = n->parent();
    return n;
}

}  // namespace

struct EventDispatcher::Impl {
    std::vector<std::shared_ptr<TouchEntry>> touch;
    std::vector<std::shared_ptr<KeyEntry>> keys;
    // One queue for both kinds keeps touches and keys in the order they arrived.
    std::vector<std::variant<TouchEvent, KeyEvent>> queue;
    // Listeners that claimed each touch's began.
    std::map<int, std::vector<std::shared_ptr<TouchEntry>>> claims;
    std::map<int, Touch> touches;

    // Dead entries do not count, so a listener marked for removal can be registered again.
    bool hasTouch(const TouchListener* l) const {
        return std::any_of(touch.begin(), touch.end(), [&](const auto& e) { return !e->dead && e->listener.get() == l; });
    }

    void addTouch(const RefPtr<TouchListener>& l, Kind kind, int priority, Node* node) {
        if (!l) {
            log::error("event listener is null");
            return;
        }
        if (hasTouch(l.get())) {
            log::error("touch listener added twice");
            return;
        }
        touch.push_back(std::make_shared<TouchEntry>(TouchEntry{l, kind, priority, node}));
    }

    // Dropped listeners may own nodes whose destructors call back in here:
    // they are released only once the lists are consistent again.
    void prune() {
        std::vector<std::shared_ptr<TouchEntry>> deadTouch;
        std::vector<std::shared_ptr<KeyEntry>> deadKeys;
        for (const auto& e : touch)
            if (e->dead) deadTouch.push_back(e);
        for (const auto& e : keys)
            if (e->dead) deadKeys.push_back(e);
        std::erase_if(touch, [](const auto& e) { return e->dead; });
        std::erase_if(keys, [](const auto& e) { return e->dead; });
        // A touch whose claimants are all gone loses its record here, so its later phases return
        // early in dispatchTouch.
        for (auto it = claims.begin(); it != claims.end();) {
            std::erase_if(it->second, [](const auto& e) { return e->dead; });
            it = it->second.empty() ? claims.erase(it) : std::next(it);
        }
    }

    // Tested when the order is built and again right before a call, because an earlier handler may
    // have removed or disabled the listener or stopped its node.
    bool receives(const TouchEntry& e) const { return !e.dead && e.listener->enabled && nodeLets(e.node); }

    // Negative priorities come first, then node-bound listeners, then positive priorities. Fixed
    // 5, Fixed -2, a scene-graph entry and Fixed -10 come out as -10, -2, scene graph, 5.
    std::vector<std::shared_ptr<TouchEntry>> beganOrder() {
        std::vector<std::shared_ptr<TouchEntry>> neg, graph, pos;
        for (const auto& e : touch) {
            if (!receives(*e)) continue;
            if (e->kind == Kind::Fixed)
                (e->priority < 0 ? neg : pos).push_back(e);
            else
                graph.push_back(e);
        }
        // The sorts are stable, so equal priorities keep their registration order.
        auto byPriority = [](const auto& a, const auto& b) { return a->priority < b->priority; };
        std::stable_sort(neg.begin(), neg.end(), byPriority);
        std::stable_sort(pos.begin(), pos.end(), byPriority);
        if (!graph.empty()) {
            // Front-most first: the reverse of drawing order over each tree.
            std::unordered_map<const Node*, size_t> order;
            for (const auto& e : graph) {
                Node* root = treeRoot(e->node);
                // A tree is numbered once however many listeners it holds. Numbering continues
                // from the size of the map, so the nodes of a second tree rank in front of those
                // of the first.
                if (order.find(root) == order.end()) drawOrder(root, order);
            }
            std::stable_sort(graph.begin(), graph.end(),
                             [&](const auto& a, const auto& b) { return order[a->node] > order[b->node]; });
        }
        std::vector<std::shared_ptr<TouchEntry>> out = std::move(neg);
        out.insert(out.end(), graph.begin(), graph.end());
        out.insert(out.end(), pos.begin(), pos.end());
        return out;
    }

    void dispatchTouch(const TouchEvent& ev) {
        Touch t;
        if (ev.phase == TouchPhase::Began) {
            t.id = ev.id;
            t.location = t.startLocation = t.previousLocation = ev.location;
            touches[ev.id] = t;
            // A began that reuses an id must not inherit claimants from the earlier touch.
            claims.erase(ev.id);
            std::vector<std::shared_ptr<TouchEntry>> claimed;
            for (const auto& e : beganOrder()) {
                if (!receives(*e) || !e->listener->onBegan) continue;
                // These two references keep the listener and its node alive if the handler removes
                // either one.
                RefPtr<TouchListener> keep = e->listener;
                RefPtr<Node> keepNode(e->node);
                // Returning false leaves the touch unclaimed by this listener, which then gets
                // none of its later phases.
                if (!keep->onBegan(t)) continue;
                claimed.push_back(e);
                // Swallowing counts only after a claim. It hides the began from the listeners
                // further back, and so the moves and the end as well.
                if (keep->swallowTouches) break;
            }
            if (claimed.empty())
                touches.erase(ev.id);
            else
                claims[ev.id] = std::move(claimed);
            return;
        }
        auto ct = claims.find(ev.id);
        auto tt = touches.find(ev.id);
        if (ct == claims.end() || tt == touches.end()) return;  // nobody claimed its began
        // The old location is shifted before it is overwritten. After a began at x 10 and moves to
        // 12 and 15, the handler sees start 10, previous 12 and location 15.
        tt->second.previousLocation = tt->second.location;
        tt->second.location = ev.location;
        t = tt->second;
        // A copy, because a handler that removes a listener makes prune edit or erase the claims
        // record.
        std::vector<std::shared_ptr<TouchEntry>> targets = ct->second;
        // An ended or cancelled touch is forgotten before its handlers run, while they still
        // receive its data through t.
        if (ev.phase != TouchPhase::Moved) {
            claims.erase(ev.id);
            touches.erase(ev.id);
        }
        for (const auto& e : targets) {
            if (!receives(*e)) continue;
            RefPtr<TouchListener> keep = e->listener;
            RefPtr<Node> keepNode(e->node);
            const auto& fn = ev.phase == TouchPhase::Moved   ? keep->onMoved
                             : ev.phase == TouchPhase::Ended ? keep->onEnded
                                                             : keep->onCancelled;
            if (fn) fn(t);
        }
    }

    void dispatchKey(const KeyEvent& ev) {
        // Keys have no claiming or swallowing: each live listener whose node lets it gets the
        // release, in registration order. One added by a handler is not in the copy and first
        // hears the next key.
        std::vector<std::shared_ptr<KeyEntry>> snapshot = keys;
        for (const auto& e : snapshot) {
            if (e->dead || !nodeLets(e->node) || !e->listener->onReleased) continue;
            RefPtr<KeyListener> keep = e->listener;
            RefPtr<Node> keepNode(e->node);
            keep->onReleased(ev.code);
        }
    }
};

EventDispatcher::EventDispatcher() : impl_(new Impl) {}

EventDispatcher::~EventDispatcher() { delete impl_; }

void EventDispatcher::addFixedPriority(const RefPtr<TouchListener>& l, int priority, Node* node) {
    // Zero would otherwise fall in with the positive priorities in beganOrder.
    if (priority == 0) {
        log::error("addFixedPriority: priority 0 is reserved for scene-graph listeners");
        return;
    }
    impl_->addTouch(l, Kind::Fixed, priority, node);
}

void EventDispatcher::addSceneGraph(const RefPtr<TouchListener>& l, Node* node) {
    if (!node) {
        log::error("addSceneGraph: listener needs a node");
        return;
    }
    impl_->addTouch(l, Kind::SceneGraph, 0, node);
}

void EventDispatcher::addWidgetListener(const RefPtr<TouchListener>& l, Node* node) {
    if (!node) {
        log::error("addWidgetListener: listener needs a node");
        return;
    }
    impl_->addTouch(l, Kind::Widget, 0, node);
}

void EventDispatcher::addKeyListener(const RefPtr<KeyListener>& l, Node* node) {
    if (!l) {
        log::error("addKeyListener: listener is null");
        return;
    }
    const auto& keys = impl_->keys;
    if (std::any_of(keys.begin(), keys.end(), [&](const auto& e) { return !e->dead && e->listener == l; })) {
        log::error("key listener added twice");
        return;
    }
    impl_->keys.push_back(std::make_shared<KeyEntry>(KeyEntry{l, node}));
}

void EventDispatcher::removeListener(const TouchListener* l) {
    // Marking comes before pruning, so that a dispatch already holding the entry skips it.
    for (auto& e : impl_->touch)
        if (e->listener.get() == l) e->dead = true;
    impl_->prune();
}

void EventDispatcher::removeListener(const KeyListener* l) {
    for (auto& e : impl_->keys)
        if (e->listener.get() == l) e->dead = true;
    impl_->prune();
}

void EventDispatcher::removeListenersOf(const Node* node) {
    // Fixed and key listeners may have a null node, and a null argument would match and remove all
    // of those.
    if (!node) return;
    // Spares the pruning pass for a node without listeners, since this runs for nodes being
    // destroyed.
    bool any = false;
    for (auto& e : impl_->touch)
        if (e->node == node) e->dead = any = true;
    for (auto& e : impl_->keys)
        if (e->node == node) e->dead = any = true;
    if (any) impl_->prune();
}

// Fixed touch listeners go too, and so do all key listeners, since key entries carry no kind.
void EventDispatcher::removeAllGameListeners() {
    for (auto& e : impl_->touch)
        if (e->kind != Kind::Widget) e->dead = true;
    for (auto& e : impl_->keys) e->dead = true;
    impl_->prune();
}

// Events that a running dispatchQueued has already taken out of the queue are still processed, but
// the listeners dropped here no longer hear them.
void EventDispatcher::clear() {
    for (auto& e : impl_->touch) e->dead = true;
    for (auto& e : impl_->keys) e->dead = true;
    impl_->queue.clear();
    impl_->touches.clear();
    impl_->prune();
    impl_->claims.clear();
}

// Only stores the event; no handler runs until dispatchQueued.
void EventDispatcher::queueTouch(TouchPhase phase, int id, Vec2 designLocation) {
    impl_->queue.emplace_back(TouchEvent{phase, id, designLocation});
}

void EventDispatcher::queueKeyRelease(KeyCode code) { impl_->queue.emplace_back(KeyEvent{code}); }

void EventDispatcher::dispatchQueued() {
    std::vector<std::variant<TouchEvent, KeyEvent>> events;
    events.swap(impl_->queue);  // events queued by handlers wait for the next frame
    // The listener order is worked out anew for each began, so what one event's handlers change
    // already applies to the next event.
    for (const auto& ev : events) {
        if (const auto* t = std::get_if<TouchEvent>(&ev))
            impl_->dispatchTouch(*t);
        else
            impl_->dispatchKey(std::get<KeyEvent>(ev));
    }
}

bool EventDispatcher::hasQueued() const { return !impl_->queue.empty(); }

size_t EventDispatcher::listenerCount() const {
    size_t n = 0;
    for (const auto& e : impl_->touch) n += !e->dead;
    for (const auto& e : impl_->keys) n += !e->dead;
    return n;
}

}  // namespace eng
