// Tree operations, running state, cleanup, transforms and opacity cascade.
#include <string>
#include <vector>

#include "core_fixture.h"
#include "engine/action.h"
#include "engine/scheduler.h"

namespace {

using namespace eng;
using coretest::CoreTest;

// Builds small trees of nodes and checks order, lookup, running state, cleanup, transforms and
// opacity, then what happens when callbacks take the tree apart. Nodes are reference counted: a
// parent keeps its children, and a test's own reference decides whether a node outlives its
// removal. Only nodes under the running scene tick and move, so most action tests attach the node
// first and then step frames. In each frame schedules run before actions, and several expected
// counts depend on that.
class NodeTree : public CoreTest {};

// Lists the children in the order the parent stores them, which makes the sorting visible to a
// comparison.
std::vector<std::string> names(const Node& parent) {
    std::vector<std::string> out;
    for (const auto& c : parent.children()) out.push_back(c->name());
    return out;
}

RefPtr<Node> named(const std::string& n) {
    auto node = Node::create();
    node->setName(n);
    return node;
}

TEST_F(NodeTree, ChildrenSortByZThenInsertionOrder) {
    auto p = Node::create();
    p->addChild(named("a"), 0);
    p->addChild(named("b"), -1);
    p->addChild(named("c"), 0);
    p->addChild(named("d"), 2);
    p->addChild(named("e"), -1);
    p->addChild(named("f"), 0);
    EXPECT_EQ(names(*p), (std::vector<std::string>{"b", "e", "a", "c", "f", "d"}));

    // A node moved to a new z sorts as the latest arrival at that z.
    p->getChildByName("a")->setZOrder(2);
    EXPECT_EQ(names(*p), (std::vector<std::string>{"b", "e", "c", "f", "d", "a"}));
    p->getChildByName("a")->setZOrder(2);  // unchanged z keeps its place
    EXPECT_EQ(names(*p), (std::vector<std::string>{"b", "e", "c", "f", "d", "a"}));
}

TEST_F(NodeTree, FindByTagNameAndPath) {
    auto root = Node::create();
    auto panel = named("Panel_1");
    auto gold = named("num_gold");
    panel->addChild(gold, 0, 42);
    // Each addChild() here passes the z first and the tag second, so the panel gets z 4 and tag
    // 300.
    root->addChild(panel, 4, 300);

    EXPECT_EQ(root->getChildByTag(300), panel.get());
    EXPECT_EQ(root->getChildByTag(42), nullptr) << "tags are looked up among direct children only";
    EXPECT_EQ(root->getChildByName("num_gold"), nullptr);
    EXPECT_EQ(panel->getChildByTag(42), gold.get());
    // Each part of the path goes down one level, so a grandchild is reachable this way although
    // getChildByName() on the root does not find it.
    EXPECT_EQ(findNodeByPath(root.get(), "Panel_1/num_gold"), gold.get());
    EXPECT_EQ(findNodeByPath(root.get(), "Panel_1/missing"), nullptr);
    EXPECT_EQ(findNodeByPath(root.get(), "missing/num_gold"), nullptr);
    EXPECT_EQ(findNodeByPath(root.get(), ""), root.get());
    EXPECT_EQ(findNodeByPath(nullptr, "Panel_1"), nullptr);
    EXPECT_EQ(findNodeByPath<Scene>(root.get(), "Panel_1"), nullptr) << "typed lookup checks the type";
    EXPECT_EQ(panel->zOrder(), 4);
    EXPECT_EQ(gold->parent(), panel.get());
}

TEST_F(NodeTree, AddingAChildWithAParentIsRefused) {
    log::setQuiet(true);
    auto a = Node::create(), b = Node::create(), c = Node::create();
    a->addChild(c);
    b->addChild(c);
    EXPECT_EQ(c->parent(), a.get());
    EXPECT_TRUE(b->children().empty());
    a->addChild(a);
    // Still one child, `c`: adding a node to itself is refused like the other cases.
    EXPECT_EQ(a->children().size(), 1u);
    auto root = Node::create();
    root->addChild(a);
    c->addChild(root);  // would close a loop root -> a -> c -> root
    EXPECT_TRUE(c->children().empty());
    EXPECT_EQ(root->parent(), nullptr);
    // One report for each refusal: `c` to a second parent, `a` to itself, and `root` below its own
    // descendant.
    ASSERT_EQ(log::reported().size(), 3u);

    // A refused add leaves the child exactly as it was: no new tag or name.
    c->setTag(5);
    c->setName("keep");
    // The overloads with a tag and with a name have to refuse before they store anything, the z of
    // 2 included.
    b->addChild(c, 2, 7);
    b->addChild(c, 2, std::string("other"));
    EXPECT_EQ(c->tag(), 5);
    EXPECT_EQ(c->name(), "keep");
    EXPECT_EQ(c->zOrder(), 0);
    EXPECT_EQ(a->getChildByName("keep"), c.get());
    EXPECT_EQ(log::reported().size(), 5u);
}

TEST_F(NodeTree, RunningStateFollowsTheRunningScene) {
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child);
    EXPECT_FALSE(child->isRunning());
    // Attaching the top node starts the whole subtree, including the child that was added while
    // nothing was running.
    scene->addChild(parent);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    auto late = Node::create();
    child->addChild(late);
    EXPECT_TRUE(late->isRunning());
    // Passing false skips the cleanup, but the running state still ends all the way down to
    // `late`.
    parent->removeFromParent(false);
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(parent->parent(), nullptr);
}

