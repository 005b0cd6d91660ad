#pragma once
// The match around the main loop: the start (render device, the
// initialisation sequence of 71 timed steps, input pacing), one frame, and the end.

#include <cstdint>

constexpr int GAME_INIT_STEPS = 71;

// Everything up to the first frame. A render device that cannot be made ends
// the program with the localised box.
void GAME_start();
// The 71 steps, each timed and printed with the memory it used; the game
// waits for the foreground before steps 4, 9, 31 and 42.
void GAME_initsequence();
// One pass of the main loop: the frame hook when one is set, then the director's frame step.
void GAME_frame();
// Stops the input pacing when it runs, shuts the match down and drains the input devices.
void GAME_end();
// True when the set-up's game mode is 4, in which the in-game menus do nothing.
bool GAME_modeis4();

// The highlight-mode flag: set while a highlight is played; read by the in-game menus.
void APP_sethighlightmode(uint8_t flag);
uint8_t APP_ishighlightmode();
// The pointer flag: set while a mouse pointer is in use for the menus; the
// replay panel puts every position into pointer menu mode when it is set.
void APP_setpointerflag(uint8_t flag);
uint8_t APP_pointerflag();

// Receives each step of the sequence after it has run: its tag, and whether a
// foreground wait came before it (tests and tracing).
using GameStepRecorder = void (*)(const char* tag, bool waitedForForeground);
void GAME_setsteprecorder(GameStepRecorder recorder);
// Foreground waits entered since the program started (GAME_start's and the sequence's).
int GAME_foregroundwaits();
// A debugging hook run at the start of every frame; null for none.
void GAME_setframehook(void (*hook)());
