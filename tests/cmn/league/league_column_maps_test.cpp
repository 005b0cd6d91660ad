/*
 * Checks the maps that turn a league column's index into a slot. Each map is a plain function from
 * int to int, so one table of expected slots and one loop cover them all.
 */
#include "cmn/league/league_column_maps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Map = int (*)(int);

struct MapCase {
  const char* name;
  Map map;
  std::vector<int> slots;  // by index from 0; the next index answers -1
};

std::vector<int> Identity(int count) {
  std::vector<int> slots;
  for (int i = 0; i < count; ++i) slots.push_back(i);
  return slots;
}

TEST(LeagueColumnMaps, EveryMapGivesItsSlotsAndNothingOutsideItsRange) {
  namespace M = LeagueColumnMap;
  // The lists that are not Identity hold the jumps: common attribute 5 gives 16 and 6 goes back to
  // 9, the skater list skips 21 and the goalie list skips 9.
  const MapCase cases[] = {
      {"rule to set-up", M::RuleToSetUpSlot, Identity(13)},
      {"tweak to set-up", M::TweakToSetUpSlot, Identity(31)},
      {"rule to stored", M::RuleToStoredColumn, Identity(13)},
      {"tweak to stored", M::TweakToStoredColumn, Identity(31)},
      {"position", M::PositionToSetUp, {1, 2, 3, 4, 5}},
      {"common attribute", M::CommonAttributeToSetUp, {4, 5, 6, 7, 8, 16, 9, 10, 11, 13, 14, 15}},
      {"skater attribute",
       M::SkaterAttributeToSetUp,
       {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 25, 26}},
      {"goalie attribute",
       M::GoalieAttributeToSetUp,
       {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {"team result", M::TeamResultToSlot, Identity(23)},
      {"game side", M::GameSideToResultSide, {0, 1}},
      {"game team stat", M::GameTeamStatToResultSlot, Identity(26)},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t i = 0; i < c.slots.size(); ++i) EXPECT_EQ(c.map(int(i)), c.slots[i]) << "index " << i;
    // The list's length is the first index past the map's range: with five positions, index 5 must
    // answer -1.
    EXPECT_EQ(c.map(int(c.slots.size())), -1);
    EXPECT_EQ(c.map(-1), -1);
  }
}

}  // namespace
