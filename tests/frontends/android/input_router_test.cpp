// MotionEvents and key codes become the game's one touch and its keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input_router.h"

namespace {

using android::TouchRouter;
using eng::TouchPhase;

// The raw parts of an Android MotionEvent. Among the actions used below, 0 is down, 1 up, 2 move
// and 3 cancel; pointer is the finger's id.
struct Event {
    int action, pointer;
    float x, y;
};
// What the game gets from one event: "" for nothing, else the phases in
// order with their points, e.g. "cancel 1,2 began 3,4".
std::string routed(TouchRouter& r, const Event& e) {
    // Filled by route() when a new down shows that the earlier touch never got its up. One event
    // can therefore yield two touches.
    std::optional<android::RoutedTouch> lost;
    auto t = r.route(e.action, e.pointer, e.x, e.y, &lost);
    auto name = [](TouchPhase p) {
        switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancel";
        }
        return "?";
    };
    std::string out;
    // The lost touch goes first, so the game sees the old touch end before the new one begins.
    for (const auto& x : {lost, t}) {
        if (!x) continue;
        if (!out.empty()) out += ' ';
        // The points are cut to whole numbers, which loses nothing with the whole coordinates used
        // in the cases.
        out += std::string(name(x->phase)) + ' ' + std::to_string(int(x->pixels.x)) + ',' + std::to_string(int(x->pixels.y));
    }
    return out;
}

// Android packs the pointer's index into bits 8 to 15 above the action: 5 is a further finger
// going down and 6 one lifting while others stay. Index 1 gives 5 + 256 = 261, and index 0 leaves
// a plain 6.
constexpr int kPointer1Down = 5 | (1 << 8), kPointer1Up = 6 | (1 << 8), kPointer0Up = 6;

TEST(TouchRouter, TheFirstPointerIsTheGamesTouch) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<std::string> expected;
    };
    // Each row lists the events and what each one must yield. The cancel row uses pointer 3, so
    // the router has to remember the id instead of assuming 0, and its event carries (0, 0) while
    // the answer uses the last known point, (50, 60).
    const Case cases[] = {
        {"a tap", {{0, 0, 10, 20}, {1, 0, 11, 21}}, {"began 10,20", "ended 11,21"}},
        {"a drag; a move that goes nowhere is dropped",
         {{0, 0, 10, 20}, {2, 0, 30, 40}, {2, 0, 30, 40}, {1, 0, 30, 40}},
         {"began 10,20", "moved 30,40", "", "ended 30,40"}},
        {"a second finger is ignored while the first stays",
         {{0, 0, 10, 20}, {kPointer1Down, 1, 500, 600}, {2, 1, 510, 610}, {kPointer1Up, 1, 510, 610}, {1, 0, 12, 22}},
         {"began 10,20", "", "", "", "ended 12,22"}},
        {"the first finger lifting before the second ends the touch; the second never becomes it",
         {{0, 0, 10, 20}, {kPointer1Down, 1, 500, 600}, {kPointer0Up, 0, 15, 25}, {2, 1, 520, 620}, {1, 1, 520, 620}},
         {"began 10,20", "", "ended 15,25", "", ""}},
        {"a cancel ends the touch where it last was",
         {{0, 3, 10, 20}, {2, 3, 50, 60}, {3, 3, 0, 0}, {1, 3, 50, 60}},
         {"began 10,20", "moved 50,60", "cancel 50,60", ""}},
        {"a down while a touch is tracked (its up was lost) cancels it first",
         {{0, 0, 10, 20}, {0, 0, 70, 80}}, {"began 10,20", "cancel 10,20 began 70,80"}},
        {"moves, ups and cancels without a down are nothing",
         {{2, 0, 10, 20}, {1, 0, 10, 20}, {3, 0, 10, 20}}, {"", "", ""}},
        {"other actions (hover, scroll) are nothing", {{7, 0, 10, 20}, {8, 0, 10, 20}}, {"", ""}},
    };
    for (const Case& c : cases) {
        // A new router for each row, so that a touch left open by one cannot affect the next.
        TouchRouter r;
        // The loop indexes both lists together, so a row of unequal lengths must stop here.
        ASSERT_EQ(c.events.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(routed(r, c.events[i]), c.expected[i]) << c.what << ", event " << i;
    }
}

TEST(TouchRouter, GoingAwayCancelsOnlyATrackedTouch) {
    TouchRouter r;
    // With no touch tracked there is nothing to cancel, and the result is empty.
    EXPECT_FALSE(r.cancelAll());
    r.route(0, 0, 5, 6);
    auto t = r.cancelAll();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->phase, TouchPhase::Cancelled);
    EXPECT_FALSE(r.tracking());
    EXPECT_EQ(routed(r, {1, 0, 5, 6}), "") << "its up comes after the cancel and means nothing";
}

TEST(EngineKeyFor, NamedKeysAndTheRest) {
    // 4, 111 and 82 are Android's codes for back, escape and menu.
    EXPECT_EQ(android::engineKeyFor(4), eng::KeyCode::Back);
    EXPECT_EQ(android::engineKeyFor(111), eng::KeyCode::Escape);
    EXPECT_EQ(android::engineKeyFor(82), eng::KeyCode::Menu);
    // Android's codes that equal the engine's Back and Menu numbers are other keys.
    for (int code : {static_cast<int>(eng::KeyCode::Back), static_cast<int>(eng::KeyCode::Menu), 0, 24}) {
        auto k = android::engineKeyFor(code);
        // Other codes still give a key, just not one that the game would take for Back or Menu.
        // Only the out-of-range codes below give none.
        ASSERT_TRUE(k) << code;
        EXPECT_NE(*k, eng::KeyCode::Back) << code;
        EXPECT_NE(*k, eng::KeyCode::Menu) << code;
    }
    EXPECT_FALSE(android::engineKeyFor(-1));
    EXPECT_FALSE(android::engineKeyFor(1 << 30));
}

}  // namespace
