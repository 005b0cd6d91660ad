#include "cmn/league/league_player_pool.h"

void LeagueSeason_ProcessFreeAgents(bool, bool) {}
void LeagueSeason_PoolAllPlayers(bool) {}
