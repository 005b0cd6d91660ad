// Least match state: only the period is kept; no scores, shooters or records.
#include "cmn/ai/match_state.h"

namespace {
int period = 0;
}

void GAME_SetPeriod(int value) { period = value; }

bool GAME_IsShootout() { return period == GAME_SHOOTOUT_PERIOD; }
