/*
 * Collects the quads that panels, buttons and text widgets give for drawing and checks their
 * order, corners, colours and texture coordinates, without drawing anything. Each pass walks a
 * node tree into a RenderList, where a parent comes before its children, so position in the list
 * is drawing order. The sizes come from a loaded layout or from boxes set in the test.
 */
#include <gtest/gtest.h>

#include "engine/button.h"
#include "engine/panel.h"
#include "engine/render_list.h"
#include "engine/text_widget.h"
#include "ui_test_env.h"

namespace {

using namespace eng;
using uitest::UiTest;

class WidgetRender : public UiTest {};

TEST_F(WidgetRender, PanelFillAndButtonImageBecomeQuadsInTreeOrder) {
    auto r = loadLayout("layouts/touch.csb");
    ASSERT_TRUE(r.ok()) << r.error;
    auto* panel = r.value->getChildByName<Panel>("Panel_1");
    // The fill has an opacity of its own, 160, apart from the node's. With 128 on the root the
    // result is 160 * 128 / 255, about 80.
    panel->setBackgroundColor({10, 20, 30}, 160);
    r.value->setOpacity(128);

    RenderList list;
    collectScene(r.value.get(), list);
    ASSERT_EQ(list.quads.size(), 2u);
    const Quad& fill = list.quads[0];
    EXPECT_EQ(fill.texture, nullptr);
    EXPECT_EQ(fill.color.r, 10);
    EXPECT_EQ(fill.color.b, 30);
    EXPECT_NEAR(fill.color.a, 160 * 128 / 255, 1) << "fill opacity times the cascaded opacity";
    EXPECT_EQ(fill.corner[2], Vec2(1536, 2800));

    const Quad& button = list.quads[1];
    ASSERT_NE(button.texture, nullptr);
    EXPECT_EQ(button.texture->name(), "ui/ui.png");
    // The 32 x 32 frame stretched over the 100 x 50 box centred at (100, 100).
    EXPECT_EQ(button.corner[0], Vec2(50, 75));
    EXPECT_EQ(button.corner[2], Vec2(150, 125));
    EXPECT_NEAR(button.uv[2].x, 0.5f, 1e-6);  // the left half of the 64-wide atlas
    EXPECT_NEAR(button.color.a, 128, 1);

    // An image wins over the fill and is stretched over the whole panel.
    ASSERT_TRUE(panel->setBackgroundImage("ui/blue.png", ImageSource::Frame));
    // The list is emptied before each new pass so that the count is for that pass alone.
    list.clear();
    collectScene(r.value.get(), list);
    ASSERT_EQ(list.quads.size(), 2u);
    ASSERT_NE(list.quads[0].texture, nullptr);
    EXPECT_EQ(list.quads[0].corner[2], Vec2(1536, 2800));
    // The blue frame starts halfway across the atlas, so its left edge is at u 0.5, where the red
    // one ended.
    EXPECT_NEAR(list.quads[0].uv[0].x, 0.5f, 1e-6);

    // Without fill or image a panel is only a box, and hidden nodes draw nothing.
    auto bare = Panel::create();
    bare->setContentSize({100, 100});
    // The bare panel has a real size, so an empty list cannot be put down to a box without area.
    // Hiding Panel_1 takes its button out of the list too.
    r.value->addChild(bare);
    findNodeByPath(r.value.get(), "Panel_1")->setVisible(false);
    list.clear();
    collectScene(r.value.get(), list);
    EXPECT_TRUE(list.quads.empty());
}

TEST_F(WidgetRender, TextWidgetDrawsItsGlyphsInItsBox) {
    auto text = TextWidget::create("", "default", 40);
    text->setBoxSize({400, 100});
    text->setPosition(500, 500);
    RenderList list;
    collectScene(text.get(), list);
    EXPECT_TRUE(list.quads.empty());
    text->setText("你好 ok");
    EXPECT_EQ(text->getText(), "你好 ok");
    EXPECT_EQ(text->contentSize(), Size(400, 100)) << "a box keeps its size whatever the text";
    collectScene(text.get(), list);
    // Four characters are visible. The space may or may not give a quad, so the count is only a
    // lower bound.
    ASSERT_GE(list.quads.size(), 4u);
    for (const Quad& q : list.quads) {
        ASSERT_NE(q.texture, nullptr);
        for (const Vec2& c : q.corner) {
            // The 400 x 100 box is centred on (500, 500), so it covers x 300 to 700 and y 450 to
            // 550. One point of slack allows for glyph edges.
            EXPECT_GE(c.x, 300 - 1);
            EXPECT_LE(c.x, 700 + 1);
            EXPECT_GE(c.y, 450 - 1);
            EXPECT_LE(c.y, 550 + 1);
        }
    }
    // Without a box the widget follows its text.
    auto free = TextWidget::create("ab", "default", 40);
    float narrow = free->contentSize().width;
    free->setText("abcdef");
    EXPECT_GT(free->contentSize().width, narrow);
}

}  // namespace
