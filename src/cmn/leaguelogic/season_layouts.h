#pragma once
// The team layouts of league types 2, 3 and 4 and the default rule levels of
// league type 2 (types 3 to 5 keep the rule defaults).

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

// The rule defaults, then the type's own levels.
void LeagueSeasonType2_SetDefaultRules(CZYVValueHolder* levels);
