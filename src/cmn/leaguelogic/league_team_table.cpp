#include "cmn/leaguelogic/league_team_table.h"

#include <cstddef>
#include <utility>

namespace {
LeagueTeamTable g_table;
int g_references = 0;
}  // namespace

int32_t LeagueTeamTable::PlayerValue(int32_t team) const {
  if (team < 0 || team >= TeamCount()) return -1;
  return int32_t(teams[size_t(team)].size()) - 1;
}

int32_t LeagueTeamTable::GetTeamValue(int32_t team, int32_t entry, int kind) const {
  if (kind != LEAGUE_TEAM_VALUE_SHIPPED_ID) return 0;
  if (team < 0 || team >= TeamCount()) return -1;
  const auto& ids = teams[size_t(team)];
  return entry >= 0 && size_t(entry) < ids.size() ? ids[size_t(entry)] : -1;
}

void LeagueTeamTable::AddTeam(std::vector<int32_t> shippedIds) { teams.push_back(std::move(shippedIds)); }

LeagueTeamTable* LeagueTeamTable_Get() {
  ++g_references;
  return &g_table;
}

void LeagueTeamTable_Release() {
  if (g_references > 0 && --g_references == 0) g_table.Clear();
}
