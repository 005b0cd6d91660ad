// Least game clock: only whether it runs (the clock-stopped byte of the match
// state record); no period time is kept yet.
#include "cmn/ai/game_clock.h"

#include "cmn/ai/state/match_state.h"

void CLOCK_Init() { CLOCK_SetStopped(true); }

bool CLOCK_IsStopped() { return g_AD.clockStopped != 0; }

void CLOCK_SetStopped(bool stopped) { g_AD.clockStopped = stopped ? 1 : 0; }
