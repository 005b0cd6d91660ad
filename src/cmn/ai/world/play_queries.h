#pragma once
// Whether play is live, as every match AI reader asks it.

// The whistle flag of the game state is set, or a stoppage is pending for
// the rules' next check (a delayed call does not stop play yet).
bool AI_IsPlayStopped();
bool AI_IsPlayLive();
