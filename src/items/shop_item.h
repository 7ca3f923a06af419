#pragma once
// A dialog that sells one offer for gold. The game sells one: five
// challenge lives for 25 gold, opened from the challenge select.
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

class shop_item : public eng::Layer {
public:
    static constexpr int kLivesOffer = 4;

    // The empty dialog; setShopID fills it.
    static eng::RefPtr<shop_item> create();
    ~shop_item() override;

    bool init();
    // Loads the dialog and shows the offer. An unknown offer shows the layout
    // as it is and sells nothing.
    void setShopID(int offer);
    void buy_shop_item(eng::Node* sender, eng::TouchPhase kind);
    void exit_shop_item(eng::Node* sender, eng::TouchPhase kind);

protected:
    shop_item() = default;

private:
    int offer_ = 0;  // its quantity and price come with it
};
