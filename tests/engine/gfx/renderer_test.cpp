#include "engine/software_renderer.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/node.h"
#include "engine/quads.h"
#include "engine/sprite.h"
#include "gfx_test_support.h"

using namespace eng;
using gfxtest::GfxTest;

namespace {

// A node that fills its content box with its colour.
class FillNode : public Node {
public:
    static RefPtr<FillNode> create(Size s, Color3 c) {
        RefPtr<FillNode> n(new FillNode());
        n->setContentSize(s);
        n->setColor(c);
        return n;
    }
    void collectQuads(RenderList& out, const Affine& world, uint8_t opacity) const override {
        addColorQuad(out, world, Rect{{0, 0}, contentSize()}, quadColor(color(), opacity));
    }
};

}  // namespace

class RendererTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_EQ(SpriteFrameCache::get().addAtlas("atlas.plist"), "");
    }
};

TEST_F(RendererTest, CollectsInDrawOrderSkippingHiddenSubtrees) {
    auto root = Node::create();
    auto a = FillNode::create({1, 1}, {1, 0, 0});
    auto b = FillNode::create({1, 1}, {2, 0, 0});
    auto c = FillNode::create({1, 1}, {3, 0, 0});
    auto hidden = FillNode::create({1, 1}, {4, 0, 0});
    auto underHidden = FillNode::create({1, 1}, {5, 0, 0});
    auto below = FillNode::create({1, 1}, {6, 0, 0});
    root->addChild(a, 2);
    root->addChild(b, 0);
    root->addChild(hidden, 1);
    hidden->addChild(underHidden);
    hidden->setVisible(false);
    b->addChild(below, -1);
    b->addChild(c, 0);
    RenderList list;
    collectScene(root.get(), list);
    std::vector<int> order;
    for (const auto& q : list.quads) order.push_back(q.color.r);
    // b's negative-z child first, then b, b's other child, then a.
    EXPECT_EQ(order, (std::vector<int>{6, 2, 3, 1}));
}

TEST_F(RendererTest, WorldTransformAndCascadedOpacity) {
    auto root = Node::create();
    auto parent = FillNode::create({10, 10}, {255, 255, 255});
    parent->setPosition(100, 50);
    parent->setScale(2);
    parent->setOpacity(128);
    auto child = FillNode::create({1, 1}, {255, 255, 255});
    child->setPosition(3, 4);
    child->setOpacity(128);
    root->addChild(parent);
    parent->addChild(child);
    RenderList list;
    collectScene(root.get(), list);
    ASSERT_EQ(list.quads.size(), 2u);
    EXPECT_EQ(list.quads[1].corner[0], Vec2(106, 58));
    EXPECT_EQ(list.quads[1].corner[2], Vec2(108, 60));
    EXPECT_EQ(list.quads[0].color.a, 128);
    EXPECT_EQ(list.quads[1].color.a, 64);
}

TEST_F(RendererTest, OrbitAnglesForeshortenAboutTheCentre) {
    auto root = Node::create();
    auto card = FillNode::create({10, 20}, {255, 255, 255});
    card->setPosition(100, 0);
    root->addChild(card);
    struct Case { float z, x; float left, right, bottom, top; };
    const Case cases[] = {
        {0, 0, 100, 110, 0, 20},
        {60, 0, 102.5f, 107.5f, 0, 20},   // half width
        {120, 0, 102.5f, 107.5f, 0, 20},  // turning on: half width again, not mirrored
        {180, 0, 100, 110, 0, 20},        // turned over: the face, the right way round
        {0, 60, 100, 110, 5, 15},         // half height
    };
    for (const auto& c : cases) {
        card->setOrbitAngles(c.z, c.x);
        RenderList list;
        collectScene(root.get(), list);
        ASSERT_EQ(list.quads.size(), 1u);
        EXPECT_NEAR(list.quads[0].corner[0].x, c.left, 1e-3) << c.z << "/" << c.x;
        EXPECT_NEAR(list.quads[0].corner[1].x, c.right, 1e-3) << c.z << "/" << c.x;
        EXPECT_NEAR(list.quads[0].corner[0].y, c.bottom, 1e-3) << c.z << "/" << c.x;
        EXPECT_NEAR(list.quads[0].corner[2].y, c.top, 1e-3) << c.z << "/" << c.x;
    }
}

TEST_F(RendererTest, CollectingASubtreeKeepsItsParentsTransformAndOpacity) {
    auto root = Node::create();
    auto parent = Node::create();
    parent->setPosition(50, 60);
    parent->setOpacity(51);
    auto leaf = FillNode::create({2, 2}, {255, 255, 255});
    root->addChild(parent);
    parent->addChild(leaf);
    RenderList list;
    collectScene(leaf.get(), list);
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_EQ(list.quads[0].corner[0], Vec2(50, 60));
    EXPECT_EQ(list.quads[0].color.a, 51);
    collectScene(nullptr, list);  // nothing, no crash
    EXPECT_EQ(list.quads.size(), 1u);
}

