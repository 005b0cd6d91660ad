#pragma once
// Fills a new league's players: the shipped free agents, or every player of
// the league team table and every created player, each entered as a league
// player (with a contract when asked) and listed as a free agent.

#include <cstdint>
#include <vector>

// createdOnly skips the shipped free agents (source table 0).
void LeagueSeason_ProcessFreeAgents(bool createdOnly, bool withContracts);
void LeagueSeason_PoolAllPlayers(bool withContracts);
// The PLAY indexes of every created player (source table 1 or more), in row order.
std::vector<int32_t> LeaguePlayers_CreatedIndexes();
