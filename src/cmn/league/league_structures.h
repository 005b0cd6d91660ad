#pragma once
// The team layouts and default rule levels by league type: the single-table
// leagues 6, 7 and 8 and the tournament's layout here, the layouts of types 2
// to 4 and the rule levels of types 2 to 5 from the league logic.

#include <cstdint>

class RuleLevelSet;
class LeagueTeamStructure;
struct LeagueTeamSelection;

// Appends a team id with flag 1 while the selection (when given) holds fewer
// than 30 teams.
void LeagueStructure_AddToSelection(LeagueTeamSelection* selection, int32_t team);

// A node holding count consecutive positions from firstPosition; the team ids
// firstId .. firstId + count - 1 are appended to the selection.
LeagueTeamStructure LeagueStructure_RangeNode(const char* name, int32_t firstPosition, int32_t firstId, int32_t count,
                                              LeagueTeamSelection* selection);

// Each builds its layout into the root (when given) and appends its team ids
// to the selection (when given). Only the tournament uses the team count: 8
// and 16 have fixed pools, 0 or above 16 means 16, and any other count splits
// the positions into even ("POOL_A") and odd ("POOL_B").
void LeagueStructure_BuildType8(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);
void LeagueStructure_BuildType7(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);
void LeagueStructure_BuildType6(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);
void LeagueStructure_BuildTournament(int32_t teamCount, LeagueTeamStructure* root, LeagueTeamSelection* selection);

// The 13 rule levels, level i at the rules reader's place for it.
void LeagueRules_ReadDefaults(RuleLevelSet* levels);
void LeagueRules_SetLevel(RuleLevelSet* levels, int level, int32_t value);
// The defaults, then the single-table leagues' own levels.
void LeagueRules_SetDefaultsType8(RuleLevelSet* levels);
void LeagueRules_SetDefaultsType7(RuleLevelSet* levels);
void LeagueRules_SetDefaultsType6(RuleLevelSet* levels);

// By league type 2 to 8; any other type does nothing.
void League_BuildStructureForType(int32_t teamCount, int32_t type, LeagueTeamStructure* structure,
                                  LeagueTeamSelection* selection);
void League_SetDefaultRulesForType(int32_t type, RuleLevelSet* levels);
// The rule levels a league of the type starts from: the type's own for types
// 2 to 8, the database's defaults for any other (the exhibition league, no
// league). A new league and a restore of the rules both take them from here.
void League_DefaultRules(int32_t type, RuleLevelSet* levels);
