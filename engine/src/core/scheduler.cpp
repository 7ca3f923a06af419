// Per-frame and interval callbacks of nodes.
//
// Time is counted in whole microseconds derived from the running total of
// frame times, so sixty 1/60 s frames make exactly one second and a 1.0 s
// interval fires on the 60th frame. Entries have stable addresses (a
// callback may schedule more); removal marks them dead until the tick ends.
#include "engine/scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core_internal.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/node.h"

namespace eng {

namespace {
// How many entries ahead of the one running its entry is fetched (its node half as far).
constexpr size_t kPrefetchAhead = 4;
}  // namespace

struct Scheduler::Impl {
    struct Entry {
        Node* target;
        std::string key;
        std::function<void(float)> fn;
        int64_t intervalUs;
        int repeat;  // extra calls after the first; -1 forever
        int64_t delayUs;
        int64_t accUs = 0;    // time towards the next call
        int64_t sinceUs = 0;  // time since the previous call, handed to fn
        int calls = 0;
        uint64_t seq = 0;
        bool dead = false;
    };
    std::vector<std::unique_ptr<Entry>> entries;
    // Per target: its live entries, and a seq at or before the first of
    // them, so that a search for them starts there instead of at the front.
    struct Live {
        size_t count = 0;
        uint64_t fromSeq = 0;
    };
    std::unordered_map<const Node*, Live> live;
    size_t deadCount = 0;
    int ticking = 0;
    uint64_t nextSeq = 0;
    uint64_t frameLimit = 0;  // entries with seq below it run in this frame
    bool frameOpen = false;
    long double totalSeconds = 0;
    int64_t totalUs = 0;

    void kill(Entry& e) {
        if (e.dead) return;
        e.dead = true;
        ++deadCount;
        auto it = live.find(e.target);
        if (it != live.end() && --it->second.count == 0) live.erase(it);
    }

    // The index of the first entry that may be `t`'s (entries are in seq
    // order); the end when it has none.
    size_t firstOf(const Node* t) const {
        auto it = live.find(t);
        if (it == live.end()) return entries.size();
        const uint64_t from = it->second.fromSeq;
        return size_t(std::lower_bound(entries.begin(), entries.end(), from,
                                       [](const std::unique_ptr<Entry>& e, uint64_t seq) { return e->seq < seq; }) -
                      entries.begin());
    }

    void compact() {
        if (ticking || deadCount == 0) return;
        std::vector<std::unique_ptr<Entry>> released;
        size_t w = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i]->dead) {
                released.push_back(std::move(entries[i]));
            } else {
                if (w != i) entries[w] = std::move(entries[i]);
                ++w;
            }
        }
        entries.resize(w);
        deadCount = 0;
        // Callbacks owning nodes are destroyed last, with the list consistent.
        released.clear();
    }

    Entry* find(const Node* t, const std::string& key) const {
        for (size_t i = firstOf(t); i < entries.size(); ++i) {
            Entry* e = entries[i].get();
            if (!e->dead && e->target == t && e->key == key) return e;
        }
        return nullptr;
    }
};

Scheduler::Scheduler() : impl_(new Impl) {}

Scheduler::~Scheduler() {
    unscheduleEverything();
    delete impl_;
}

void Scheduler::schedule(Node* target, std::string key, std::function<void(float)> fn, double interval, int repeat,
                         double delay) {
    if (!target || !fn) {
        log::error("schedule '" + key + "': null target or callback");
        return;
    }
    // Scheduling a key again replaces the earlier call.
    if (Impl::Entry* old = impl_->find(target, key)) impl_->kill(*old);
    auto e = std::make_unique<Impl::Entry>();
    e->target = target;
    e->key = std::move(key);
    e->fn = std::move(fn);
    e->intervalUs = toMicros(interval);
    e->repeat = repeat < 0 ? -1 : repeat;
    e->delayUs = toMicros(delay);
    e->seq = impl_->nextSeq++;
    const uint64_t seq = e->seq;
    impl_->entries.push_back(std::move(e));
    auto [it, fresh] = impl_->live.try_emplace(target);
    if (fresh) it->second.fromSeq = seq;
    ++it->second.count;
    impl_->compact();
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    if (Impl::Entry* e = impl_->find(target, key)) impl_->kill(*e);
    impl_->compact();
}

