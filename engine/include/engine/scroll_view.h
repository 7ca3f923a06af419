#pragma once
// A vertically scrolling container. Its content lives in an inner container
// (the scrolled content, usually taller than the view); children added to the
// scroll view go there, and name/tag lookups search there. Dragging moves the
// content while scrolling is enabled; it never leaves a gap above or below.
#include <string>
#include <string_view>

#include "engine/widget.h"

namespace eng {

class ScrollView : public Widget {
public:
    // Tag of the scroll-to-top action on the inner container.
    static constexpr int kScrollActionTag = 0x5c011;

    static RefPtr<ScrollView> create();

    const char* kind() const override { return "scroll"; }
    // Adds "scroll" (enabled), "inner" (size) and "offset" (the content's y).
    void describe(nlohmann::json& out) const override;

    Node* innerContainer() const { return inner_.get(); }
    void setInnerContainerSize(Size s);
    Size innerContainerSize() const;

    void setScrollEnabled(bool on) { scrollEnabled_ = on; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    bool takesTouches() const override;

    // Moves the content so its top meets the view's top over `seconds` of
    // virtual time, slowing down towards the end when `attenuated`.
    void scrollToTop(double seconds, bool attenuated = true);
    // The content's y when its top is at the view's top, and the lowest y
    // (bottom at the view's bottom) that dragging may reach.
    float topOffset() const;
    float bottomOffset() const;
    // The content's y in the view; setting it clamps to the range above.
    float contentOffset() const;
    void setContentOffset(float y);

    // Moves the content by the vertical travel between two world points (a
    // finger's drag), within range; stops a running scroll-to-top.
    void dragContent(Vec2 fromWorld, Vec2 toWorld);

    // Children go to, and are looked up in, the inner container.
    void addChild(const RefPtr<Node>& child) override { inner_->addChild(child); }
    void addChild(const RefPtr<Node>& child, int z) override { inner_->addChild(child, z); }
    void addChild(const RefPtr<Node>& child, int z, int tag) override { inner_->addChild(child, z, tag); }
    void addChild(const RefPtr<Node>& child, int z, std::string name) override {
        inner_->addChild(child, z, std::move(name));
    }
    Node* getChildByTag(int tag) const override { return inner_->getChildByTag(tag); }
    Node* getChildByName(std::string_view name) const override { return inner_->getChildByName(name); }
    template <class T>
    T* getChildByName(std::string_view name) const { return dynamic_cast<T*>(getChildByName(name)); }
    template <class T>
    T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    void removeChild(Node* child, bool cleanup = true) override;
    void removeChildByTag(int tag, bool cleanup = true) override { inner_->removeChildByTag(tag, cleanup); }
    void removeAllChildren(bool cleanup = true) override { inner_->removeAllChildren(cleanup); }

    void setContentSize(Size s) override;

protected:
    ScrollView();
    bool touchBegan(const Touch& t) override;
    void touchMoved(const Touch& t) override;

private:
    void clampOffset();

    RefPtr<Node> inner_;
    bool scrollEnabled_ = true;
};

}  // namespace eng
