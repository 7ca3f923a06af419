#pragma once
// The dialog shown while an item is armed: the item's picture, a back button
// and, for the brush, the four colours a picked block can take. It lives on
// the game screen as "useLayer" and reaches the game through its parent.
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

class Game;

class use_item : public eng::Layer {
public:
    static eng::RefPtr<use_item> create();
    ~use_item() override;
    bool init();

    // Builds the dialog of item 1..3.
    void setItemID(int item, bool charged);
    // The brush's block (colour, tag) is picked: offer the other four colours.
    void setColorID(int colour, bool charged, int tag);

    void exit_use_item(eng::Node* sender, eng::TouchPhase kind);
    // The colour buttons, by colour number.
    void cube0(eng::Node* sender, eng::TouchPhase kind);
    void cube1(eng::Node* sender, eng::TouchPhase kind);
    void cube2(eng::Node* sender, eng::TouchPhase kind);
    void cube3(eng::Node* sender, eng::TouchPhase kind);
    void cube4(eng::Node* sender, eng::TouchPhase kind);

protected:
    use_item() = default;

private:
    Game* game() const;
    void chooseColour(int colour, eng::TouchPhase kind);

    int item_ = 0;
    int tag_ = 0;  // the brush's block; 0 until one is picked
    bool charged_ = false;
};
