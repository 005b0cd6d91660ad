// Least game clocks: only the start-up is recorded; the clocks do not run yet.
#include "platform/game_timer.h"

CGameTimer g_ZYVTimer;

void CGameTimer::Init() { initialised = true; }
