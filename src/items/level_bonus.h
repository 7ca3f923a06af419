#pragma once
// The card bonus after a passed level: nine cards face down; the one picked
// wins 1 to 4 gold at once, then the other eight turn over to show what they
// held. Closing it starts the next level.
#include "engine/geometry.h"
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

class levelBonus : public eng::Layer {
public:
    static eng::RefPtr<levelBonus> create();
    ~levelBonus() override;
    bool init();

    void btn_card1(eng::Node* sender, eng::TouchPhase kind);
    void btn_card2(eng::Node* sender, eng::TouchPhase kind);
    void btn_card3(eng::Node* sender, eng::TouchPhase kind);
    void btn_card4(eng::Node* sender, eng::TouchPhase kind);
    void btn_card5(eng::Node* sender, eng::TouchPhase kind);
    void btn_card6(eng::Node* sender, eng::TouchPhase kind);
    void btn_card7(eng::Node* sender, eng::TouchPhase kind);
    void btn_card8(eng::Node* sender, eng::TouchPhase kind);
    void btn_card9(eng::Node* sender, eng::TouchPhase kind);
    // The pick of card n (1..9).
    void openCard(int n);
    // Turns card `position` over showing `amount`; order 1 is the won card.
    void show(int position, int amount, int order);
    void addLight(int order, eng::Vec2 point);
    void lastshow();
    void exit_levelBonus(eng::Node* sender, eng::TouchPhase kind);

    // 0 until a card is picked.
    int prize() const { return prize_; }

protected:
    levelBonus() = default;

private:
    eng::Node* cards() const;
    void pickOnRelease(int n, eng::TouchPhase kind);

    int prize_ = 0;  // every prize is at least 1 gold: 0 means no pick yet
};
