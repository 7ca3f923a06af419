/*
 * Scrolls content vertically by moving one inner node along y inside the view. Resizes, drags and
 * direct offsets all end in the same clamp, while the scroll to the top aims straight at a limit
 * of that range. That animated move carries a tag, so a new touch or drag can stop it before it
 * competes for the position.
 */
#include "engine/scroll_view.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/action.h"

namespace eng {

ScrollView::ScrollView() : inner_(Node::create()) {
    Node::addChild(inner_, 0);  // Node's own add: the content container is the view's child
}

RefPtr<ScrollView> ScrollView::create() { return RefPtr<ScrollView>(new ScrollView()); }

// Resizing the view or the content keeps what shows at the view's top in
// place, so fresh content starts top-aligned.
void ScrollView::setContentSize(Size s) {
    // For example, a view 100 high with content 300 high and the inner node at y -150 has fromTop
    // -50. Growing the view to 120 makes the top offset -180, so y becomes -130.
    float fromTop = topOffset() - inner_->position().y;
    Node::setContentSize(s);
    inner_->setPosition(inner_->position().x, topOffset() - fromTop);
    clampOffset();
}

void ScrollView::setInnerContainerSize(Size s) {
    float fromTop = topOffset() - inner_->position().y;
    inner_->setContentSize(s);
    inner_->setPosition(inner_->position().x, topOffset() - fromTop);
    clampOffset();
}

Size ScrollView::innerContainerSize() const { return inner_->contentSize(); }

void ScrollView::removeChild(Node* child, bool cleanup) {
    if (child == inner_.get()) return;  // the content container is part of the view
    inner_->removeChild(child, cleanup);
}

// The inner y at which both top edges meet: view 100 and content 300 give -200, content 60 gives
// 40.
float ScrollView::topOffset() const { return contentSize().height - inner_->contentSize().height; }

// For content shorter than the view this equals topOffset, so the range shrinks to one point and
// the content stays at the top.
float ScrollView::bottomOffset() const { return std::max(0.f, topOffset()); }

float ScrollView::contentOffset() const { return inner_->position().y; }

void ScrollView::setContentOffset(float y) {
    inner_->setPosition(inner_->position().x, y);
    clampOffset();
}

void ScrollView::clampOffset() {
    float lo = std::min(topOffset(), bottomOffset());
    float hi = std::max(topOffset(), bottomOffset());
    inner_->setPosition(inner_->position().x, std::clamp(inner_->position().y, lo, hi));
}

bool ScrollView::takesTouches() const { return scrollEnabled_ && Widget::takesTouches(); }

void ScrollView::scrollToTop(double seconds, bool attenuated) {
    // Stopping the earlier move first keeps two of them from driving the same node.
    inner_->stopActionByTag(kScrollActionTag);
    Vec2 to{inner_->position().x, topOffset()};
    if (seconds <= 0) {
        inner_->setPosition(to);
        return;
    }
    ActionPtr move = act::moveTo(seconds, to);
    if (attenuated) move = act::easeOut(move, 2.f);
    move->setTag(kScrollActionTag);
    inner_->runAction(move);
}

bool ScrollView::touchBegan(const Touch& t) {
    if (!Widget::touchBegan(t)) return false;
    // A drag takes over from a running scroll-to-top.
    inner_->stopActionByTag(kScrollActionTag);
    return true;
}

// Widgets inside the view also call this when they hand over a drag, so it stops the running
// scroll itself. Converting both points to local space keeps the content under the finger when the
// view is scaled.
void ScrollView::dragContent(Vec2 fromWorld, Vec2 toWorld) {
    inner_->stopActionByTag(kScrollActionTag);
    float dy = convertToLocal(toWorld).y - convertToLocal(fromWorld).y;
    inner_->setPosition(inner_->position().x, inner_->position().y + dy);
    clampOffset();
}

void ScrollView::touchMoved(const Touch& t) {
    // The content moves first because the base call runs the touch callback, which may remove the
    // view.
    if (scrollEnabled_) dragContent(t.previousLocation, t.location);
    Widget::touchMoved(t);
}

void ScrollView::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["scroll"] = scrollEnabled_;
    out["inner"] = {inner_->contentSize().width, inner_->contentSize().height};
    out["offset"] = inner_->position().y;
}

}  // namespace eng
