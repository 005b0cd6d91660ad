#pragma once
// The game-audio calls of the overlays: the status cue of a player banner
// and the commentary's colour line on a statistics card.

// The situation cue of a player's status change (team, player, status code).
void AUDIO_GoalsCue(int team, int player, int value);
// The colour commentary on a statistics card (player -1: the team); true
// when a line was asked for.
bool AUDIO_ColourRequest(int team, int slot);
