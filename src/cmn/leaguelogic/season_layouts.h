#pragma once
// The team trees of league types 2, 3 and 4 and the default rule levels of
// league types 2 to 5. Node names are word-table keys.

#include <cstdint>

class RuleLevelSet;
class LeagueTeamStructure;
struct LeagueTeamSelection;

// Each fills the tree (when given) with its layout and appends its team ids
// to the selection (when given, while it holds fewer than 30), each with flag
// 1. The team count is not used.
// Two conferences of eight, no divisions; the tree's indexes are the league's
// own numbering of its 16 shipped teams.
void LeagueSeasonType2_BuildStructure(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);
// Two conferences of three divisions of five: the main league, also that of
// league type 4; its team list is the teams 0 to 29.
void LeagueZYVSeason_BuildStructure(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);

// The rule defaults, then the type's own levels; level 1 always keeps its default.
void LeagueSeasonType2_SetDefaultRules(RuleLevelSet* levels);
void LeagueZYVSeason_SetDefaultRules(RuleLevelSet* levels);
void LeagueZYVFranchise_SetDefaultRules(RuleLevelSet* levels);
void LeagueTournament_SetDefaultRules(RuleLevelSet* levels);
