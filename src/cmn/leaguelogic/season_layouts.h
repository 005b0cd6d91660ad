#pragma once
// The team layouts of league types 2, 3 and 4 and the default rule levels of
// league types 2 to 5.

#include <cstdint>

class CZYVValueHolder;
class LeagueTeamStructure;
struct LeagueTeamSelection;

// Each fills the tree (when given) with its layout, positions in the league's
// own team list, and appends the ids it places to the selection (when given,
// while it holds fewer than 30), each with flag 1. The team count is not used.
void LeagueSeasonType2_BuildStructure(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);
// The main league layout, also that of league type 4.
void LeagueZYVSeason_BuildStructure(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);
void LeagueZYVFranchiseSeason_BuildStructure(int32_t teamCount, LeagueTeamStructure* root,
                                             LeagueTeamSelection* selection);

// The rule defaults, then the type's own levels.
void LeagueSeasonType2_SetDefaultRules(CZYVValueHolder* levels);
void LeagueZYVSeason_SetDefaultRules(CZYVValueHolder* levels);
void LeagueZYVFranchiseSeason_SetDefaultRules(CZYVValueHolder* levels);
void LeagueSeasonType5_SetDefaultRules(CZYVValueHolder* levels);
