#pragma once
// The pending penalty list: penalties called and not yet assessed (10
// entries, filled in call order), and the per-team counts of the players
// with a pending entry.

#include "cmn/ai/penalties/penalty_slots.h"

// Empties the pending list, both teams' pending counts and the stoppage summary.
void PENALTY_ResetLists();
// Appends the penalty of the player (a handle); a full list drops it with a
// debug print (false). A player's first entry raises his team's pending count.
bool PENALTY_AddPending(int player, int kind, int severity);
// The first pending minor of the team that did not score becomes kind 5
// with no severity (never assessed); his penalty count is cleared and his
// team's pending count lowered.
void PENALTY_CancelDelayedMinor(int scoringTeam);
const PendingPenalty& PENALTY_GetPending(int index);
int PENALTY_CountPending();
// The number of players of the team with a pending entry.
int PENALTY_PendingPlayers(int team);
// The clock's message line's name for the same count.
inline int PendingPenaltyCount(int team) { return PENALTY_PendingPlayers(team); }
// The player (team, index within the team) has an entry in the pending list.
bool PENALTY_IsPending(int team, int player);
