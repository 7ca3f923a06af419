/*
 * Fills a dialog from a fixed table of offers and sells the offer for gold. setShopID stores the
 * offer's id, loads the layout and wires its two buttons. A release on the buy button looks the
 * offer up again by that id, moves gold to lives in the store, updates the start screen if there
 * is one, reports the purchase and removes the dialog. A touch phase other than Ended changes
 * nothing.
 */
#include "items/shop_item.h"

#include <string>

#include "app/start.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "items/item_rules.h"
#include "persist/stored_keys.h"
#include "platform/analytics.h"
#include "play/kit.h"

namespace {

constexpr const char* kLayout = "shop_item.csb";
constexpr const char* kLayoutName = "shop_itemLayer";

struct Offer {
    int id;
    const char* image;  // sprite frame
    int quantity;
    int price;
    const char* description;
    // What the purchase reports to analytics (its own figures for the offer).
    const char* analyticsItem;
    int analyticsAmount;
    double analyticsPrice;
};

constexpr Offer kOffers[] = {
    {shop_item::kLivesOffer, "UI/xin.png", 5, 25, "每次挑战消耗1点，30分钟可以恢复1点", "life", 5, 20},
};

// The pointer leads into the constant table, so it stays valid and needs no release. An id with no
// row gives null, which both callers check.
const Offer* findOffer(int id) {
    for (const Offer& o : kOffers)
        if (o.id == id) return &o;
    return nullptr;
}

}  // namespace

eng::RefPtr<shop_item> shop_item::create() {
    eng::RefPtr<shop_item> s(new shop_item());
    s->init();
    return s;
}

shop_item::~shop_item() = default;

bool shop_item::init() { return true; }

// The buttons are wired before the offer is looked up, so a dialog for an unknown id can still be
// closed.
void shop_item::setShopID(int offer) {
    offer_ = offer;
    auto root = kit::loadLayout(kLayout);
    root->setPosition(0, kit::fullScreenY());
    addChild(root, 4, kLayoutName);
    kit::playTimeline(root.get(), "show");
    kit::onTouch(kit::find(root.get(), "btn_exitshop_item"),
                 [this](eng::Node* s, eng::TouchPhase k) { exit_shop_item(s, k); });
    kit::onTouch(kit::find(root.get(), "btn_buy"), [this](eng::Node* s, eng::TouchPhase k) { buy_shop_item(s, k); });

    const Offer* o = findOffer(offer);
    if (!o) return;
    if (auto* item = dynamic_cast<eng::Sprite*>(kit::find(root.get(), "Panel_1/item"))) item->setFrame(o->image);
    kit::setText(kit::find(root.get(), "Panel_1/item_desc"), o->description);
    kit::setText(kit::find(root.get(), "Panel_1/num_shop_item"), std::to_string(o->quantity));
    kit::setText(kit::find(root.get(), "btn_buy/num_cost_gold"), std::to_string(o->price));
}

// With 30 gold and 3 lives, the offer at 25 leaves 5 gold and 8 lives. Exactly 25 gold is enough,
// because only a smaller amount is refused.
void shop_item::buy_shop_item(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    const Offer* o = findOffer(offer_);
    if (!o) return;
    const int gold = kit::readInt(keys::kGold, 0);
    if (gold < o->price) return;  // the dialog stays
    kit::writeInt(keys::kGold, gold - o->price);
    kit::flush();

    // A damaged count near the top of the range must not overflow.
    const int lives = items::addClamped(kit::readInt(keys::kLives, 0), o->quantity);
    kit::writeInt(keys::kLives, lives);
    kit::flush();

    if (start* root = start::getInstance()) {
        if (eng::Node* head = root->getChildByName("headLayer")) {
            kit::setText(head->getChildByName("text_life_now"), std::to_string(lives));
            if (eng::Node* timer = head->getChildByName("timeLayer")) timer->removeFromParent();
        }
    }
    analytics::client().purchase(o->analyticsItem, o->analyticsAmount, o->analyticsPrice);

    eng::RefPtr<shop_item> keep(this);  // its own button's callback is still running
    removeFromParent();
}

void shop_item::exit_shop_item(eng::Node*, eng::TouchPhase kind) {
    if (kind != eng::TouchPhase::Ended) return;
    // Leaving the parent may release the last reference to the dialog, so this one holds it until
    // the function returns.
    eng::RefPtr<shop_item> keep(this);
    removeAllChildren();
    removeFromParent();
}