TEST_F(RendererTest, RasterizesColourTintOpacityOrderAndAdditive) {
    auto root = Node::create();
    auto bg = FillNode::create({40, 20}, {0, 0, 100});  // whole image, dark blue
    root->addChild(bg, -5);

    auto red = Sprite::createWithFrameName("sq/red.png");  // 4x4 frame drawn 2x: 8x8
    red->setScale(2);
    red->setPosition(6, 10);  // centre anchor: covers x 2..10, y 6..14
    root->addChild(red, 1);

    auto tinted = Sprite::createWithFile("white.png");
    tinted->setScale(4);                   // 8x8
    tinted->setPosition(16, 10);           // x 12..20
    tinted->setColor({255, 200, 0});
    root->addChild(tinted);

    auto faded = FillNode::create({8, 8}, {255, 255, 255});
    faded->setPosition(22, 6);  // x 22..30
    faded->setOpacity(128);
    root->addChild(faded);

    auto add = FillNode::create({8, 8}, {0, 100, 0});
    add->setPosition(32, 6);  // x 32..40, over the blue background
    root->addChild(add, 5);   // drawn last

    // Green drawn under red with negative z: red must win where they overlap.
    auto green = Sprite::createWithFrameName("sq/green.png");
    green->setScale(2);
    green->setPosition(8, 10);
    root->addChild(green, -1);

    RasterOptions opt;
    opt.scale = 2;  // 80x40 pixels
    opt.sampling = Sampling::Nearest;
    // Make the additive quad additive: FillNode has no blend setting, so patch the list.
    RenderList list;
    collectScene(root.get(), list);
    list.quads.back().blend = BlendMode::Additive;
    ASSERT_EQ(list.quads.size(), 6u);
    Image drawn(80, 40, {0, 0, 0, 255});
    rasterize(list, drawn, opt);
    // Check the pixels as they come back from the saved PNG.
    useScratchRoot();
    ASSERT_EQ(savePng(drawn, scratch_ + "/scene.png"), "");
    auto png = TextureCache::get().load("scene.png");
    ASSERT_TRUE(png.ok()) << png.error;
    ASSERT_EQ(png.value->width(), 80);
    ASSERT_EQ(png.value->height(), 40);
    Image img;
    img.width = 80;
    img.height = 40;
    img.rgba = png.value->pixels();

    auto px = [&](float x, float y) { return img.at(int(x * 2), int(40 - y * 2)); };  // design -> pixel
    EXPECT_EQ(px(1, 1), (Color4{0, 0, 100, 255}));        // background
    EXPECT_EQ(px(5, 10), (Color4{255, 0, 0, 255}));       // red over green
    EXPECT_EQ(px(11, 10), (Color4{0, 255, 0, 255}));      // green sticks out on the right
    EXPECT_EQ(px(16, 10), (Color4{255, 200, 0, 255}));    // white texture tinted
    Color4 half = px(26, 10);                             // white at half opacity over blue
    EXPECT_NEAR(half.r, 128, 1);
    EXPECT_NEAR(half.b, 128 + 50, 2);
    EXPECT_EQ(px(36, 10), (Color4{0, 100, 100, 255}));    // green added to blue
    EXPECT_EQ(px(36, 18), (Color4{0, 0, 100, 255}));      // above the additive quad
}

TEST_F(RendererTest, TranslucentQuadsBlendTheirDiagonalOnce) {
    RenderList list;
    addColorQuad(list, Affine{}, Rect{{0, 0}, {16, 16}}, {255, 255, 255, 128});
    Image img(16, 16, {0, 0, 0, 255});
    rasterize(list, img);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(img.at(x, y).r, 128) << x << "," << y;
}

TEST_F(RendererTest, DegenerateAndFarAwayQuadsAreHarmless) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    RenderList list;
    auto tex = makeRef<Texture>("t", 2, 2, std::vector<uint8_t>(16, 255));
    addTextureQuad(list, Affine{}, Rect{{0, 0}, {8, 8}}, tex.get(), -1e20f, -1e20f, 1e20f, 1e20f, {0, 255, 0, 255});
    addColorQuad(list, Affine{}, Rect{{1e30f, 1e30f}, {1e30f, 1e30f}}, {255, 0, 0, 255});   // far off screen
    addColorQuad(list, Affine{}, Rect{{-1e9f, 5}, {2e9f, 0}}, {255, 0, 0, 255});            // zero height
    addColorQuad(list, Affine{}, Rect{{nan, 0}, {4, 4}}, {255, 0, 0, 255});
    addColorQuad(list, Affine{}, Rect{{0, 0}, {inf, 4}}, {255, 0, 0, 255});
    addTextureQuad(list, Affine{}, Rect{{0, 0}, {4, 4}}, tex.get(), nan, 0, 1, 1, {255, 0, 0, 255});
    Image img(8, 8, {0, 0, 0, 255});
    rasterize(list, img);
    // Only the first quad draws: out-of-range coordinates clamp to the texture's edge.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(img.at(x, y), (Color4{0, 255, 0, 255})) << x << "," << y;

    RenderList huge;
    addColorQuad(huge, Affine{}, Rect{{-1e7f, -1e7f}, {2e7f, 2e7f}}, {0, 0, 255, 255});
    rasterize(huge, img);
    EXPECT_EQ(img.at(0, 0), (Color4{0, 0, 255, 255}));
    EXPECT_EQ(img.at(7, 7), (Color4{0, 0, 255, 255}));
}

