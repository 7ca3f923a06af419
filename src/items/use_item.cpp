/*
 * Builds the dialog of an armed item and passes the player's choices to the game. setItemID must
 * run first: it loads the layout and records the item that setColorID checks. For the brush,
 * setColorID then stores the picked block's tag and wires four colour buttons, whose releases go
 * through chooseColour and the cube methods to Game::useItem2. The back button disarms the item
 * and closes the dialog.
 */
#include "items/use_item.h"

#include <string>

#include "engine/action.h"
#include "engine/button.h"
#include "engine/director.h"
#include "items/item_rules.h"
#include "play/Game.h"
#include "play/kit.h"

namespace act = eng::act;

namespace {

constexpr float kDialogY = 1450;
// Indexed by colour number, so the order must match cube0 to cube4: a button showing entry 3
// recolours the block to colour 3.
constexpr const char* kColourButtonImages[] = {"cube/cube_pink_1.png", "cube/cube_blue_1.png",
                                               "cube/cube_orange_1.png", "cube/cube_green_1.png",
                                               "cube/cube_white_1.png"};

}  // namespace

eng::RefPtr<use_item> use_item::create() {
    eng::RefPtr<use_item> d(new use_item());
    if (!d->init()) return nullptr;
    return d;
}

use_item::~use_item() = default;

bool use_item::init() { return true; }

// Null while the dialog has no parent or its parent is not a Game, so callers test the result.
Game* use_item::game() const { return dynamic_cast<Game*>(parent()); }

void use_item::setItemID(int item, bool charged) {
    item_ = item;
    charged_ = charged;
    auto root = kit::loadLayout("use_item" + std::to_string(item) + ".csb");
    root->setPosition(0, kDialogY);
    addChild(root, 0, "use_itemLayer");

    if (auto* back = kit::find(root.get(), "Panel_1/btn_back")) {
        // The back button sits at the top right of the visible screen,
        // whatever its height; the root itself is placed at kDialogY.
        const float V = eng::Director::get().visibleSize().height;
        // The point is worked out in the layer's coordinates, then made relative to the root. With
        // a visible height of 2560 and a button 100 high, y is 2560 - 100 - 20 = 2440, and 2440 -
        // 1450 = 990 under the root.
        const eng::Vec2 at{1290, V - back->contentSize().height - 20};
        back->setPosition(at - root->position());
        kit::onTouch(back, [this](eng::Node* s, eng::TouchPhase k) { exit_use_item(s, k); });
    }
    kit::playTimeline(root.get(), "show");
    if (auto* light = root->getChildByName("bg_item_light"))
        light->runAction(act::repeatForever(act::rotateBy(6.0, 360)));
}

void use_item::setColorID(int colour, bool charged, int tag) {
    if (item_ != items::kBrush) return;
    charged_ = charged;
    tag_ = tag;
    auto* root = getChildByName("use_itemLayer");
    const auto offer = items::otherColours(colour);
    for (int i = 0; i < 4; ++i) {
        auto* button = dynamic_cast<eng::Button*>(kit::find(root, "Panel_1/cube" + std::to_string(i + 1)));
        if (!button) continue;
        // Captured by value, because the touch arrives after this loop and its array are gone.
        const int c = offer[i];
        button->loadTextureNormal(kColourButtonImages[c], eng::ImageSource::File);
        kit::onTouch(button, [this, c](eng::Node*, eng::TouchPhase k) { chooseColour(c, k); });
    }
    kit::playTimeline(root, "cube_show");
}

// Receives every touch phase and passes it on; recolour acts on Ended alone. A number outside 0 to
// 4 does nothing.
void use_item::chooseColour(int colour, eng::TouchPhase kind) {
    eng::RefPtr<use_item> keep(this);  // the recolouring removes this dialog
    switch (colour) {
        case 0: cube0(nullptr, kind); break;
        case 1: cube1(nullptr, kind); break;
        case 2: cube2(nullptr, kind); break;
        case 3: cube3(nullptr, kind); break;
        case 4: cube4(nullptr, kind); break;
        default: break;
    }
}

namespace {

// Until a block is picked the colour buttons have nothing to recolour.
void recolour(Game* g, bool charged, int colour, int tag, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended || !g || tag == 0) return;
    g->useItem2(charged, colour, tag);
}

}  // namespace

void use_item::cube0(eng::Node*, eng::TouchPhase kind) { recolour(game(), charged_, 0, tag_, kind); }
void use_item::cube1(eng::Node*, eng::TouchPhase kind) { recolour(game(), charged_, 1, tag_, kind); }
void use_item::cube2(eng::Node*, eng::TouchPhase kind) { recolour(game(), charged_, 2, tag_, kind); }
void use_item::cube3(eng::Node*, eng::TouchPhase kind) { recolour(game(), charged_, 3, tag_, kind); }
void use_item::cube4(eng::Node*, eng::TouchPhase kind) { recolour(game(), charged_, 4, tag_, kind); }

void use_item::exit_use_item(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    // disarmItem removes this dialog too; the game then no longer holds it.
    eng::RefPtr<use_item> keep(this);
    // The game is found through the parent, so this must come before removeFromParent; afterwards
    // game() would give null and the item would not be disarmed.
    if (Game* g = game()) g->disarmItem(item_);
    removeAllChildren();
    removeFromParent();
}
