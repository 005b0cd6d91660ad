#pragma once
// The game clock of the match: seconds left in the period and whether it runs.

// Starts the clock for a new match (stopped, as before a faceoff).
void CLOCK_Init();
// True while the game clock is stopped.
bool CLOCK_IsStopped();
void CLOCK_SetStopped(bool stopped);
