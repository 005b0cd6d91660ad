/*
 * Builds the fixed team trees of league types 2 to 4 and fills the rule levels of types 2 to 5,
 * all from constant tables. A tree is assembled bottom up in local nodes, then a shared helper
 * clears the root and attaches the two conferences, and the type's team ids go to the selection.
 * The rule setters run one helper that reads the defaults first and lays the type's table over
 * them.
 */
#include "cmn/leaguelogic/season_layouts.h"

#include <iterator>

#include "cmn/league/league_settings.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_team_structure.h"

namespace {

constexpr int32_t CONFERENCES = 2;
constexpr int32_t DIVISIONS = 3;
constexpr int32_t DIVISION_TEAMS = 5;
constexpr int32_t MAIN_TEAMS = 30;
constexpr int32_t CONFERENCE_TEAMS = 8;
constexpr int32_t RULE_LEVELS = 13;
// Rule level 1 keeps its default in every type.
constexpr int32_t KEEP = -1;

constexpr const char* ROOT = "ZYV";
constexpr const char* CONFERENCE_NAMES[CONFERENCES] = {"WESTERN_CONFERENCE", "EASTERN_CONFERENCE"};

struct Division {
  const char* name;
  int32_t teams[DIVISION_TEAMS];
};
// The six rows hold each id from 0 to 29 once, which the selection loop over 0 to MAIN_TEAMS
// relies on to match the tree.
constexpr Division MAIN_DIVISIONS[CONFERENCES][DIVISIONS] = {
    {{"NORTHWEST_DIVISION", {4, 7, 11, 14, 28}},
     {"PACIFIC_DIVISION", {0, 9, 13, 22, 24}},
     {"CENTRAL_DIVISION", {6, 8, 10, 16, 25}}},
    {{"SOUTHEAST_DIVISION", {1, 5, 12, 26, 29}},
     {"ATLANTIC_DIVISION", {17, 18, 19, 21, 23}},
     {"NORTHEAST_DIVISION", {2, 3, 15, 20, 27}}}};

// These are the numbers 0 to 15, each once, and not the ids of PLAYOFF_TEAMS: the tree and the
// selection are filled from different numberings.
constexpr int32_t PLAYOFF_CONFERENCES[CONFERENCES][CONFERENCE_TEAMS] = {{3, 4, 2, 14, 11, 6, 0, 5},
                                                                        {9, 7, 12, 10, 13, 15, 1, 8}};
constexpr int32_t PLAYOFF_TEAMS[] = {0, 2, 7, 9, 10, 11, 14, 17, 18, 20, 21, 25, 26, 27, 28, 29};

// The rule levels 0..12 of each type; KEEP leaves the default.
constexpr int32_t SEASON_LEVELS[RULE_LEVELS] = {2, KEEP, 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 0};
// Differs from the season's levels in level 12 only, 1 instead of 0.
constexpr int32_t FRANCHISE_LEVELS[RULE_LEVELS] = {2, KEEP, 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 1};
// Differs from the season's levels in levels 3, 6, 8, 9 and 10.
constexpr int32_t TOURNAMENT_LEVELS[RULE_LEVELS] = {2, KEEP, 2, 0, 1, 1, 0, 1, 1, 1, 2, 0, 0};

void setRoot(LeagueTeamStructure* root, const LeagueTeamStructure (&conferences)[CONFERENCES]) {
  // A null root is allowed, so a caller can ask for the selection alone.
  if (!root) return;
  root->Clear();
  root->SetName(ROOT);
  root->SetChildren(CONFERENCES, conferences);
}

void setLevels(RuleLevelSet* levels, const int32_t (&values)[RULE_LEVELS]) {
  // The defaults must come first: read after the loop they would overwrite the type's levels, and
  // a KEEP entry relies on them being there.
  LeagueRules_ReadDefaults(levels);
  for (int level = 0; level < RULE_LEVELS; ++level)
    if (values[level] != KEEP) LeagueRules_SetLevel(levels, level, values[level]);
}

}  // namespace

void LeagueSeasonType2_BuildStructure(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  LeagueTeamStructure conferences[CONFERENCES];
  for (int32_t c = 0; c < CONFERENCES; ++c) {
    conferences[c].SetName(CONFERENCE_NAMES[c]);
    conferences[c].SetTeams(CONFERENCE_TEAMS, PLAYOFF_CONFERENCES[c]);
  }
  setRoot(root, conferences);
  for (int32_t team : PLAYOFF_TEAMS) LeagueStructure_AddToSelection(selection, team);
}

void LeagueZYVSeason_BuildStructure(int32_t, LeagueTeamStructure* root, LeagueTeamSelection* selection) {
  LeagueTeamStructure conferences[CONFERENCES];
  for (int32_t c = 0; c < CONFERENCES; ++c) {
    LeagueTeamStructure divisions[DIVISIONS];
    for (int32_t d = 0; d < DIVISIONS; ++d) {
      divisions[d].SetName(MAIN_DIVISIONS[c][d].name);
      divisions[d].SetTeams(DIVISION_TEAMS, MAIN_DIVISIONS[c][d].teams);
    }
    conferences[c].SetName(CONFERENCE_NAMES[c]);
    conferences[c].SetChildren(DIVISIONS, divisions);
  }
  setRoot(root, conferences);
  for (int32_t team = 0; team < MAIN_TEAMS; ++team) LeagueStructure_AddToSelection(selection, team);
}

void LeagueSeasonType2_SetDefaultRules(RuleLevelSet* levels) { setLevels(levels, SEASON_LEVELS); }
void LeagueZYVSeason_SetDefaultRules(RuleLevelSet* levels) { setLevels(levels, SEASON_LEVELS); }
void LeagueZYVFranchise_SetDefaultRules(RuleLevelSet* levels) { setLevels(levels, FRANCHISE_LEVELS); }
void LeagueTournament_SetDefaultRules(RuleLevelSet* levels) { setLevels(levels, TOURNAMENT_LEVELS); }