TEST_F(RendererTest, RotatedQuadsAndBilinearSampling) {
    auto s = Sprite::createWithFrameName("sq/red.png");
    s->setScale(4);  // 16x16 design
    s->setPosition(20, 20);
    s->setRotation(45);
    auto root = Node::create();
    root->addChild(s);
    Image img = renderScene(root.get(), 40, 40);
    EXPECT_EQ(img.at(20, 20), (Color4{255, 0, 0, 255}));
    EXPECT_EQ(img.at(20, 9), (Color4{255, 0, 0, 255}));   // the diamond's upper point reaches up
    EXPECT_EQ(img.at(9, 9), (Color4{0, 0, 0, 255}));      // a corner of the square's box stays empty
}

// Texture positions past the texture's edges repeat the edge texels, and
// inside, neighbouring texels blend: checked along the gradient of a
// texture whose rows are all alike, drawn twice as wide as its coordinates'
// range so both edges clamp, with rows of constant and of changing height.
TEST_F(RendererTest, BilinearSamplingClampsAtTheEdgesAndBlendsBetweenTexels) {
    constexpr int kSide = 24;
    const uint8_t ramp[4] = {40, 100, 160, 220};
    std::vector<uint8_t> px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) px.insert(px.end(), {ramp[x], 0, 0, 255});
    auto gradient = makeRef<Texture>("ramp", 4, 4, px);
    auto single = makeRef<Texture>("one", 1, 1, std::vector<uint8_t>{10, 20, 30, 255});
    struct Case {
        const char* name;
        Affine world;
        bool alongRows;  // the gradient runs left to right along rows, else bottom to top along columns
    } cases[] = {
        {"unrotated", Affine{}, true},
        {"quarter turn", Affine{0, 1, -1, 0, float(kSide), 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderList list;
        addTextureQuad(list, c.world, Rect{{0, 0}, {kSide, kSide}}, gradient.get(), -0.5f, 0, 1.5f, 1,
                       {255, 255, 255, 255});
        Image img(kSide, kSide, {0, 0, 0, 255});
        rasterize(list, img);
        for (int line = 0; line < kSide; ++line) {
            int last = 0;
            for (int i = 0; i < kSide; ++i) {
                const Color4 p = c.alongRows ? img.at(i, line) : img.at(line, kSide - 1 - i);
                // Texel units, 0 at the first texel's centre.
                const float pos = (-0.5f + 2.f * (float(i) + 0.5f) / kSide) * 4 - 0.5f;
                if (pos < 0) ASSERT_EQ(p.r, ramp[0]) << line << "," << i;
                else if (pos > 3) ASSERT_EQ(p.r, ramp[3]) << line << "," << i;
                else {
                    const int k = std::min(int(pos), 2);
                    const float expect = ramp[k] + (ramp[k + 1] - ramp[k]) * (pos - float(k));
                    ASSERT_NEAR(p.r, expect, 1.5) << line << "," << i;
                }
                ASSERT_GE(p.r, last) << line << "," << i;
                ASSERT_EQ(p.a, 255);
                last = p.r;
            }
        }
        RenderList one;
        addTextureQuad(one, c.world, Rect{{0, 0}, {kSide, kSide}}, single.get(), -0.5f, -0.5f, 1.5f, 1.5f,
                       {255, 255, 255, 255});
        rasterize(one, img);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) ASSERT_EQ(img.at(x, y), (Color4{10, 20, 30, 255})) << x << "," << y;
    }
}

TEST_F(RendererTest, SavesAPngThatDecodesBack) {
    useScratchRoot();
    Image img(5, 3, {10, 20, 30, 255});
    std::string path = scratch_ + "/shot.png";
    ASSERT_EQ(savePng(img, path), "");
    auto back = TextureCache::get().load("shot.png");
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.value->width(), 5);
    EXPECT_EQ(back.value->pixels()[2], 30);
    EXPECT_NE(savePng(img, scratch_ + "/no/such/dir/shot.png"), "");
    EXPECT_NE(savePng(Image{}, path), "");
}
