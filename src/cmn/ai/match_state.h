#pragma once
// The match state: the period being played (255 during the shootout).

constexpr int GAME_SHOOTOUT_PERIOD = 255;

void GAME_SetPeriod(int period);
// True during a shootout.
bool GAME_IsShootout();