// Cleanup must reach every descendant: an effect's sub-nodes would otherwise
// keep firing callbacks after the effect was removed.
TEST_F(NodeTree, RemovalWithCleanupStopsDescendantsActionsAndSchedules) {
    for (bool cleanup : {true, false}) {
        auto parent = addNode();
        auto child = Node::create(), grandchild = Node::create();
        parent->addChild(child);
        child->addChild(grandchild);
        int ticks = 0;
        for (Node* n : {parent.get(), child.get(), grandchild.get()}) {
            // 60 points in one second is one point a frame, so the x position counts the frames in
            // which the action ran.
            n->runAction(act::moveBy(1.0, {60, 0}));
            n->schedule([&](float) { ++ticks; }, 0, "tick");
        }
        frames(1);
        // An interval of 0 fires every frame, once for each of the three nodes.
        EXPECT_EQ(ticks, 3);
        parent->removeFromParent(cleanup);
        frames(1);
        EXPECT_EQ(ticks, 3) << "detached nodes neither tick nor move";
        EXPECT_EQ(grandchild->position().x, 1.f);
        // Without cleanup the records stay but are paused. Counts alone cannot tell paused from
        // active, which is why the ticks and the position are checked as well.
        size_t left = Director::get().actions().countFor(grandchild.get());
        bool scheduled = Director::get().scheduler().isScheduled(grandchild.get(), "tick");
        if (cleanup) {
            EXPECT_EQ(left, 0u);
            EXPECT_FALSE(scheduled);
        } else {
            EXPECT_EQ(left, 1u);
            EXPECT_TRUE(scheduled);
            scene->addChild(parent);  // re-added: resumes where it paused
            frames(1);
            // 3 + 3: the frame spent detached is not made up for, and the position likewise goes
            // on from 1 to 2.
            EXPECT_EQ(ticks, 6);
            EXPECT_EQ(grandchild->position().x, 2.f);
            // The schedules refer to `ticks`, which ends with this pass of the loop, so the
            // default removal with cleanup has to drop them.
            parent->removeFromParent();
        }
    }
}

TEST_F(NodeTree, RemoveAllChildrenAndByTag) {
    auto p = addNode();
    for (int i = 0; i < 4; ++i) p->addChild(Node::create(), 0, 10 + i);
    Node* third = p->getChildByTag(12);
    third->runAction(act::delay(5));
    // Keeps the node alive after its removal, so that its action count can still be asked for.
    RefPtr<Node> keep(third);
    p->removeChildByTag(12);
    EXPECT_EQ(p->getChildByTag(12), nullptr);
    EXPECT_EQ(keep->runningActionCount(), 0u);
    EXPECT_EQ(p->children().size(), 3u);
    p->removeAllChildren();
    EXPECT_TRUE(p->children().empty());
}

TEST_F(NodeTree, TransformsAndBoundingBox) {
    auto outer = addNode({100, 50});
    outer->setContentSize({40, 20});
    outer->setAnchorPoint({0.5f, 0.5f});
    outer->setScale(2);
    outer->setRotation(90);  // clockwise

    // The 40 x 20 box doubles to 80 x 40, and the quarter turn swaps the sides to 40 x 80. It is
    // centred on (100, 50), so its corner is at (100 - 20, 50 - 40) = (80, 10).
    Rect box = outer->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 80);
    EXPECT_FLOAT_EQ(box.origin.y, 10);
    EXPECT_FLOAT_EQ(box.size.width, 40);
    EXPECT_FLOAT_EQ(box.size.height, 80);
    // The content box's bottom left after scale and a clockwise quarter turn.
    Vec2 corner = outer->convertToWorld({0, 0});
    EXPECT_FLOAT_EQ(corner.x, 80);
    EXPECT_FLOAT_EQ(corner.y, 90);

    // Children live in the parent's content space: (40, 20) is its top right.
    auto inner = Node::create();
    inner->setPosition(40, 20);
    outer->addChild(inner);
    // The same steps for (40, 20): (20, 10) from the anchor, doubled (40, 20), turned (20, -40),
    // which lands at (120, 10).
    Vec2 w = inner->convertToWorld({0, 0});
    EXPECT_FLOAT_EQ(w.x, 120);
    EXPECT_FLOAT_EQ(w.y, 10);
    Vec2 back = inner->convertToLocal(w);
    EXPECT_NEAR(back.x, 0, 1e-4);
    EXPECT_NEAR(back.y, 0, 1e-4);

    outer->setRotation(0);
    // A mirrored node still gets a box with a positive width and its origin at the left: 40 wide
    // around x = 100 starts at 80.
    outer->setScaleX(-1);
    outer->setScaleY(1);
    box = outer->boundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 80);
    EXPECT_FLOAT_EQ(box.size.width, 40);
}

