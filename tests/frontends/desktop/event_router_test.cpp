// SDL events to the game's one finger, Back key and life events.
#include <gtest/gtest.h>

#include "event_router.h"

namespace {

using desktop::EventRouter;
using desktop::LifeChange;
using eng::TouchPhase;

// Feeds hand-built SDL events to an EventRouter and checks what each one becomes: a touch, a key,
// a life change, a quit or a resize. The router remembers whether the finger is down, where it
// last was and whether the window is hidden, so the order of events within a test matters. Each
// test, and each pass over the ways of losing the mouse, starts with a fresh router.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e = {};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// The button state of the event stays zero, so the router has to know from an earlier press that a
// motion is a drag.
SDL_Event motion(int x, int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// Only the event code is filled in. No position comes with it, which matters when a held finger is
// cancelled.
SDL_Event window(Uint8 what) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}
SDL_Event keyUp(SDL_Keycode k) {
    SDL_Event e = {};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = k;
    return e;
}

TEST(EventRouter, LeftButtonIsTheFingerInDrawablePixels) {
    EventRouter r;
    // Event positions are multiplied by this ratio, so the press at 10, 20 becomes 20, 40 in
    // pixels.
    r.setPixelRatio(2, 2);
    auto began = r.route(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20)).touch;
    ASSERT_TRUE(began);
    EXPECT_EQ(began->phase, TouchPhase::Began);
    EXPECT_EQ(began->pixels.x, 20);
    EXPECT_EQ(began->pixels.y, 40);
    auto moved = r.route(motion(11, 20)).touch;
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->phase, TouchPhase::Moved);
    EXPECT_EQ(moved->pixels.x, 22);
    // A motion report that does not move is no touch event.
    EXPECT_FALSE(r.route(motion(11, 20)).touch);
    // The release is two units away from the press and one from the last motion. The expected 24
    // is 2 * 12, so the end takes the release's own position.
    auto ended = r.route(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 21)).touch;
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->phase, TouchPhase::Ended);
    EXPECT_EQ(ended->pixels.x, 24);
    EXPECT_FALSE(r.fingerDown());
}

TEST(EventRouter, OtherButtonsAndHoverDoNotTouch) {
    EventRouter r;
    // With no press before it a motion is mere hovering. The checks up to the first left press
    // rely on the finger still being up.
    EXPECT_FALSE(r.route(motion(5, 5)).touch);
    EXPECT_FALSE(r.route(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5)).touch);
    EXPECT_FALSE(r.route(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 5, 5)).touch);
    EXPECT_FALSE(r.route(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5)).touch) << "no press came first";
    // A second press while held (another button's down is filtered above) begins nothing new.
    r.route(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5));
    EXPECT_FALSE(r.route(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 6, 6)).touch);
}

TEST(EventRouter, LosingTheMouseCancelsAHeldFingerOnce) {
    for (Uint8 loss : {Uint8(SDL_WINDOWEVENT_LEAVE), Uint8(SDL_WINDOWEVENT_FOCUS_LOST),
                       Uint8(SDL_WINDOWEVENT_MINIMIZED), Uint8(SDL_WINDOWEVENT_HIDDEN)}) {
        // Printed as an int, since a Uint8 would go into the message as a character.
        SCOPED_TRACE(int(loss));
        EventRouter r;
        r.route(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40));
        r.route(motion(31, 41));
        auto cancelled = r.route(window(loss)).touch;
        ASSERT_TRUE(cancelled);
        EXPECT_EQ(cancelled->phase, TouchPhase::Cancelled);
        // The window event has no position, so the cancel reuses the last motion's 31, not the 30
        // of the press. No ratio is set here, and the value comes through unscaled.
        EXPECT_EQ(cancelled->pixels.x, 31);
        // The first loss already lifted the finger. A second cancel, or an end from the late
        // release, would finish the same touch twice.
        EXPECT_FALSE(r.route(window(loss)).touch);
        EXPECT_FALSE(r.route(mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 41)).touch);
    }
}

// One router goes through the whole sequence, and a life change is reported only when the hidden
// state flips. Restored after minimised is a flip, while shown right after restored is not.
TEST(EventRouter, HidingIsTheBackgroundAndFocusAloneIsNothing) {
    EventRouter r;
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_FOCUS_LOST)).life, LifeChange::None);
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_FOCUS_GAINED)).life, LifeChange::None);
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_MINIMIZED)).life, LifeChange::Background);
    // Minimising reports hidden too: one background only.
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_HIDDEN)).life, LifeChange::None);
    EXPECT_TRUE(r.hidden());
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_RESTORED)).life, LifeChange::Foreground);
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_SHOWN)).life, LifeChange::None);
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_HIDDEN)).life, LifeChange::Background);
    EXPECT_EQ(r.route(window(SDL_WINDOWEVENT_SHOWN)).life, LifeChange::Foreground);
}

TEST(EventRouter, OnlyPhoneKeysAreDelivered) {
    EventRouter r;
    EXPECT_EQ(r.route(keyUp(SDLK_ESCAPE)).key, eng::KeyCode::Back);
    EXPECT_EQ(r.route(keyUp(SDLK_AC_BACK)).key, eng::KeyCode::Back);
    // The result holds no key at all for these, so a desktop keyboard cannot send the game
    // anything but Back from this list.
    for (SDL_Keycode k : {SDLK_SPACE, SDLK_RETURN, SDLK_BACKSPACE, SDLK_MENU, SDLK_a}) EXPECT_FALSE(r.route(keyUp(k)).key);
    // Same key with only the type changed. If the press counted too, one stroke of Escape would go
    // back twice.
    SDL_Event down = keyUp(SDLK_ESCAPE);
    down.type = SDL_KEYDOWN;
    EXPECT_FALSE(r.route(down).key) << "the release is the key event";
}

TEST(EventRouter, CloseAndQuitEndTheGameAndResizesAreReported) {
    EventRouter r;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    EXPECT_TRUE(r.route(quit).quit);
    // Closing the window must end the game by itself, without waiting for an SDL_QUIT event.
    EXPECT_TRUE(r.route(window(SDL_WINDOWEVENT_CLOSE)).quit);
    EXPECT_TRUE(r.route(window(SDL_WINDOWEVENT_SIZE_CHANGED)).resized);
    EXPECT_FALSE(r.route(window(SDL_WINDOWEVENT_MOVED)).resized);
}

}  // namespace
