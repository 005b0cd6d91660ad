// Least game flow: no states, stoppages or overtime rules; the outcome follows
// the match-over word and the shootout period, requests are only recorded.
#include "cmn/ai/game_flow.h"

#include "cmn/ai/director.h"
#include "cmn/ai/state/match_state.h"
#include "platform/runtime/print.h"

namespace {
int32_t replayRequest = 0;
int32_t menuRequest = 0;
int menuRequests = 0;
bool autoReplayShowing = false;
}  // namespace

int GAMEFLOW_GetPeriodEndOutcome(int) {
  if (g_MatchOver) return GAMEFLOW_MATCH_OVER;
  return GAME_IsShootout() ? GAMEFLOW_SHOOTOUT : GAMEFLOW_PLAY_ON;
}

void GAMEFLOW_SetReplayRequest(int32_t request) { replayRequest = request; }

int32_t GAMEFLOW_GetReplayRequest() { return replayRequest; }

void GAMEFLOW_ApplyMenuRequest(int32_t request) {
  menuRequest = request;
  ++menuRequests;
  PRINT_print(PRINT_GENERAL, "GAMEFLOW_ApplyMenuRequest - request %d\n", request);
}

int32_t GAMEFLOW_GetMenuRequest() { return menuRequest; }

int GAMEFLOW_MenuRequestsApplied() { return menuRequests; }

bool GAMEFLOW_IsAutoReplayShowing() { return autoReplayShowing; }

void GAMEFLOW_SetAutoReplayShowing(bool showing) { autoReplayShowing = showing; }

void GAMEFLOW_Reset() {
  replayRequest = 0;
  menuRequest = 0;
  menuRequests = 0;
  autoReplayShowing = false;
}
