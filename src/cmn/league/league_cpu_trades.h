#pragma once
// Computer-initiated trades over a league's teams, run on the trades period
// of the calendar while the league's computer-trades switch (state value 27)
// is on.

#include <cstdint>

class LeagueTeamStructure;

// One attempt of the trade brain when the switch is on; nothing otherwise.
// True when a trade was made.
bool LeagueSeason_RunCpuTrades(const LeagueTeamStructure* tree, int32_t teamCount);
