/*
 * Loads layout files through loadLayout and checks the node tree that comes back, its independence
 * from other loads, and what happens when images or the layout itself are missing or broken. A
 * result holds either the tree in value or a message in error. Lookups return raw pointers into
 * the tree, so they are good only while the result keeps it alive. The expected numbers mirror the
 * layout files, so the two must change together. Problems also land in a shared report list, which
 * some tests need to be empty at the start.
 */
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/button.h"
#include "engine/label.h"
#include "engine/panel.h"
#include "engine/scroll_view.h"
#include "engine/sprite.h"
#include "engine/text_widget.h"
#include "ui_test_env.h"

namespace {

using namespace eng;
using uitest::UiTest;

class LayoutLoad : public UiTest {};

TEST_F(LayoutLoad, BuildsTheTreeWithKindsAndProperties) {
    auto r = loadLayout("layouts/full.csb");
    ASSERT_TRUE(r.ok()) << r.error;
    LayoutRoot* root = r.value.get();
    EXPECT_STREQ(root->kind(), "node");
    EXPECT_EQ(root->name(), "root");
    EXPECT_EQ(root->contentSize(), Size(1536, 2800));
    EXPECT_EQ(root->anchorPoint(), Vec2(0, 0));
    EXPECT_EQ(root->layoutName(), "layouts/full.csb");

    auto* panel = root->getChildByName<Panel>("Panel_1");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->kind(), "panel");
    EXPECT_EQ(panel->zOrder(), 2);
    EXPECT_TRUE(panel->isTouchEnabled());
    EXPECT_EQ(panel->contentSize(), Size(1536, 2800));
    EXPECT_EQ(panel->anchorPoint(), Vec2(0, 0));
    // The colour is optional, so its presence is asserted before the dereference below.
    ASSERT_TRUE(panel->backgroundColor().has_value());
    EXPECT_EQ(*panel->backgroundColor(), (Color3{0, 0, 0}));
    EXPECT_EQ(panel->backgroundOpacity(), 160);

