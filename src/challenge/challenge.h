#pragma once
// The challenge select: the map of the sixteen levels in the backdrop's
// scroll area, the challenge head bar with the lives, the lives timer, and
// the level window that shows a level's goal and starts it.
#include "engine/input.h"
#include "engine/node.h"
#include "engine/ref.h"

class challenge : public eng::Layer {
public:
    static constexpr int kLevelWindowTag = 210;
    static constexpr const char* kHeadBarName = "headLayer";
    static constexpr const char* kLivesTimerName = "timeLayer";

    static eng::RefPtr<challenge> create();
    static eng::RefPtr<challenge> createLayer() { return create(); }
    ~challenge() override;

    // Builds the map and the head bar (on `start`), credits the lives time
    // has brought back and starts the lives timer when fewer than five.
    bool init();

    // Opens the level window of level n (its button is the only way there).
    void levelWindow(int n);
    void level_window_1(eng::Node*, eng::TouchPhase k) { levelButton(1, k); }
    void level_window_2(eng::Node*, eng::TouchPhase k) { levelButton(2, k); }
    void level_window_3(eng::Node*, eng::TouchPhase k) { levelButton(3, k); }
    void level_window_4(eng::Node*, eng::TouchPhase k) { levelButton(4, k); }
    void level_window_5(eng::Node*, eng::TouchPhase k) { levelButton(5, k); }
    void level_window_6(eng::Node*, eng::TouchPhase k) { levelButton(6, k); }
    void level_window_7(eng::Node*, eng::TouchPhase k) { levelButton(7, k); }
    void level_window_8(eng::Node*, eng::TouchPhase k) { levelButton(8, k); }
    void level_window_9(eng::Node*, eng::TouchPhase k) { levelButton(9, k); }
    void level_window_10(eng::Node*, eng::TouchPhase k) { levelButton(10, k); }
    void level_window_11(eng::Node*, eng::TouchPhase k) { levelButton(11, k); }
    void level_window_12(eng::Node*, eng::TouchPhase k) { levelButton(12, k); }
    void level_window_13(eng::Node*, eng::TouchPhase k) { levelButton(13, k); }
    void level_window_14(eng::Node*, eng::TouchPhase k) { levelButton(14, k); }
    void level_window_15(eng::Node*, eng::TouchPhase k) { levelButton(15, k); }
    void level_window_16(eng::Node*, eng::TouchPhase k) { levelButton(16, k); }

    // The level window's buttons (touch ended).
    void start_challenge(eng::Node* sender, eng::TouchPhase kind);
    void exit_levelstart(eng::Node* sender, eng::TouchPhase kind);
    // Back to the start menu, on the touch's first event: the select goes at once.
    void back(eng::Node* sender, eng::TouchPhase kind);
    // The life purchase dialog (touch ended).
    void addlife(eng::Node* sender, eng::TouchPhase kind);
    // Shows n lives in the head bar; the lives timer calls it as it credits.
    static void updateLife(int n);

protected:
    challenge() = default;

private:
    void levelButton(int n, eng::TouchPhase kind);
    void regenerateLives(eng::Node* head);
    void showLevels(eng::Node* map);
    void openShop();

    int selected_ = 0;
};
