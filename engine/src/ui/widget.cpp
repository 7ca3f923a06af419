/*
 * Gives a node touch input. Entering the scene registers a listener whose callbacks reach the
 * widget through a shared cell, and leaving or destruction empties that cell. A touch that begins
 * inside the box is followed until it ends, unless a vertical drag passes it to an enclosing
 * scroll view.
 */
#include "engine/widget.h"

#include <cmath>

#include "engine/director.h"
#include "engine/scroll_view.h"

namespace eng {

Widget::Widget() = default;

Widget::~Widget() {
    if (self_) *self_ = nullptr;
}

bool Widget::hitTest(Vec2 world) const {
    Affine m = localToWorld();
    // Scaled to nothing (a pop-in starting at scale 0): there is nothing to hit.
    if (m.a * m.d - m.b * m.c == 0) return false;
    // Testing in local space lets rotated and scaled widgets use a plain box check, edges
    // included.
    Vec2 local = m.inverse().apply(world);
    Size s = contentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height;
}

bool Widget::takesTouches() const {
    if (!enabled_ || !touchEnabled_ || !isRunning()) return false;
    for (const Node* n = this; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

void Widget::onEnter() {
    Node::onEnter();
    if (listener_) return;
    self_ = std::make_shared<Widget*>(this);
    listener_ = TouchListener::create();
    listener_->swallowTouches = true;
    // The callbacks hold the cell weakly instead of capturing the widget, so one that runs after
    // the widget has left finds null and does nothing.
    std::weak_ptr<Widget*> cell = self_;
    auto owner = [cell]() -> Widget* {
        auto p = cell.lock();
        return p ? *p : nullptr;
    };
    listener_->onBegan = [owner](const Touch& t) {
        Widget* w = owner();
        // Eligibility is checked only at the start, so a widget disabled during a touch still
        // receives its moves and its end.
        return w && w->takesTouches() && w->touchBegan(t);
    };
    listener_->onMoved = [owner](const Touch& t) {
        if (Widget* w = owner()) w->touchMoved(t);
    };
    listener_->onEnded = [owner](const Touch& t) {
        if (Widget* w = owner()) w->touchEnded(t);
    };
    listener_->onCancelled = [owner](const Touch& t) {
        if (Widget* w = owner()) w->touchCancelled(t);
    };
    Director::get().events().addWidgetListener(listener_, this);
}

void Widget::onExit() {
    if (listener_) {
        Director::get().events().removeListener(listener_.get());
        listener_ = nullptr;
    }
    if (self_) {
        *self_ = nullptr;
        self_.reset();
    }
    highlighted_ = false;
    dragHandedTo_ = nullptr;
    Node::onExit();
}

namespace {

ScrollView* scrollingAncestor(const Node* n) {
    for (Node* p = n->parent(); p; p = p->parent()) {
        // The nearest scroll view decides: if it takes no touches, the search stops and outer ones
        // are not tried.
        if (auto* s = dynamic_cast<ScrollView*>(p)) return s->takesTouches() ? s : nullptr;
    }
    return nullptr;
}

}  // namespace

bool Widget::touchBegan(const Touch& t) {
    // Clears any handover left from an earlier touch, which would otherwise swallow this one's
    // moves.
    dragHandedTo_ = nullptr;
    if (!hitTest(t.location)) return false;
    highlighted_ = true;
    notify(TouchPhase::Began);
    return true;
}

void Widget::touchMoved(const Touch& t) {
    if (auto* scroll = static_cast<ScrollView*>(dragHandedTo_.get())) {
        scroll->dragContent(t.previousLocation, t.location);
        return;
    }
    if (handsDragsToScroll() && std::abs(t.location.y - t.startLocation.y) > kDragSlop) {
        if (ScrollView* scroll = scrollingAncestor(this)) {
            dragHandedTo_ = scroll;
            highlighted_ = false;
            // Measured from the start of the touch, so the content also covers the distance moved
            // before the threshold was passed.
            scroll->dragContent(t.startLocation, t.location);
            notify(TouchPhase::Cancelled);  // last: the callback may remove this widget
            return;
        }
    }
    highlighted_ = hitTest(t.location);
    notify(TouchPhase::Moved);
}

void Widget::touchEnded(const Touch& t) {
    highlighted_ = false;
    // The callback already received Cancelled at the handover, so the end of the drag stays
    // silent.
    if (dragHandedTo_) {
        dragHandedTo_ = nullptr;
        return;
    }
    // Lifting the finger outside the box reports Cancelled, which lets a user slide off to back
    // out.
    notify(hitTest(t.location) ? TouchPhase::Ended : TouchPhase::Cancelled);
}

void Widget::touchCancelled(const Touch&) {
    highlighted_ = false;
    if (dragHandedTo_) {
        dragHandedTo_ = nullptr;
        return;
    }
    notify(TouchPhase::Cancelled);
}

void Widget::notify(TouchPhase phase) {
    if (!callback_) return;
    // Holds a reference through the call, since the callback may drop the last other one.
    RefPtr<Node> keep(this);
    // Copy: the callback may replace itself.
    WidgetTouchCallback cb = callback_;
    cb(this, phase);
}

}  // namespace eng
