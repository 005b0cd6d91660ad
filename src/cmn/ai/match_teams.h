#pragma once
// The two team objects of the match and their on-ice records, by team index,
// and the small services beside them: even strength, the controller code of a
// player, the rest break and the gameplay consistency value.

#include <cstdint>

#include "cmn/ai/coach.h"
#include "cmn/ai/teams/team_on_ice.h"

constexpr uint32_t TEAM_RESTART_FLAG = 0x100000;
constexpr int32_t TEAM_REST_BREAK_EVENT = 70;

// Team 0 or 1's team object and on-ice record (any other number is taken as team 0).
Coach& MATCH_GetCoach(int team);
TeamOnIce& MATCH_GetOnIce(int team);
// Match start: both team objects reset (Coach::Reset with their index).
void MATCH_ResetTeams();
// Even strength: both team objects allow the same number of skaters.
bool GAME_IsEvenStrength();
// The controller index of the user steering the player; otherwise -1 for a
// player of team 0 and -2 for one of team 1 (and for no player).
int PLAYER_GetSideCode(const Skater* skater);
// The rest break asked by bit 20 of a team's settings word: every dressed
// player back to full energy, the stoppage presentation, game event 70.
void TEAM_RestBreak(int team);
// The gameplay consistency value peers compare: -1 while sampling is off or
// the game is paused; else the raw bits of the puck's z + y + x, the clock's
// tick countdown and each dressed player's x and z truncated, added as 32-bit
// integers with wrap-around.
int32_t CNetInputSync_SampleGameState(bool samplingEnabled, bool paused);