void Scheduler::unscheduleAll(Node* target) {
    if (impl_->live.find(target) == impl_->live.end()) return;
    for (size_t i = impl_->firstOf(target); i < impl_->entries.size(); ++i) {
        Impl::Entry& e = *impl_->entries[i];
        if (!e.dead && e.target == target) impl_->kill(e);
    }
    impl_->compact();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return impl_->find(target, key) != nullptr;
}

void Scheduler::unscheduleEverything() {
    for (auto& e : impl_->entries) impl_->kill(*e);
    impl_->live.clear();
    impl_->compact();
    if (!impl_->ticking) {
        impl_->totalSeconds = 0;
        impl_->totalUs = 0;
    }
}

void Scheduler::beginFrame() {
    impl_->frameLimit = impl_->nextSeq;
    impl_->frameOpen = true;
}

void Scheduler::tick(double dt) {
    const uint64_t limit = impl_->frameOpen ? impl_->frameLimit : impl_->nextSeq;
    impl_->frameOpen = false;
    impl_->totalSeconds += dt;
    int64_t nowUs = std::llround(impl_->totalSeconds * 1e6L);
    int64_t frameUs = nowUs - impl_->totalUs;
    impl_->totalUs = nowUs;

    ++impl_->ticking;
    const size_t n = impl_->entries.size();
    for (size_t i = 0; i < n && i < impl_->entries.size(); ++i) {
        // A frame's drawing leaves few entries and nodes in the cache: ask
        // for an entry a few on, and for the node of one fetched before.
        if (i + kPrefetchAhead < impl_->entries.size()) __builtin_prefetch(impl_->entries[i + kPrefetchAhead].get());
        if (i + kPrefetchAhead / 2 < impl_->entries.size())
            __builtin_prefetch(impl_->entries[i + kPrefetchAhead / 2]->target);
        Impl::Entry* e = impl_->entries[i].get();
        if (e->seq >= limit) break;  // scheduled during this frame: entries are in seq order
        if (e->dead || !e->target->isRunning()) continue;
        e->accUs += frameUs;
        e->sinceUs += frameUs;
        int64_t due = e->calls == 0 && e->delayUs > 0 ? e->delayUs : e->intervalUs;
        if (e->accUs < due) continue;
        // One call per frame at most; missed intervals are dropped.
        if (e->intervalUs == 0) {
            e->accUs = 0;
        } else {
            e->accUs -= due;
            if (e->accUs >= e->intervalUs) e->accUs %= e->intervalUs;
        }
        float arg = static_cast<float>(e->sinceUs / 1e6);
        e->sinceUs = 0;
        ++e->calls;
        bool last = e->repeat >= 0 && e->calls > e->repeat;
        if (last) impl_->kill(*e);
        RefPtr<Node> keep(e->target);
        // Entries live until the tick ends, so the callback may unschedule
        // or replace itself while it runs.
        e->fn(arg);
    }
    --impl_->ticking;
    impl_->compact();
}

double Scheduler::secondsUntilDue() const {
    int64_t soonest = -1;
    for (const auto& e : impl_->entries) {
        if (e->dead || !e->target->isRunning()) continue;
        int64_t due = e->calls == 0 && e->delayUs > 0 ? e->delayUs : e->intervalUs;
        if (due == 0 && e->key == detail::kUpdateKey && e->target->isIdle()) continue;
        int64_t left = std::max<int64_t>(0, due - e->accUs);
        if (soonest < 0 || left < soonest) soonest = left;
        if (soonest == 0) break;
    }
    return soonest < 0 ? std::numeric_limits<double>::infinity() : soonest / 1e6;
}

}  // namespace eng
