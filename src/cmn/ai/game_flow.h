#pragma once
// The game flow as the controller commands reach it: the period-end outcome,
// the replay request word and the in-game menu requests it carries out.

#include <cstdint>

enum GameFlowOutcome { GAMEFLOW_MATCH_OVER = 0, GAMEFLOW_PLAY_ON = 1, GAMEFLOW_SHOOTOUT = 2 };

// 0 match over, 1 play on, 2 go to (or stay in) the shootout.
int GAMEFLOW_GetPeriodEndOutcome(int extra);
void GAMEFLOW_SetReplayRequest(int32_t request);
int32_t GAMEFLOW_GetReplayRequest();
// Carries out an in-game menu request.
void GAMEFLOW_ApplyMenuRequest(int32_t request);
// The last menu request carried out, and how many were.
int32_t GAMEFLOW_GetMenuRequest();
int GAMEFLOW_MenuRequestsApplied();
// True while an automatic replay is showing.
bool GAMEFLOW_IsAutoReplayShowing();
void GAMEFLOW_SetAutoReplayShowing(bool showing);
// Match start: no requests, no replay.
void GAMEFLOW_Reset();
