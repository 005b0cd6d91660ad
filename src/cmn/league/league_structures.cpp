/*
 * Builds two matching things for a league type: a tree whose nodes hold positions, and a selection
 * that lists team ids in the order they were appended. A position p stands for the p-th id
 * appended, counting from 0, so builders expect a selection that is empty at the start. Either
 * output may be null, and the other is still filled. Rule levels take a separate path: the
 * database defaults are read first, then a type's own levels are written over them. Dispatch by
 * type sends types 2 to 4 to the league logic for both jobs, and the tournament for its rules
 * only.
 */
#include "cmn/league/league_structures.h"

#include "automation/level_sets.h"
#include "cmn/league/league_column_maps.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/season_layouts.h"

namespace {

constexpr int32_t TOURNAMENT_TEAMS = 16;
constexpr int32_t TOURNAMENT_FIRST_ID = 34;
constexpr int32_t SELECTED = 1;

// One node of the positions 0 .. count-1 with the ids first .. first + count - 1.
void buildSingleTable(const char* name, int32_t firstId, int32_t count, LeagueTeamStructure* root,
                      LeagueTeamSelection* selection) {
  // The node is built even without a root, because building it is what appends the ids to the
  // selection.
  const LeagueTeamStructure node = LeagueStructure_RangeNode(name, 0, firstId, count, selection);
  if (root) *root = node;
}

// The single-table leagues' levels 0 to 12; -1 keeps the default, and level
// 10 is the type's own.
void setSingleTableLevels(RuleLevelSet* levels, int32_t level10) {
  const int32_t values[13] = {2, -1, 2, 0, 1, 1, 0, 1, 1, 1, level10, 0, 0};
  // The defaults have to come first: level 1 is the one entry left at -1, so it gets its value
  // only from this read.
  LeagueRules_ReadDefaults(levels);
  for (int level = 0; level < 13; ++level)
    if (values[level] >= 0) LeagueRules_SetLevel(levels, level, values[level]);
}

}  // namespace

void LeagueStructure_AddToSelection(LeagueTeamSelection* selection, int32_t team) {
  // A full selection drops the id without telling the caller, so positions and ids stay in step
  // only while there is room.
  if (!selection || selection->count < 0 || selection->count >= LEAGUE_MAX_TEAMS) return;
  selection->teams[selection->count] = team;
  // Every appended team starts with its computer flag at 1; a caller wanting a user's team must
  // change the entry afterwards.
  selection->computerFlags[selection->count] = SELECTED;
  ++selection->count;
}

LeagueTeamStructure LeagueStructure_RangeNode(const char* name, int32_t firstPosition, int32_t firstId, int32_t count,
                                              LeagueTeamSelection* selection) {
  LeagueTeamStructure node;
  node.SetName(name);
  // The array bounds count at LEAGUE_MAX_TEAMS; the callers here pass 12 to 14.
  int32_t positions[LEAGUE_MAX_TEAMS] = {};
  for (int32_t i = 0; i < count; ++i) {
    positions[i] = firstPosition + i;
    LeagueStructure_AddToSelection(selection, firstId + i);
  }
  node.SetTeams(count, positions);
  return node;
}

void LeagueStructure_BuildType8(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  // Positions 0 to 13 stand for ids 54 to 67; type 6 follows with 68 to 79 and type 7 with 80 to
  // 92, so the ranges don't overlap.
  buildSingleTable("DEL", 54, 14, root, selection);
}

void LeagueStructure_BuildType7(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  buildSingleTable("SM_LIIGA", 80, 13, root, selection);
}

void LeagueStructure_BuildType6(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  buildSingleTable("ELITE", 68, 12, root, selection);
}

