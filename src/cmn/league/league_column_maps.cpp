/*
 * Bounds-checks each record index, then moves it by identity, a fixed offset or a lookup table; no
 * state is kept.
 */
#include "cmn/league/league_column_maps.h"

namespace {
int Identity(int index, int count) { return index >= 0 && index < count ? index : -1; }

template <int N>
int FromTable(int index, const int (&slots)[N]) {
  return index >= 0 && index < N ? slots[index] : -1;
}

// The sixth value goes out of order to slot 16, and slot 12 is left unused: index 5 gives 16,
// index 6 gives 9.
constexpr int kCommonAttributeSlots[12] = {4, 5, 6, 7, 8, 16, 9, 10, 11, 13, 14, 15};
}  // namespace

namespace LeagueColumnMap {
int RuleToSetUpSlot(int index) { return Identity(index, 13); }
int RuleToStoredColumn(int index) { return Identity(index, 13); }
int TweakToSetUpSlot(int index) { return Identity(index, 31); }
int TweakToStoredColumn(int index) { return Identity(index, 31); }
int PositionToSetUp(int index) { return index >= 0 && index < 5 ? index + 1 : -1; }
int CommonAttributeToSetUp(int index) { return FromTable(index, kCommonAttributeSlots); }
// Slot 21 is skipped.
int SkaterAttributeToSetUp(int index) {
  // The range check comes first so that the offsets below only see 0 to 23.
  if (index < 0 || index >= 24) return -1;
  // Index 18 gives slot 20, index 19 gives 22.
  return index < 19 ? index + 2 : index + 3;
}
// Slot 9 is skipped.
int GoalieAttributeToSetUp(int index) {
  if (index < 0 || index >= 21) return -1;
  // Index 6 gives slot 8, index 7 gives 10.
  return index < 7 ? index + 2 : index + 3;
}
int TeamResultToSlot(int index) { return Identity(index, 23); }
int GameSideToResultSide(int index) { return Identity(index, 2); }
int GameTeamStatToResultSlot(int index) { return Identity(index, 26); }
}  // namespace LeagueColumnMap
