#pragma once
// The match director: the frame step, the match shut-down and the match-over word.

#include <cstdint>

// Non-zero ends the match loop (the match flow and the in-game menus set 2).
extern uint16_t g_MatchOver;

void DIR_GameFrame();
// The simulation step: the snapshot requests, then the AI frame.
void DIR_UpdateWorld();
// The AI frame: the clock while play is live, the referee's faceoff, the game
// flow, the event upkeep and the rink-line rules.
void DIR_AIFrame();
// At 0:00 outside a shootout, requests the period-end whistle.
void DIR_UpdateEvents();
void DIR_ShutdownMatch();
void DIR_SetState(int state);
int DIR_GetState();
// Frames run since the match started.
int DIR_FrameCount();
// Simulation steps run since the match started (one per input frame).
int DIR_StepCount();
