/*
 * Builds small node trees by hand and checks two helpers against them: path lookup, which returns
 * the front-most shown node matching a slash-separated path, and the scene dump, which turns a
 * tree into JSON. Most tests start from a fresh Tree and change one property, such as visibility,
 * z or scale, before asking again. No test launches a game session.
 */
#include "driver/node_path.h"

#include <gtest/gtest.h>

#include "driver/scene_dump.h"
#include "engine/node.h"

namespace {

eng::RefPtr<eng::Node> named(const char* name, eng::Vec2 pos = {}, eng::Size size = {10, 10}) {
    auto n = eng::Node::create();
    n->setName(name);
    n->setPosition(pos);
    n->setContentSize(size);
    return n;
}

// root
//   dialog (z 4)        -> Panel_1 -> btn_ok   (front-most)
//   screen (z 1)        -> Panel_1 -> btn_ok
//   scroll (z 0)        -> "" (content) -> btn_start
struct Tree {
    eng::RefPtr<eng::Node> root = named("");
    // Non-owning pointers: the nodes live only as long as root holds them through its children, so
    // use them while the Tree exists.
    eng::Node *dialogOk, *screenOk, *start;
    eng::Node *dialog, *screen;
    Tree() {
        auto d = named("dialog", {100, 100});
        auto dp = named("Panel_1");
        auto dok = named("btn_ok", {20, 30}, {40, 20});
        dp->addChild(dok);
        d->addChild(dp);
        auto s = named("screen");
        auto sp = named("Panel_1");
        auto sok = named("btn_ok", {500, 500});
        sp->addChild(sok);
        s->addChild(sp);
        auto scroll = named("ScrollView");
        auto content = named("");
        auto st = named("btn_start", {300, 700});
        content->addChild(st);
        scroll->addChild(content);
        root->addChild(scroll, 0);
        root->addChild(s, 1);
        root->addChild(d, 4);
        dialogOk = dok.get();
        screenOk = sok.get();
        start = st.get();
        dialog = d.get();
        screen = s.get();
    }
};

TEST(NodePath, FrontMostShownMatchWins) {
    Tree t;
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "btn_ok"), t.dialogOk);
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "Panel_1/btn_ok"), t.dialogOk);
    // Naming the outer screen leaves one match, so the button behind the dialog is found although
    // the dialog is in front.
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "screen/Panel_1/btn_ok"), t.screenOk);

    t.dialog->setVisible(false);  // an ancestor's flag hides the whole dialog
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "Panel_1/btn_ok"), t.screenOk);
    t.screen->setVisible(false);
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "btn_ok"), nullptr);
}

// The dialog is added last, so a lookup that went by insertion order would still return its button
// here.
TEST(NodePath, DrawOrderFollowsZNotInsertion) {
    Tree t;
    t.dialog->setZOrder(-1);  // now drawn before (behind) everything
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "btn_ok"), t.screenOk);
}

TEST(NodePath, LooksThroughUnnamedContainersAndRejectsBadPaths) {
    Tree t;
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "ScrollView/btn_start"), t.start);
    EXPECT_EQ(driver::findShownByPath(t.root.get(), "btn_start"), t.start);
    // "dialog/btn_ok" fails because it skips Panel_1, which has a name; only unnamed containers
    // may be left out of a path.
    for (const char* bad : {"", "/", "Panel_1/", "nothing", "dialog/btn_ok", "btn_ok/Panel_1"})
        EXPECT_EQ(driver::findShownByPath(t.root.get(), bad), nullptr) << bad;
}

TEST(NodePath, CentreIsInWorldSpaceThroughEveryTransform) {
    Tree t;
    // btn_ok: box 40x20 at (20, 30) in Panel_1, whose dialog sits at (100, 100).
    auto c = driver::worldCentre(t.dialogOk);
    // Position plus half the size, plus the dialog's offset: x is 100 + 20 + 20, y is 100 + 30 +
    // 10.
    EXPECT_FLOAT_EQ(c.x, 140);
    EXPECT_FLOAT_EQ(c.y, 140);
    t.dialog->setScale(2);
    c = driver::worldCentre(t.dialogOk);
    // Scaling doubles the 40 units inside the dialog but not its own offset: 100 + 2 * 40.
    EXPECT_FLOAT_EQ(c.x, 180);
    EXPECT_FLOAT_EQ(c.y, 180);
}

TEST(SceneDump, EveryNodeWithItsOwnFields) {
    Tree t;
    t.dialogOk->setTag(12);
    t.dialogOk->setOpacity(128);
    t.dialogOk->setRotation(30);
    t.dialogOk->setScaleY(0.5f);
    auto j = driver::dumpNode(t.root.get());
    EXPECT_EQ(driver::countNodes(t.root.get()), 10u);
    ASSERT_EQ(j["children"].size(), 3u);
    EXPECT_EQ(j["children"][0]["name"], "ScrollView");  // z order
    const auto& ok = j["children"][2]["children"][0]["children"][0];
    EXPECT_EQ(ok["name"], "btn_ok");
    EXPECT_EQ(ok["tag"], 12);
    EXPECT_EQ(ok["kind"], "node");
    // Position is relative to the parent; in world space this x would be 120.
    EXPECT_EQ(ok["x"], 20);
    EXPECT_EQ(ok["w"], 40);
    EXPECT_EQ(ok["opacity"], 128);
    EXPECT_EQ(ok["rotation"], 30);
    EXPECT_EQ(ok["scale"], 1);
    EXPECT_EQ(ok["scaleY"], 0.5);
    EXPECT_EQ(ok["visible"], true);
    EXPECT_TRUE(j["children"][1]["tag"].is_null()) << "no tag is null";
    EXPECT_EQ(j["children"][2]["z"], 4);
}

// Widening 153.6f to double would print extra digits, so the text is compared rather than the
// number.
TEST(SceneDump, FloatsReadAsSet) {
    auto n = named("n", {153.6f, -67.5f});
    auto j = driver::dumpNode(n.get());
    EXPECT_EQ(j["x"].dump(), "153.6");
    EXPECT_EQ(j["y"].dump(), "-67.5");
}

}  // namespace
