#pragma once
// The shootout board: per team a row of five rounds, the sudden-death entry
// and the goal count.

#include <cstdint>

constexpr int SHOOTOUT_ROW_BYTES = 7;
constexpr int SHOOTOUT_SUDDEN_DEATH = 5;
constexpr int SHOOTOUT_GOALS = 6;

void SHOOTOUT_ClearBoard();
// Opens the sudden-death entry and recounts both rows' goals.
void SHOOTOUT_OpenSuddenDeath();
const uint8_t* SHOOTOUT_Row(int team);
