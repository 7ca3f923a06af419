#pragma once
// What a screen needs before its first frame is decoded ahead, so that no
// frame of play waits for a file: the play screen's pictures on a loading
// thread while the menu shows, its effects' pictures once play has begun,
// the play screen's sound effects at its load, the menu's at the menu's.
// A screen left frees the effects that only it plays.
namespace preload {

// The pictures of the play screen's first frame (its layouts, the blocks,
// the item icons); started once the menu's first frame is up.
void playScreenPictures();
// The pictures of the effects a normal run shows (the shared skeletons).
void effectPictures();

// Effects the play screen and its dialogs may play (decoded now, kept).
void playScreenSounds();
// Effects the start menu may play.
void menuSounds();
// Leaving a screen frees the effects only it plays (those still playing
// finish first): the menu's once play has begun, the play screen's once
// the menu is back.
void releaseMenuSounds();
void releasePlayScreenSounds();

}  // namespace preload
