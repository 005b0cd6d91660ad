#pragma once
// Index maps from the positions of values in league records to the slots of
// the match set-up and of the game result. Every map answers -1 for an index
// outside its range.

namespace LeagueColumnMap {
// Rule level 0-12 to the set-up's rule slot, and to the stored rule column.
int RuleToSetUpSlot(int index);
int RuleToStoredColumn(int index);
// Tweak level 0-30 to the set-up's tweak slot, and to the stored tweak column.
int TweakToSetUpSlot(int index);
int TweakToStoredColumn(int index);
// Player position code 0-4 to the set-up's position (1 to 5).
int PositionToSetUp(int index);
// The player record's first 12 attribute values (0-11).
int CommonAttributeToSetUp(int index);
// The 24 skater attribute values that follow (0-23).
int SkaterAttributeToSetUp(int index);
// The 21 goalie attribute values that follow (0-20).
int GoalieAttributeToSetUp(int index);
// The 23 values of a team's game result (0-22).
int TeamResultToSlot(int index);
// Home (0) and away (1) to the result's side.
int GameSideToResultSide(int index);
// The 26 team values of a game result (0-25).
int GameTeamStatToResultSlot(int index);
}  // namespace LeagueColumnMap
