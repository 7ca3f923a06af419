#pragma once
// Base of the touchable layout nodes (buttons, panels, scroll containers).
// A widget registers its own touch listener with the dispatcher while it is
// part of the running scene; when it takes a touch it swallows it, so nodes
// beneath (and fixed-priority listeners after the scene graph) never see it.
#include <functional>
#include <memory>

#include "engine/input.h"
#include "engine/node.h"

namespace eng {

// The sender is the widget; the phase says what the finger did. A touch that
// is released outside the widget ends as Cancelled, not Ended.
using WidgetTouchCallback = std::function<void(Node* sender, TouchPhase phase)>;

class Widget : public Node {
public:
    ~Widget() override;

    void setTouchCallback(WidgetTouchCallback cb) { callback_ = std::move(cb); }
    bool hasTouchCallback() const { return bool(callback_); }

    void setTouchEnabled(bool on) { touchEnabled_ = on; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget takes no touches (buttons also show their disabled image).
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }

    // True while a touch that began on the widget is down and inside it.
    bool isHighlighted() const { return highlighted_; }
    // World point inside the content box (through every ancestor's transform).
    bool hitTest(Vec2 world) const;
    // Enabled, touch-enabled, running and visible up to the root.
    virtual bool takesTouches() const;

    void onEnter() override;
    void onExit() override;

protected:
    Widget();
    // Touch hooks for subclasses; the defaults report to the callback.
    virtual bool touchBegan(const Touch& t);
    virtual void touchMoved(const Touch& t);
    virtual void touchEnded(const Touch& t);
    virtual void touchCancelled(const Touch& t);
    // Calls the callback, keeping the widget alive while it runs (a callback
    // may remove its own screen).
    void notify(TouchPhase phase);
    void setHighlighted(bool on) { highlighted_ = on; }
    // Widgets that answer true (buttons) give a touch that starts on them to
    // the scroll container they sit in, once the finger has moved far enough
    // vertically; they get Cancelled and the content follows the finger.
    virtual bool handsDragsToScroll() const { return false; }
    // Vertical travel in world points before a drag is handed over.
    static constexpr float kDragSlop = 16;

private:
    // Listener lambdas reach the widget through this cell, cleared when the
    // widget leaves the scene, so a late event never touches a dead widget.
    std::shared_ptr<Widget*> self_;
    RefPtr<TouchListener> listener_;
    WidgetTouchCallback callback_;
    RefPtr<Node> dragHandedTo_;  // the scroll container now owning this touch
    bool touchEnabled_ = true;
    bool enabled_ = true;
    bool highlighted_ = false;
};

}  // namespace eng
