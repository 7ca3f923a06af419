#pragma once
// Touch and key input. One touch at a time is what the game uses; the
// dispatcher still tracks touches by id.
//
// Dispatch order for a touch's began: fixed-priority listeners with negative
// priority (ascending), then scene-graph listeners front-most node first, then
// fixed-priority listeners with positive priority (ascending). A listener whose
// began returns true claims the touch: its moved/ended/cancelled go only to it,
// and if it swallows, no later listener sees the began.
#include <functional>
#include <vector>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace eng {

class Node;

struct Touch {
    int id = 0;
    Vec2 location;          // design space, origin bottom left
    Vec2 startLocation;
    Vec2 previousLocation;
};

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class TouchListener : public Ref {
public:
    static RefPtr<TouchListener> create() { return makeRef<TouchListener>(); }
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallowTouches = true;
    bool enabled = true;
};

// Key codes the game listens for (the phone's hardware keys).
enum class KeyCode { Back = 6, Menu = 15, Escape = Back };

class KeyListener : public Ref {
public:
    static RefPtr<KeyListener> create() { return makeRef<KeyListener>(); }
    std::function<void(KeyCode)> onReleased;
};

class EventDispatcher {
public:
    EventDispatcher();
    ~EventDispatcher();

    // Listeners the game registers. `node` ties a listener to a node: it gets
    // nothing while the node is not in the running scene. A listener already
    // registered is refused with an error.
    void addFixedPriority(const RefPtr<TouchListener>& l, int priority, Node* node = nullptr);
    void addSceneGraph(const RefPtr<TouchListener>& l, Node* node);
    void addKeyListener(const RefPtr<KeyListener>& l, Node* node = nullptr);
    // Widgets' own listeners: kept by removeAllGameListeners().
    void addWidgetListener(const RefPtr<TouchListener>& l, Node* node);
    void removeListener(const TouchListener* l);
    void removeListener(const KeyListener* l);
    void removeListenersOf(const Node* node);
    // Removes every listener added through the game calls above.
    void removeAllGameListeners();
    // Removes every listener, widgets' too, and drops queued events and
    // touches in progress (director reset). Safe inside a handler.
    void clear();

    // Queue events; they are dispatched at the start of the next frame.
    void queueTouch(TouchPhase phase, int id, Vec2 designLocation);
    void queueKeyRelease(KeyCode code);
    // Dispatches the queued events (called by the director each frame).
    void dispatchQueued();
    bool hasQueued() const;

    size_t listenerCount() const;

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace eng
