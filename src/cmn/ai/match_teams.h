#pragma once
// The two team objects of the match, and their reaction to the restart flag
// (bit 20 of a team's option word).

#include <cstdint>

#include "cmn/ai/coach.h"

constexpr uint32_t TEAM_RESTART_FLAG = 0x100000;

// Team 0 or 1's team object (any other number is taken as team 0).
Coach& MATCH_GetCoach(int team);
// The team takes over bit 20 of its option word in the match set-up.
void TEAM_ReactToRestartFlag(int team);
// The restart flag the team last took over.
bool TEAM_RestartFlag(int team);
// Match start: fresh team objects.
void MATCH_ResetTeams();
// Even strength: both teams skate the same number of skaters (the counts the
// clock compares for its power-play pace).
bool GAME_IsEvenStrength();
