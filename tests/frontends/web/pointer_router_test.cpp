// The page's touches, mouse, keys and visibility as the game's one finger,
// Back key and life events.
#include "pointer_router.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using eng::TouchPhase;
using web::Finger;
using web::MouseKind;
using web::PointerRouter;
using web::TouchKind;

// One routed touch as "phase@x,y", or "-" when nothing reaches the game.
std::string show(const std::optional<web::RoutedTouch>& t) {
    if (!t) return "-";
    const char* names[] = {"began", "moved", "ended", "cancelled"};
    return std::string(names[static_cast<int>(t->phase)]) + "@" + std::to_string(int(t->page.x)) + "," +
           std::to_string(int(t->page.y));
}

Finger f(long id, double x, double y) { return {id, {x, y}}; }

TEST(PointerRouter, TheFirstFingerIsTheTouchAndOtherFingersAreIgnored) {
    PointerRouter r;
    std::vector<std::string> seen;
    // Two fingers land together: the first changed one is taken.
    seen.push_back(show(r.touch(TouchKind::Start, {f(4, 10, 20), f(5, 90, 90)})));
    seen.push_back(show(r.touch(TouchKind::Start, {f(6, 50, 50)})));        // a third finger
    seen.push_back(show(r.touch(TouchKind::Move, {f(5, 91, 91)})));         // only another finger moved
    seen.push_back(show(r.touch(TouchKind::Move, {f(5, 92, 92), f(4, 12, 22)})));
    seen.push_back(show(r.touch(TouchKind::Move, {f(4, 12, 22)})));         // did not really move
    seen.push_back(show(r.touch(TouchKind::End, {f(5, 92, 92)})));          // another finger lifts
    seen.push_back(show(r.mouse(MouseKind::Down, 0, {1, 1})));               // the mouse waits its turn
    seen.push_back(show(r.touch(TouchKind::End, {f(4, 13, 23)})));
    seen.push_back(show(r.touch(TouchKind::Move, {f(4, 14, 24)})));         // lifted: nothing more from it
    seen.push_back(show(r.touch(TouchKind::Start, {f(6, 50, 50)})));        // a finger still down may start anew
    EXPECT_EQ(seen, (std::vector<std::string>{"began@10,20", "-", "-", "moved@12,22", "-", "-", "-", "ended@13,23",
                                              "-", "began@50,50"}));
}

TEST(PointerRouter, ACancelledTouchCancelsAtItsLastPoint) {
    PointerRouter r;
    r.touch(TouchKind::Start, {f(1, 5, 5)});
    r.touch(TouchKind::Move, {f(1, 8, 9)});
    EXPECT_EQ(show(r.touch(TouchKind::Cancel, {f(2, 0, 0)})), "-");  // someone else's
    EXPECT_EQ(show(r.touch(TouchKind::Cancel, {f(1, 30, 30)})), "cancelled@8,9");
    EXPECT_FALSE(r.down());
    EXPECT_EQ(show(r.touch(TouchKind::End, {f(1, 30, 30)})), "-");
}

TEST(PointerRouter, TheMainMouseButtonWorksAsTheFingerWhileNoFingerIsDown) {
    PointerRouter r;
    std::vector<std::string> seen;
    seen.push_back(show(r.mouse(MouseKind::Move, 0, {3, 3})));   // hovering is not touching
    seen.push_back(show(r.mouse(MouseKind::Down, 2, {3, 3})));   // the right button is not the finger
    seen.push_back(show(r.mouse(MouseKind::Down, 0, {3, 4})));
    seen.push_back(show(r.touch(TouchKind::Start, {f(1, 9, 9)})));  // a finger while the mouse is down
    seen.push_back(show(r.mouse(MouseKind::Move, 0, {6, 8})));
    seen.push_back(show(r.mouse(MouseKind::Up, 2, {6, 8})));
    seen.push_back(show(r.mouse(MouseKind::Up, 0, {7, 8})));
    seen.push_back(show(r.mouse(MouseKind::Up, 0, {7, 8})));
    EXPECT_EQ(seen, (std::vector<std::string>{"-", "-", "began@3,4", "-", "moved@6,8", "-", "ended@7,8", "-"}));
}

TEST(PointerRouter, HidingIsTheBackgroundAndCancelsTheTouchShowingTheForeground) {
    PointerRouter r;
    std::optional<web::RoutedTouch> cancelled;
    EXPECT_EQ(r.visibility(false, cancelled), web::LifeChange::None);  // shown from the start
    r.mouse(MouseKind::Down, 0, {4, 4});
    EXPECT_EQ(r.visibility(true, cancelled), web::LifeChange::Background);
    EXPECT_EQ(show(cancelled), "cancelled@4,4");
    EXPECT_TRUE(r.hidden());
    EXPECT_EQ(r.visibility(true, cancelled), web::LifeChange::None);  // said twice: once
    EXPECT_EQ(show(cancelled), "-");
    EXPECT_EQ(r.visibility(false, cancelled), web::LifeChange::Foreground);
    EXPECT_EQ(show(r.mouse(MouseKind::Up, 0, {4, 4})), "-");  // the press was cancelled
    // Losing focus cancels too, but is no life change.
    r.touch(TouchKind::Start, {f(1, 2, 2)});
    EXPECT_EQ(show(r.blur()), "cancelled@2,2");
    EXPECT_EQ(show(r.blur()), "-");
}

TEST(PointerRouter, EscapeIsTheBackKeyAndOtherKeysAreNoPhoneKeys) {
    for (const char* key : {"Escape", "Esc", "GoBack"}) EXPECT_EQ(web::phoneKeyFor(key), eng::KeyCode::Back) << key;
    for (const char* key : {"Enter", "Backspace", "escape", "", "Unidentified"})
        EXPECT_EQ(web::phoneKeyFor(key), std::nullopt) << key;
}

}  // namespace
