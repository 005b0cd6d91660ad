#pragma once
// A team's strategy word is its line word A in the match set-up record: line
// options 8 and 9 are its defence (bits 24-26) and offence (bits 27-29)
// levels, 6 its penalty-kill mode (bits 18-20). Line word B, the base
// strategy word, holds the levels the computer coach adjusts from.

#include <cstdint>

#include "cmn/ai/game_setup.h"

inline uint32_t& GAMESETUP_StrategyWord(int team) { return g_GameSetup.data.teams[team & 1].lineWordA; }
inline uint32_t& GAMESETUP_BaseStrategyWord(int team) { return g_GameSetup.data.teams[team & 1].lineWordB; }
