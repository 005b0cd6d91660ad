#pragma once
// The league's quick simulation of one scheduled game through a
// quick-simulation executor.

#include <cstdint>

struct LeagueScheduledGame {
  int32_t homeTeam = 0;  // team ids
  int32_t awayTeam = 0;
  uint32_t seed = 0;
  // Filled by the simulation.
  int32_t homeGoals = 0;
  int32_t awayGoals = 0;
};

// Creates a quick-simulation executor, fills the set-up block for the game
// through it, simulates the game, reads the score back and destroys the
// executor; false when no executor could be had.
bool League_SimulateGame(LeagueScheduledGame* game);
