#pragma once
// The current-league holder.

class League;

// Creates the empty holder; false when one exists.
bool League_CreateHolder();
// Frees the holder (its league must already be destroyed).
void League_DestroyHolder();
// The current league, or null.
League* League_GetCurrent();
