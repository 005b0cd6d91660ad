#pragma once
// The current-league holder.

class League;

// The process-wide cell of the current league; its content is the league or none.
struct LeagueHolder {
  League* league = nullptr;
};

// Creates the empty holder; false when one exists.
bool League_CreateHolder();
// Frees the holder (its league must already be destroyed).
void League_DestroyHolder();
// The holder cell, or null before it is created.
LeagueHolder* League_GetCurrent();
