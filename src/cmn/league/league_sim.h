#pragma once
// The simulation of one scheduled league game through a league executor.

#include <cstdint>

class IGameExecutor;
class League;

// Creates the league executor (type 1), sets the match up from the schedule
// row, plays it, posts its result without statistics, records it in the
// league and destroys the executor; false without an executor manager or an
// executor. played, when given, sees the executor after the result is posted.
bool League_SimulateGame(League* league, int32_t index, void (*played)(IGameExecutor* game) = nullptr);
