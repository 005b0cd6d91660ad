#pragma once
// The whistle services of the match world: a whistle requested for the rules
// to blow at their next check, and a whistle blown at once.

constexpr int WHISTLE_NO_TEAM = -1;

// Records the cause and the team (of the player, -1 none) in the rules record
// and marks a whistle pending; cause 19 marks it delayed for the player's
// team unless another whistle is pending. Player is a skater handle or -1.
void GAMEFLOW_RequestWhistle(int player, int cause, int flags);
// Stops play for the cause; team is the team the whistle goes against.
void GAME_BlowWhistle(int team, int cause, int flags);
// The match world's stop-play routine: the same, for a player (-1 none)
// whose team the whistle goes against; only the cause is used.
void GAMEFLOW_StopPlay(int player, int cause, int flags);