void LeagueStructure_BuildTournament(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  static constexpr int32_t IDS_16[16] = {34, 35, 36, 37, 39, 40, 41, 42, 44, 45, 48, 49, 50, 51, 52, 53};
  // Entries are places in IDS_16, not team ids: pool A's leading 2 is id 36. Together the two
  // pools use each place 0 to 15 once, which an edit has to preserve.
  static constexpr int32_t POOLS_16[2][8] = {{2, 12, 10, 6, 1, 14, 5, 0}, {15, 4, 3, 11, 8, 9, 13, 7}};
  static constexpr int32_t IDS_8[8] = {36, 37, 39, 41, 48, 49, 50, 53};
  static constexpr int32_t POOLS_8[2][4] = {{0, 6, 4, 3}, {7, 2, 1, 5}};

  const int32_t count = teamCount <= 0 || teamCount > TOURNAMENT_TEAMS ? TOURNAMENT_TEAMS : teamCount;
  LeagueTeamStructure pools[2];
  pools[0].SetName("POOL_A");
  pools[1].SetName("POOL_B");
  if (count == 16) {
    for (int32_t id : IDS_16) LeagueStructure_AddToSelection(selection, id);
    pools[0].SetTeams(8, POOLS_16[0]);
    pools[1].SetTeams(8, POOLS_16[1]);
  } else if (count == 8) {
    for (int32_t id : IDS_8) LeagueStructure_AddToSelection(selection, id);
    pools[0].SetTeams(4, POOLS_8[0]);
    pools[1].SetTeams(4, POOLS_8[1]);
  } else {
    // Ids run on from 34 without the gaps of the fixed lists. A count of 5 appends 34 to 38 and
    // gives pool A positions 0, 2, 4 and pool B 1, 3.
    int32_t split[2][TOURNAMENT_TEAMS] = {};
    int32_t sizes[2] = {};
    for (int32_t k = 0; k < count; ++k) {
      LeagueStructure_AddToSelection(selection, TOURNAMENT_FIRST_ID + k);
      split[k % 2][sizes[k % 2]++] = k;
    }
    pools[0].SetTeams(sizes[0], split[0]);
    pools[1].SetTeams(sizes[1], split[1]);
  }
  // Placed after the pools so that a caller who wants only the selection still gets it filled.
  if (!root) return;
  root->Clear();
  root->SetName("TOURNAMENT");
  root->SetChildren(2, pools);
}

void LeagueRules_ReadDefaults(RuleLevelSet* levels) {
  if (levels) LeagueRulesReader().ReadDefaultLevels(levels);
}

void LeagueRules_SetLevel(RuleLevelSet* levels, int level, int32_t value) {
  // Levels are stored by column, not by level number, so writes have to go through this map.
  if (levels) levels->Set(LeagueColumnMap::RuleToStoredColumn(level), value);
}

void LeagueRules_SetDefaultsType8(RuleLevelSet* levels) { setSingleTableLevels(levels, 1); }
void LeagueRules_SetDefaultsType7(RuleLevelSet* levels) { setSingleTableLevels(levels, 5); }
void LeagueRules_SetDefaultsType6(RuleLevelSet* levels) { setSingleTableLevels(levels, 2); }

void League_BuildStructureForType(int32_t teamCount, int32_t type, LeagueTeamStructure* structure,
                                  LeagueTeamSelection* selection) {
  switch (type) {
    case LEAGUE_TYPE_TWO_CONFERENCES: LeagueSeasonType2_BuildStructure(teamCount, structure, selection); break;
    case LEAGUE_TYPE_SEASON:
    case LEAGUE_TYPE_FRANCHISE: LeagueZYVSeason_BuildStructure(teamCount, structure, selection); break;
    case LEAGUE_TYPE_TOURNAMENT: LeagueStructure_BuildTournament(teamCount, structure, selection); break;
    case LEAGUE_TYPE_6: LeagueStructure_BuildType6(teamCount, structure, selection); break;
    case LEAGUE_TYPE_7: LeagueStructure_BuildType7(teamCount, structure, selection); break;
    case LEAGUE_TYPE_8: LeagueStructure_BuildType8(teamCount, structure, selection); break;
    default: break;
  }
}

void League_SetDefaultRulesForType(int32_t type, RuleLevelSet* levels) {
  switch (type) {
    case LEAGUE_TYPE_TWO_CONFERENCES: LeagueSeasonType2_SetDefaultRules(levels); break;
    // Types 3 and 4 share one layout but take their rules from different functions.
    case LEAGUE_TYPE_SEASON: LeagueZYVSeason_SetDefaultRules(levels); break;
    case LEAGUE_TYPE_FRANCHISE: LeagueZYVFranchise_SetDefaultRules(levels); break;
    case LEAGUE_TYPE_TOURNAMENT: LeagueTournament_SetDefaultRules(levels); break;
    case LEAGUE_TYPE_6: LeagueRules_SetDefaultsType6(levels); break;
    case LEAGUE_TYPE_7: LeagueRules_SetDefaultsType7(levels); break;
    case LEAGUE_TYPE_8: LeagueRules_SetDefaultsType8(levels); break;
    default: break;
  }
}

void League_DefaultRules(int32_t type, RuleLevelSet* levels) {
  if (!levels) return;
  // This range must match the cases of League_SetDefaultRulesForType, which leaves the levels
  // untouched for a type it doesn't know.
  if (type >= LEAGUE_TYPE_TWO_CONFERENCES && type <= LEAGUE_TYPE_8)
    League_SetDefaultRulesForType(type, levels);
  else
    LeagueRulesReader().ReadDefaultLevels(levels);
}