    auto* ok = findNodeByPath<Button>(root, "Panel_1/btn_ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_STREQ(ok->kind(), "button");
    EXPECT_EQ(ok->tag(), 12);
    EXPECT_EQ(ok->position(), Vec2(768, 900));
    EXPECT_EQ(ok->anchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(ok->contentSize(), Size(32, 32)) << "a button takes its normal frame's size";
    EXPECT_TRUE(ok->isTouchEnabled());
    // This button draws an atlas frame, while btn_wide below draws a standalone image file. The
    // describe test relies on the same difference.
    EXPECT_EQ(ok->normalSource(), ImageSource::Frame);

    auto* wide = findNodeByPath<Button>(root, "Panel_1/btn_wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->contentSize(), Size(360, 150)) << "explicit w/h win over the image size";
    EXPECT_FALSE(wide->isTouchEnabled());
    EXPECT_EQ(wide->normalSource(), ImageSource::File);

    auto* gold = findNodeByPath<Label>(root, "Panel_1/num_gold");
    ASSERT_NE(gold, nullptr);
    EXPECT_STREQ(gold->kind(), "label");
    EXPECT_EQ(gold->text(), "101");
    EXPECT_EQ(gold->fontName(), "text/digits.fnt");

    auto* tip = findNodeByPath<TextWidget>(root, "Panel_1/txt_tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip->kind(), "text");
    EXPECT_EQ(tip->getText(), "你好");
    EXPECT_EQ(tip->fontSize(), 40);
    EXPECT_EQ(tip->contentSize(), Size(1000, 200));
    EXPECT_EQ(tip->horizontalAlign(), HAlign::Left);

    auto* icon = findNodeByPath<Sprite>(root, "Panel_1/icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_STREQ(icon->kind(), "sprite");
    EXPECT_EQ(icon->frameName(), "ui/blue.png");
    EXPECT_EQ(icon->contentSize(), Size(32, 16));
    // The values from here on differ between axes and channels, such as scale 2 by 0.5 and colour
    // 10, 20, 30, so a loader that swapped two of them would fail.
    EXPECT_EQ(icon->anchorPoint(), Vec2(0, 1));
    EXPECT_EQ(icon->zOrder(), -1);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(icon->opacity(), 128);
    EXPECT_EQ(icon->color(), (Color3{10, 20, 30}));
    EXPECT_FLOAT_EQ(icon->scaleX(), 2);
    EXPECT_FLOAT_EQ(icon->scaleY(), 0.5f);
    EXPECT_FLOAT_EQ(icon->rotation(), 45);
    // Negative z sorts first among the panel's children.
    EXPECT_EQ(panel->children().front().get(), icon);

    auto* photo = findNodeByPath<Sprite>(root, "Panel_1/photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->fileName(), "img/plain.png");
    EXPECT_FLOAT_EQ(photo->scaleX(), 3);
    EXPECT_FLOAT_EQ(photo->scaleY(), 3);

    // Looked up by tag, with the name checked afterwards, so both ways of identifying a node are
    // covered.
    Node* holder = root->getChildByTag(7);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name(), "morlo_holder");
    EXPECT_EQ(holder->contentSize(), Size(10, 11));
    EXPECT_EQ(holder->position(), Vec2(5, 6));

    auto* scroll = root->getChildByName<ScrollView>("ScrollView");
    ASSERT_NE(scroll, nullptr);
    EXPECT_STREQ(scroll->kind(), "scroll");
    EXPECT_FALSE(scroll->isScrollEnabled());
    // The content is 5600 high against 2800 for the view, so with y pointing up its origin has to
    // sit at -2800 for the tops to meet.
    EXPECT_EQ(scroll->innerContainerSize(), Size(1536, 5600));
    // The search starts at the scroll view but finds a node whose parent is the inner container,
    // so callers needn't know about that extra level.
    Node* morlo = scroll->getChildByName("morlo");
    ASSERT_NE(morlo, nullptr) << "layout children of a scroll live in its content";
    EXPECT_EQ(morlo->parent(), scroll->innerContainer());
    EXPECT_EQ(morlo->position(), Vec2(700, 3000));
    // The content starts top-aligned.
    EXPECT_FLOAT_EQ(scroll->innerContainer()->position().y, 2800 - 5600);

    // The streamed front() runs only when the check fails, which is when the list has an entry to
    // show.
    EXPECT_TRUE(eng::log::reported().empty()) << eng::log::reported().front();
}

TEST_F(LayoutLoad, EachLoadGivesAFreshTree) {
    auto a = loadLayout("layouts/full.csb");
    auto b = loadLayout("layouts/full.csb");
    ASSERT_TRUE(a.ok() && b.ok());
    ASSERT_NE(a.value.get(), b.value.get());
    Node* okA = findNodeByPath(a.value.get(), "Panel_1/btn_ok");
    Node* okB = findNodeByPath(b.value.get(), "Panel_1/btn_ok");
    ASSERT_NE(okA, okB);
    okA->setPosition(1, 1);
    // Parents own their children, and okA is a raw pointer, so it must not be used after this
    // line. okB stays good because b still holds its own tree.
    a.value->getChildByName("Panel_1")->removeAllChildren();
    EXPECT_EQ(okB->position(), Vec2(768, 900));
    // The six are btn_ok, btn_wide, num_gold, txt_tip, icon and photo.
    EXPECT_EQ(b.value->getChildByName("Panel_1")->children().size(), 6u);
    // A third load is untouched by changes to the first.
    auto c = loadLayout("layouts/full.csb");
    EXPECT_EQ(c.value->getChildByName("Panel_1")->children().size(), 6u);
}

TEST_F(LayoutLoad, LoadsItsAtlasesEvenAfterTheFrameCacheWasEmptied) {
    // The first load leaves behind whatever the loader keeps between calls, so the second one
    // shows that a repeated load still brings its atlases back.
    ASSERT_TRUE(loadLayout("layouts/full.csb").ok());
    SpriteFrameCache::get().removeAll();
    // Proves that the frames are really gone; otherwise the second load could pass on leftovers.
    ASSERT_EQ(SpriteFrameCache::get().find("ui/red.png"), nullptr);
    auto r = loadLayout("layouts/full.csb");
    ASSERT_TRUE(r.ok()) << r.error;
    auto* ok = findNodeByPath<Button>(r.value.get(), "Panel_1/btn_ok");
    ASSERT_NE(ok->currentFrame(), nullptr);
    EXPECT_EQ(ok->currentFrame()->name(), "ui/red.png");
    auto* icon = findNodeByPath<Sprite>(r.value.get(), "Panel_1/icon");
    EXPECT_TRUE(icon->hasImage());
    EXPECT_TRUE(eng::log::reported().empty());
}

TEST_F(LayoutLoad, MissingImagesAreReportedAndTheirNodesStillBuilt) {
    auto r = loadLayout("layouts/missing_assets.csb");
    // Missing images don't fail the load: the result is ok, the nodes exist without a picture, and
    // the names of the missing files show up only in the reports.
    ASSERT_TRUE(r.ok()) << r.error;
    auto* ghost = r.value->getChildByName<Sprite>("ghost");
    ASSERT_NE(ghost, nullptr);
    EXPECT_FALSE(ghost->hasImage());
    auto* btn = r.value->getChildByName<Button>("btn_ghost");
    ASSERT_NE(btn, nullptr);
    // A button without its image has a null current frame, so code that reads the frame has to
    // check for it.
    EXPECT_EQ(btn->currentFrame(), nullptr);
    EXPECT_TRUE(r.value->getChildByName<Sprite>("fine")->hasImage()) << "one bad atlas does not stop the others";
    EXPECT_TRUE(reportedContains("ui/ghost.png"));
    EXPECT_TRUE(reportedContains("img/ghost.png"));
    EXPECT_TRUE(reportedContains("ui/nope.plist"));
}

TEST_F(LayoutLoad, BrokenOrMissingFilesGiveAnErrorNamingTheFile) {
    auto truncated = loadLayout("layouts/truncated.csb");
    EXPECT_FALSE(truncated.ok());
    // A failed load hands back no partial tree.
    EXPECT_EQ(truncated.value.get(), nullptr);
    EXPECT_THAT(truncated.error, ::testing::HasSubstr("layouts/truncated.csb:"));
    EXPECT_THAT(truncated.error, ::testing::HasSubstr("syntax error"));
    // The parser's message is kept to one line, so that each report stays a single log entry.
    EXPECT_EQ(truncated.error.find('\n'), std::string::npos);
    EXPECT_TRUE(reportedContains("layouts/truncated.csb"));

    // Reported once, however often the screen is opened.
    size_t reports = eng::log::reported().size();
    // The second attempt must still return the error to its caller; only the report is not
    // repeated.
    EXPECT_FALSE(loadLayout("layouts/truncated.csb").ok());
    EXPECT_EQ(eng::log::reported().size(), reports);

    auto missing = loadLayout("layouts/absent.csb");
    EXPECT_FALSE(missing.ok());
    EXPECT_THAT(missing.error, ::testing::HasSubstr("layouts/absent.csb"));
    // Timelines are read from the same kind of file, so an absent one has to fail here as well.
    EXPECT_FALSE(loadTimelines("layouts/absent.csb").ok());
}

TEST_F(LayoutLoad, DescribeAddsTheWidgetFields) {
    auto r = loadLayout("layouts/full.csb");
    ASSERT_TRUE(r.ok());
    // One object for each widget, so that a field written by one can't satisfy a check meant for
    // another.
    nlohmann::json ok, wide, tip, scroll;
    findNodeByPath(r.value.get(), "Panel_1/btn_ok")->describe(ok);
    findNodeByPath(r.value.get(), "Panel_1/btn_wide")->describe(wide);
    findNodeByPath(r.value.get(), "Panel_1/txt_tip")->describe(tip);
    r.value->getChildByName("ScrollView")->describe(scroll);
    EXPECT_EQ(ok["frame"], "ui/red.png");
    // A button describes its image under one key: "frame" for an atlas frame, "file" for a
    // standalone image. Writing both would hide which source is in use.
    EXPECT_FALSE(ok.contains("file"));
    EXPECT_EQ(wide["file"], "img/plain.png");
    EXPECT_EQ(wide["touch"], false);
    EXPECT_EQ(tip["text"], "你好");
    // Matches isScrollEnabled() being false for this node in the first test; the key holds the
    // switch, not a scroll position.
    EXPECT_EQ(scroll["scroll"], false);
}

}  // namespace
