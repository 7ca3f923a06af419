#pragma once
// What a screen needs before its first frame is decoded ahead, so that no
// frame of play waits for a file: the play screen's sound effects at its
// load, and those of the start menu at the menu's.
namespace preload {

// Effects the play screen and its dialogs may play (decoded now, kept).
void playScreenSounds();
// Effects the start menu may play.
void menuSounds();

}  // namespace preload
