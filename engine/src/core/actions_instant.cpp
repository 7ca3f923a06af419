// Instant steps: they take no time and run once when reached.
#include "engine/action.h"
#include "engine/node.h"

namespace eng {

namespace {

// Passes a duration of 0 to the base, and the steps below ignore the progress argument of apply()
// because they have nothing to interpolate.
class InstantAction : public Action {
protected:
    InstantAction() : Action(0) {}
};

class CallAction final : public InstantAction {
public:
    explicit CallAction(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    // Built from the constructor argument alone, so the clone gets its own copy of the function
    // and of whatever it captured by value.
    RefPtr<Action> clone() const override { return makeRef<CallAction>(fn_); }

protected:
    void apply(double) override {
        // Calling an empty std::function throws, so an empty one makes the step a no-op.
        if (!fn_) return;
        // Copy: the callback may stop this very action and drop its owner.
        auto fn = fn_;
        fn(target_);
    }

private:
    std::function<void(Node*)> fn_;
};

class RemoveSelfAction final : public InstantAction {
public:
    explicit RemoveSelfAction(bool cleanup) : cleanup_(cleanup) {}
    RefPtr<Action> clone() const override { return makeRef<RemoveSelfAction>(cleanup_); }

protected:
    // Needs a target: the node is dereferenced without a null check, as in the two classes below.
    void apply(double) override { target_->removeFromParent(cleanup_); }

private:
    bool cleanup_;
};

class VisibilityAction final : public InstantAction {
public:
    explicit VisibilityAction(bool visible) : visible_(visible) {}
    RefPtr<Action> clone() const override { return makeRef<VisibilityAction>(visible_); }

protected:
    void apply(double) override { target_->setVisible(visible_); }

private:
    bool visible_;
};

class SetOpacityAction final : public InstantAction {
public:
    explicit SetOpacityAction(uint8_t o) : opacity_(o) {}
    RefPtr<Action> clone() const override { return makeRef<SetOpacityAction>(opacity_); }

protected:
    void apply(double) override { target_->setOpacity(opacity_); }

private:
    uint8_t opacity_;
};

}  // namespace

namespace act {

ActionPtr call(std::function<void()> fn) {
    // The lambda below would count as a non-empty function even around an empty fn, pass the check
    // in apply() and then throw. Handing over nullptr keeps the action empty, so apply() skips it.
    if (!fn) return makeRef<CallAction>(nullptr);
    return makeRef<CallAction>([fn = std::move(fn)](Node*) { fn(); });
}
ActionPtr callN(std::function<void(Node*)> fn) { return makeRef<CallAction>(std::move(fn)); }
ActionPtr removeSelf(bool cleanup) { return makeRef<RemoveSelfAction>(cleanup); }
ActionPtr show() { return makeRef<VisibilityAction>(true); }
ActionPtr hide() { return makeRef<VisibilityAction>(false); }
ActionPtr setOpacity(uint8_t opacity) { return makeRef<SetOpacityAction>(opacity); }

}  // namespace act
}  // namespace eng
