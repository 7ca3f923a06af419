#pragma once
// Timed calls on nodes: per-frame or at a fixed interval. A late frame fires
// an interval callback at most once; the missed intervals are dropped.
#include <functional>
#include <string>

namespace eng {

class Node;

class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    // interval 0 = every frame; repeat -1 = forever, else number of extra calls.
    void schedule(Node* target, std::string key, std::function<void(float)> fn, double interval, int repeat,
                  double delay);
    void unschedule(Node* target, const std::string& key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, const std::string& key) const;
    void unscheduleEverything();
    // Marks the start of a frame: calls scheduled from now on (by input
    // handlers, or by callbacks of this tick) first run in the next frame.
    void beginFrame();
    // Runs due callbacks; called by the director.
    void tick(double dt);
    // Seconds until the next call is due among nodes in the running scene:
    // 0 when one runs every frame (unless its node is idle), infinity when
    // none is scheduled.
    double secondsUntilDue() const;

private:
    struct Impl;
    Impl* impl_;
};

// Runs the actions of every node; called by the director after the scheduler.
class Action;
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    void add(Action* action, Node* target);
    void removeAllFrom(Node* target);
    // Stops every action of `target` that carries `tag`.
    void removeByTag(Node* target, int tag);
    // The earliest added of them.
    Action* getByTag(const Node* target, int tag) const;
    size_t countFor(const Node* target) const;
    size_t total() const;
    // True when some node in the running scene has an action to step.
    bool anyRunning() const;
    void removeEverything();
    // As Scheduler::beginFrame: actions added from now on wait for the next frame.
    void beginFrame();
    void tick(double dt);

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
