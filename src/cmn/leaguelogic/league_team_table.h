#pragma once
// Least league team table: the teams and their players' shipped ids as the
// league logic hands them over; its other team and player values are not
// there yet (they read 0).

#include <cstdint>
#include <vector>

// Team value kind: the player's shipped id.
constexpr int LEAGUE_TEAM_VALUE_SHIPPED_ID = 43;

class LeagueTeamTable {
 public:
  int32_t TeamCount() const { return int32_t(teams.size()); }
  // The per-team player value N: entries 0 to N are the team's players (the
  // last index; -1 for a team without players or outside the table).
  int32_t PlayerValue(int32_t team) const;
  // Kind 43 of player entry `entry` of the team: his shipped id, -1 past the
  // team's players; any other kind reads 0.
  int32_t GetTeamValue(int32_t team, int32_t entry, int kind) const;

  // Appends a team with its players' shipped ids.
  void AddTeam(std::vector<int32_t> shippedIds);
  void Clear() { teams.clear(); }

 private:
  std::vector<std::vector<int32_t>> teams;
};

// The process-wide table; each call takes a reference.
LeagueTeamTable* LeagueTeamTable_Get();
// Drops a reference; the last one empties the table.
void LeagueTeamTable_Release();