TEST_F(NodeTree, OpacityCascadesDownTheTree) {
    auto a = addNode();
    auto b = Node::create(), c = Node::create();
    a->addChild(b);
    b->addChild(c);
    a->setOpacity(128);
    b->setOpacity(128);
    // 255 * 128 / 255 * 128 / 255 is 64.25, shown as 64. The node's own opacity is left alone, so
    // raising an ancestor's again loses nothing.
    EXPECT_EQ(c->displayedOpacity(), 64);
    EXPECT_EQ(c->opacity(), 255);
    a->setOpacity(0);
    EXPECT_EQ(c->displayedOpacity(), 0);
}

TEST_F(NodeTree, LayersAndScenesFillTheWindowFromTheBottomLeft) {
    Director::get().setFrameSize({1080, 1920});
    // Has to come before the nodes are created, as they take their size from the window then: 1536
    // wide and 1920 / 0.703125 = 2730.67 rounded up to 2731 high.
    Director::get().setDesignResolution({1536, 2800}, ResolutionPolicy::FixedWidth);
    auto layer = Layer::create();
    EXPECT_EQ(layer->contentSize(), Size(1536, 2731));
    EXPECT_EQ(layer->anchorPoint(), Vec2(0, 0));
    EXPECT_EQ(Scene::create()->contentSize(), Size(1536, 2731));
    EXPECT_STREQ(layer->kind(), "layer");
}

// Callbacks that tear down the tree mid-frame: the node whose action runs,
// its parent, or a node whose action would run later in the same frame.
TEST_F(NodeTree, RemovingNodesFromCallbacksIsSafe) {
    auto parent = addNode();
    auto self = Node::create();
    parent->addChild(self);
    auto later = addNode();
    int laterCalls = 0, afterRemoval = 0;
    Node* raw = self.get();
    self = nullptr;  // only the tree owns it now
    // 0.1 s is six frames, so this callback and the one on `later` fall due in the same frame,
    // this one first.
    raw->runAction(act::sequence({act::delay(0.1), act::call([&] {
                                      parent->removeFromParent();
                                      // The callback holds `parent` by reference, so this frees
                                      // the parent and with it `self`, whose action is still
                                      // running.
                                      parent = nullptr;  // the last reference goes mid-step
                                      later->removeFromParent();
                                  }),
                                  act::call([&] { ++afterRemoval; })}));
    later->runAction(act::sequence({act::delay(0.1), act::call([&] { ++laterCalls; })}));
    // Ticks before the actions of each frame, so it counts six times up to and including the
    // removal. A seventh would mean that the pending call of `later` ran as well.
    later->schedule([&](float) { ++laterCalls; }, 0, "tick");
    frames(6);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(afterRemoval, 0) << "cleanup stopped the rest of the sequence";
    EXPECT_EQ(laterCalls, 6) << "the removed node's pending callback did not run";
    frames(3);
    EXPECT_EQ(laterCalls, 6);
    EXPECT_EQ(Director::get().actions().total(), 0u);
}

// removeSelf without cleanup lets the sequence run the instant steps due
// in that frame; later steps wait, since the node has left the scene.
TEST_F(NodeTree, SequenceRemovingItsNodeWithoutCleanupFinishesItsFrame) {
    auto n = addNode();
    std::vector<int> log;
    n->runAction(act::sequence({act::call([&] { log.push_back(1); }), act::removeSelf(false),
                                act::call([&] { log.push_back(2); }), act::delay(0.1),
                                act::call([&] { log.push_back(3); })}));
    // Ten frames are more than the six that the delay needs, so the missing 3 shows that it is
    // paused and not just unfinished.
    frames(10);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    EXPECT_EQ(n->parent(), nullptr);
    // Back in the scene, the delay runs its full six frames and the last call follows.
    scene->addChild(n);
    frames(6);
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST_F(NodeTree, RemoveSelfWithCleanupEndsTheSequence) {
    auto n = addNode();
    int after = 0;
    // By default removeSelf cleans up, which removes this very sequence, so even an instant step
    // behind it does not run.
    n->runAction(act::sequence({act::removeSelf(), act::call([&] { ++after; })}));
    frames(2);
    EXPECT_EQ(n->parent(), nullptr);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->runningActionCount(), 0u);
}

TEST_F(NodeTree, DestroyedNodeLeavesNoActionsOrSchedules) {
    {
        // Held only by this block. Neither the endless action nor the schedule keeps the node
        // alive, and its destruction has to remove both records.
        auto n = Node::create();
        n->runAction(act::repeatForever(act::delay(1)));
        n->schedule([](float) {}, 1, "k");
    }
    EXPECT_EQ(Director::get().actions().total(), 0u);
    frames(2);  // would touch a freed node if the records were left behind
}

}  // namespace
