#pragma once
// The simulation of one scheduled league game through a league executor.

#include <cstdint>

class League;

// Creates the league executor, sets the match up from the schedule row, runs
// it, posts it to the set-up, records the result in the league and destroys
// the executor; false without an executor manager or an executor.
bool League_SimulateGame(League* league, int32_t index);
