#pragma once
// The game's start and stop of the sound library, for the front end and for
// the match: a fresh heap block from the game heap, the store's mutex as the
// library's lock, the periodic service and the speaker layout of the settings.

// True when the library runs for the front end.
bool SND_startfrontend();
void SND_stopfrontend();
// True when the match's sound start went through (a machine without sound
// runs the match silent).
bool SND_startgame();
void SND_stopgame();
