// Least game clock: only whether it runs; no period time is kept yet.
#include "cmn/ai/game_clock.h"

namespace {
bool clockStopped = true;
}

void CLOCK_Init() { clockStopped = true; }

bool CLOCK_IsStopped() { return clockStopped; }

void CLOCK_SetStopped(bool stopped) { clockStopped = stopped; }
