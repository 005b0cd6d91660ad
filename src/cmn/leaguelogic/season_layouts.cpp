// Least layouts and rules: plain conference and division trees over the main league's team ids 0 to 29, and no own rule levels for types 3 to 5 yet (they keep the defaults).
#include "cmn/leaguelogic/season_layouts.h"

#include "cmn/league/league_settings.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_team_structure.h"

namespace {

constexpr int32_t MAIN_CONFERENCES = 2;
constexpr int32_t MAIN_DIVISIONS = 3;
constexpr int32_t MAIN_DIVISION_TEAMS = 5;
constexpr int32_t TYPE2_GROUP_TEAMS = 8;
// Level 10 of league type 2.
constexpr int TYPE2_LEVEL = 10;
constexpr int32_t TYPE2_LEVEL_VALUE = 3;

// A node of consecutive positions whose ids are the positions themselves.
LeagueTeamStructure positionsNode(const char* name, int32_t first, int32_t count, LeagueTeamSelection* selection) {
  return LeagueStructure_RangeNode(name, first, first, count, selection);
}

}  // namespace

void LeagueSeasonType2_BuildStructure(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  const LeagueTeamStructure groups[2] = {positionsNode("CONFERENCE_1", 0, TYPE2_GROUP_TEAMS, selection),
                                         positionsNode("CONFERENCE_2", TYPE2_GROUP_TEAMS, TYPE2_GROUP_TEAMS, selection)};
  if (!root) return;
  root->Clear();
  root->SetName("LEAGUE");
  root->SetChildren(2, groups);
}

void LeagueZYVSeason_BuildStructure(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  static constexpr const char* CONFERENCES[MAIN_CONFERENCES] = {"CONFERENCE_1", "CONFERENCE_2"};
  static constexpr const char* DIVISIONS[MAIN_CONFERENCES][MAIN_DIVISIONS] = {
      {"DIVISION_1", "DIVISION_2", "DIVISION_3"}, {"DIVISION_4", "DIVISION_5", "DIVISION_6"}};
  LeagueTeamStructure conferences[MAIN_CONFERENCES];
  for (int32_t c = 0; c < MAIN_CONFERENCES; ++c) {
    LeagueTeamStructure divisions[MAIN_DIVISIONS];
    for (int32_t d = 0; d < MAIN_DIVISIONS; ++d)
      divisions[d] = positionsNode(DIVISIONS[c][d], (c * MAIN_DIVISIONS + d) * MAIN_DIVISION_TEAMS,
                                   MAIN_DIVISION_TEAMS, selection);
    conferences[c].SetName(CONFERENCES[c]);
    conferences[c].SetChildren(MAIN_DIVISIONS, divisions);
  }
  if (!root) return;
  root->Clear();
  root->SetName("LEAGUE");
  root->SetChildren(MAIN_CONFERENCES, conferences);
}

void LeagueSeasonType2_SetDefaultRules(CZYVValueHolder* levels) {
  LeagueRules_ReadDefaults(levels);
  LeagueRules_SetLevel(levels, TYPE2_LEVEL, TYPE2_LEVEL_VALUE);
}

