#pragma once
// The platform's hooks into the sound library, installed by the sound set-up
// at the front end and at match start.

// Gives the library the platform's lock functions over its store mutex,
// unless it holds them already; returns 0.
int SND_setlockhooks();
// Empties the library's third configuration callback, registers the sound
// service task (once: period 0, first delay 1) and the library's shut-down
// as an exit handler; returns 0.
int SND_startservice();
