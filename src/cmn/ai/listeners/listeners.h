#pragma once
// The game-event listeners' match-end work: the user profiles' statistics.

// Writes the statistics of the users who played back to their profiles;
// returns the number of profiles written (none until profiles exist).
int LISTENERS_WriteUserStats();
