#pragma once
// The offensive coach: once per step of live play it settles which team
// attacks (a loose puck slipping past the attackers' last man hands the
// attack over), counts the attackers up with the puck and the defenders
// back, works out the attacking team's zone of attack and runs the
// breakout and neutral-zone play, the zone-entry play for a fixed number of
// frames after an entry, or the settled zone play. It keeps the key player
// and builds the attacking team's coverage positions 1 to 6. Also here: the
// computer coach's offence and defence levels and its goalie pull.

#include <cstdint>

class Coach;
struct Skater;

// Along-coordinate bounds of the attack zones (rink blue line 1316).
constexpr int OFFCOACH_ZONE_OFFENSIVE = 1;
constexpr int OFFCOACH_ZONE_NEUTRAL = 2;
constexpr int OFFCOACH_ZONE_DEFENSIVE = 3;

void OFFCOACH_Update();
// Recounts attackers up and defenders back (kept in both team objects).
void OFFCOACH_CountRush();
void OFFCOACH_Dispatch(Coach* coach);
void OFFCOACH_UpdateAttackZone(Coach* coach);
void OFFCOACH_RunStrategy(Coach* coach);

// The strategy code in force (1 to 6) and the key player (none: null).
int32_t OFFCOACH_StrategyCode();
void OFFCOACH_SetStrategyCode(int32_t code);
Skater* OFFCOACH_KeyPlayer();
void OFFCOACH_SetKeyPlayer(Skater* player);
// Both back to their match-start values (code 1, no key player).
void OFFCOACH_Reset();

// Coverage positions of the attacking team.
void OFFENCE_BuildPositions(Coach* coach);
void OFFENCE_BuildRushPositions(Coach* coach);
void OFFENCE_ClearPositions(Coach* coach);
void OFFENCE_SetPositionNode(Coach* coach, int position, int32_t node);
// Puts the player at coverage position k, exchanging with a holder.
void OFFENCE_PutAtPosition(Coach* coach, Skater* player, int position);

// The computer coach's offence and defence levels from the score, the
// clock, the manpower and the empty net.
void COACH_SetComputerTacticLevels(Coach* coach);
int COACH_OffenceForScore(int level, int goalDifference);
int COACH_DefenceForScore(int level, int goalDifference);

bool OFFCOACH_WantsGoaliePulled(Coach* coach);
// At a restart: a computer team pulls its goalie or puts him back; a user
// team's requested pull is undone while the goalie is out.
void OFFCOACH_UpdateGoalie(Coach* coach);
