// Runs every node's actions once per frame, in the order they were added.
//
// Records are kept in one vector; removal marks a record dead and the vector
// is compacted when no tick is under way, so callbacks may stop or add
// actions and remove nodes at any point. Records added during a frame (by
// input handlers, scheduled calls or actions) wait for the next frame.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/action.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/scheduler.h"

namespace eng {

namespace {
// How many records ahead of the one stepping its action and node are fetched.
constexpr size_t kPrefetchAhead = 4;
}  // namespace

struct ActionManager::Impl {
    struct Record {
        RefPtr<Action> action;
        Node* target;
        uint64_t seq;
        bool dead = false;
    };
    std::vector<Record> records;
    // Per target: its live records, and a seq at or before the first of
    // them, so that a search for them starts there instead of at the front.
    struct Live {
        size_t count = 0;
        uint64_t fromSeq = 0;
    };
    std::unordered_map<const Node*, Live> live;
    size_t deadCount = 0;
    int ticking = 0;
    bool compacting = false;
    uint64_t nextSeq = 0;
    uint64_t frameLimit = 0;  // records with seq below it run in this frame
    bool frameOpen = false;

    void kill(Record& r, bool stopIt) {
        if (r.dead) return;
        r.dead = true;
        ++deadCount;
        auto it = live.find(r.target);
        if (it != live.end() && --it->second.count == 0) live.erase(it);
        if (stopIt) r.action->stop();
    }

    bool has(const Node* t) const { return live.find(t) != live.end(); }

    // The index of the first record that may be `t`'s (records are in seq
    // order); the end when it has none.
    size_t firstOf(const Node* t) const {
        auto it = live.find(t);
        if (it == live.end()) return records.size();
        const uint64_t from = it->second.fromSeq;
        return size_t(std::lower_bound(records.begin(), records.end(), from,
                                       [](const Record& r, uint64_t seq) { return r.seq < seq; }) -
                      records.begin());
    }

    void compact() {
        if (ticking || compacting || deadCount == 0) return;
        compacting = true;
        // Released actions may own nodes whose destructors call back into the
        // manager: let them go only after the vector is consistent again.
        std::vector<RefPtr<Action>> released;
        released.reserve(deadCount);
        size_t w = 0;
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i].dead) {
                released.push_back(std::move(records[i].action));
            } else {
                if (w != i) records[w] = std::move(records[i]);
                ++w;
            }
        }
        records.resize(w);
        deadCount = 0;
        compacting = false;
        released.clear();
        compact();
    }
};

ActionManager::ActionManager() : impl_(new Impl) {}

ActionManager::~ActionManager() {
    removeEverything();
    delete impl_;
}

void ActionManager::add(Action* action, Node* target) {
    if (!action || !target) {
        log::error("ActionManager::add: null action or target");
        return;
    }
    RefPtr<Action> keep(action);
    action->start(target);
    const uint64_t seq = impl_->nextSeq++;
    impl_->records.push_back({keep, target, seq});
    auto [it, fresh] = impl_->live.try_emplace(target);
    if (fresh) it->second.fromSeq = seq;
    ++it->second.count;
}

void ActionManager::removeAllFrom(Node* target) {
    if (!impl_->has(target)) return;
    for (size_t i = impl_->firstOf(target); i < impl_->records.size() && impl_->has(target); ++i) {
        auto& r = impl_->records[i];
        if (!r.dead && r.target == target) impl_->kill(impl_->records[i], true);
    }
    impl_->compact();
}

void ActionManager::removeByTag(Node* target, int tag) {
    if (!impl_->has(target)) return;
    for (size_t i = impl_->firstOf(target); i < impl_->records.size(); ++i) {
        auto& r = impl_->records[i];
        if (!r.dead && r.target == target && r.action->tag() == tag) impl_->kill(impl_->records[i], true);
    }
    impl_->compact();
}

Action* ActionManager::getByTag(const Node* target, int tag) const {
    for (size_t i = impl_->firstOf(target); i < impl_->records.size(); ++i) {
        const auto& r = impl_->records[i];
        if (!r.dead && r.target == target && r.action->tag() == tag) return r.action.get();
    }
    return nullptr;
}

size_t ActionManager::countFor(const Node* target) const {
    auto it = impl_->live.find(target);
    return it == impl_->live.end() ? 0 : it->second.count;
}

size_t ActionManager::total() const { return impl_->records.size() - impl_->deadCount; }

bool ActionManager::anyRunning() const {
    for (const auto& r : impl_->records)
        if (!r.dead && r.target->isRunning()) return true;
    return false;
}

void ActionManager::removeEverything() {
    std::vector<Impl::Record> old;
    old.swap(impl_->records);
    impl_->live.clear();
    impl_->deadCount = 0;
    for (auto& r : old)
        if (!r.dead) r.action->stop();
    // `old` drops the actions here; node destructors find the manager empty.
}

void ActionManager::beginFrame() {
    impl_->frameLimit = impl_->nextSeq;
    impl_->frameOpen = true;
}

void ActionManager::tick(double dt) {
    const uint64_t limit = impl_->frameOpen ? impl_->frameLimit : impl_->nextSeq;
    impl_->frameOpen = false;
    ++impl_->ticking;
    const size_t n = impl_->records.size();
    for (size_t i = 0; i < n; ++i) {
        if (i >= impl_->records.size()) break;  // cleared meanwhile
        // A frame's drawing leaves few of the actions and nodes in the
        // cache: ask for the ones a few records on while this one steps.
        if (i + kPrefetchAhead < impl_->records.size()) {
            const Impl::Record& ahead = impl_->records[i + kPrefetchAhead];
            __builtin_prefetch(ahead.action.get());
            __builtin_prefetch(ahead.target);
        }
        Impl::Record& r = impl_->records[i];
        if (r.seq >= limit) break;  // added during this frame: records are in seq order
        if (r.dead || !r.target->isRunning()) continue;
        // Hold both: the step may remove the node or stop the action.
        RefPtr<Node> node(r.target);
        RefPtr<Action> action = r.action;
        action->step(dt);
        if (i >= impl_->records.size()) break;
        Impl::Record& after = impl_->records[i];
        if (!after.dead && after.action == action && action->isDone()) impl_->kill(after, false);
    }
    --impl_->ticking;
    impl_->compact();
}

}  // namespace eng
