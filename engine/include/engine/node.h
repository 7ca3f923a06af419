#pragma once
// The scene-graph node: transform, opacity, tint, children, actions and
// scheduled calls. Game code sets node state; renderers walk the tree.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/geometry.h"
#include "engine/ref.h"

namespace eng {

class Action;
class RenderList;

class Node : public Ref {
public:
    static constexpr int kNoTag = -1;

    static RefPtr<Node> create();
    ~Node() override;

    // --- identity -------------------------------------------------------
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    // Short kind word used by state dumps: "node", "scene", "layer", "sprite", ...
    virtual const char* kind() const { return "node"; }
    // Kind-specific fields for state dumps (text, frame, animation ...).
    virtual void describe(nlohmann::json& out) const;

    // --- transform ------------------------------------------------------
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Size contentSize() const { return contentSize_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Vec2 anchorPoint() const { return anchor_; }  // normalised 0..1
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float scale() const { return scaleX_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float rotation() const { return rotation_; }  // degrees, clockwise
    void setRotation(float deg) { rotation_ = deg; }
    // Orbit-camera angles (degrees) kept for renderers that foreshorten
    // a node flipped around its vertical/horizontal axis.
    float orbitAngleZ() const { return orbitZ_; }
    float orbitAngleX() const { return orbitX_; }
    void setOrbitAngles(float z, float x) { orbitZ_ = z; orbitX_ = x; }

    // Parent space <- local space (local origin at the content box's bottom left).
    Affine localToParent() const;
    Affine localToWorld() const;
    Affine worldToLocal() const { return localToWorld().inverse(); }
    Vec2 convertToWorld(Vec2 local) const { return localToWorld().apply(local); }
    Vec2 convertToLocal(Vec2 world) const { return worldToLocal().apply(world); }
    // Content box in the parent's space.
    Rect boundingBox() const;

    // --- appearance -----------------------------------------------------
    uint8_t opacity() const { return opacity_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    // Own opacity multiplied down the tree (opacity cascades to children).
    uint8_t displayedOpacity() const;
    Color3 color() const { return color_; }
    void setColor(Color3 c) { color_ = c; }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    // --- tree -----------------------------------------------------------
    // Virtual so that containers with an inner content node (scroll views)
    // add to and search their content even when called through a Node*.
    virtual void addChild(const RefPtr<Node>& child);
    virtual void addChild(const RefPtr<Node>& child, int z);
    virtual void addChild(const RefPtr<Node>& child, int z, int tag);
    virtual void addChild(const RefPtr<Node>& child, int z, std::string name);
    Node* parent() const { return parent_; }
    // Children sorted by z, equal z in insertion order.
    const std::vector<RefPtr<Node>>& children() const;
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(std::string_view name) const;
    template <class T>
    T* getChildByName(std::string_view name) const { return dynamic_cast<T*>(getChildByName(name)); }
    template <class T>
    T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    int zOrder() const { return z_; }
    void setZOrder(int z);
    // Cleanup stops this node's (and its descendants') actions and scheduled calls.
    void removeFromParent(bool cleanup = true);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren(bool cleanup = true);
    // True while the node is part of the running scene.
    bool isRunning() const { return running_; }

    // --- actions --------------------------------------------------------
    Action* runAction(const RefPtr<Action>& action);
    void stopAllActions();
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t runningActionCount() const;

    // --- scheduled calls ------------------------------------------------
    // update(dt) every frame, or every `interval` seconds.
    void scheduleUpdate();
    void schedule(float interval);
    void unscheduleUpdate();
    // A named callback every `interval` seconds (0 = every frame); repeat -1 = forever.
    void schedule(std::function<void(float)> fn, float interval, std::string key, int repeat = -1, float delay = 0);
    void scheduleOnce(std::function<void(float)> fn, float delay, std::string key);
    void unschedule(const std::string& key);
    void unscheduleAll();  // also update()
    virtual void update(float dt);
    // True when a call of update() now would change nothing (an animation
    // that has ended, an emitter with nothing left): a per-frame update of an
    // idle node does not keep the frame loop awake.
    virtual bool isIdle() const { return false; }

    // --- lifecycle hooks (called by the tree) ---------------------------
    virtual void onEnter();  // node joined the running scene
    virtual void onExit();   // node left the running scene
    virtual void cleanup();  // stop actions and scheduled calls, recursively

    // --- rendering ------------------------------------------------------
    // Appends this node's own quads (not its children's). `world` is the
    // node's local-to-world transform, `opacity` its displayed opacity.
    virtual void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const;

protected:
    Node();

private:
    // Reports and refuses a null child, one with a parent, or an ancestor.
    bool canAdopt(const Node* child) const;
    // Adds a child canAdopt() accepted.
    void insertChild(const RefPtr<Node>& child, int z);
    void sortChildrenIfNeeded() const;

    int tag_ = kNoTag;
    std::string name_;
    Vec2 position_;
    Size contentSize_;
    Vec2 anchor_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    float orbitZ_ = 0, orbitX_ = 0;
    uint8_t opacity_ = 255;
    Color3 color_;
    bool visible_ = true;
    bool running_ = false;
    int z_ = 0;
    uint64_t arrival_ = 0;  // insertion order among siblings
    Node* parent_ = nullptr;
    mutable std::vector<RefPtr<Node>> children_;
    mutable bool childrenDirty_ = false;
};

// Follows a path of child names such as "Panel_1/num_gold" from `root`.
// Returns nullptr if any segment is missing.
Node* findNodeByPath(Node* root, std::string_view path);
template <class T>
T* findNodeByPath(Node* root, std::string_view path) { return dynamic_cast<T*>(findNodeByPath(root, path)); }

// A scene is the root of a tree the director runs. Anchored bottom left.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    const char* kind() const override { return "scene"; }

protected:
    Scene();
};

// A full-window container, anchored bottom left, sized to the window.
class Layer : public Node {
public:
    static RefPtr<Layer> create();
    const char* kind() const override { return "layer"; }

protected:
    Layer();
};

}  // namespace eng
