/*
 * Checks the team trees, team selections and rule levels set up for each league type from 2 to 8.
 * A builder can fill two outputs: a tree whose nodes hold positions, and a selection that lists
 * the team ids at those positions. Either output may be null, and then only the other is filled. A
 * selection stops at 30 teams, so what a builder adds depends on how many are already there. Types
 * outside the range must leave their outputs as they were.
 */
#include "cmn/league/league_structures.h"

#include <vector>

#include "automation/level_sets.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/league/records/records_fixture.h"

namespace {

// A null node gives an empty list, because the loop tests the pointer before each count. It reads
// TeamCount(), while the tests on whole trees use CountTeams(), which includes the teams of the
// nodes below.
std::vector<int32_t> teamsOf(const LeagueTeamStructure* node) {
  std::vector<int32_t> teams;
  for (int i = 0; node && i < node->TeamCount(); ++i) teams.push_back(node->GetTeamByIndex(i));
  return teams;
}

// Copies the first count entries only; slots past count play no part in a comparison.
std::vector<int32_t> selected(const LeagueTeamSelection& selection) {
  return std::vector<int32_t>(selection.teams, selection.teams + selection.count);
}

// The second argument is a length, not an end: range(54, 5) gives 54, 55, 56, 57, 58.
std::vector<int32_t> range(int32_t first, int32_t count) {
  std::vector<int32_t> values;
  for (int32_t i = 0; i < count; ++i) values.push_back(first + i);
  return values;
}

}  // namespace

TEST(LeagueStructures, SingleTableLeaguesHoldTheirTeamsInOneNode) {
  const struct {
    int32_t type;
    const char* name;
    int32_t firstId, count;
  } cases[] = {{8, "DEL", 54, 14}, {7, "SM_LIIGA", 80, 13}, {6, "ELITE", 68, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    LeagueTeamStructure root;
    LeagueTeamSelection selection;
    League_BuildStructureForType(0, c.type, &root, &selection);
    EXPECT_STREQ(root.Name(), c.name);
    EXPECT_EQ(root.ChildCount(), 0);
    // The tree counts from 0 whatever the ids are: in type 8, position 0 stands for id 54 and
    // position 13 for id 67.
    EXPECT_EQ(teamsOf(&root), range(0, c.count));
    EXPECT_EQ(selected(selection), range(c.firstId, c.count));
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(selection.computerFlags[i], 1);
  }
}

TEST(LeagueStructures, TheTournamentSplitsItsTeamsIntoTwoPools) {
  // Not an unbroken run: 38, 43, 46 and 47 are left out, so a position cannot be turned into an id
  // by adding 34.
  const std::vector<int32_t> ids16 = {34, 35, 36, 37, 39, 40, 41, 42, 44, 45, 48, 49, 50, 51, 52, 53};
  // Counts 0 and 20 give the same result as 16. Pools hold positions in ids, so pool A of 16 opens
  // with 2, which is id 36, and pool A of 8 opens with 0, also id 36. Counts 12 and 3 take ids in
  // a row from 34 and deal them out in turn, even positions to pool A and odd ones to pool B.
  const struct {
    int32_t count;
    std::vector<int32_t> ids, poolA, poolB;
  } cases[] = {
      {0, ids16, {2, 12, 10, 6, 1, 14, 5, 0}, {15, 4, 3, 11, 8, 9, 13, 7}},
      {20, ids16, {2, 12, 10, 6, 1, 14, 5, 0}, {15, 4, 3, 11, 8, 9, 13, 7}},
      {16, ids16, {2, 12, 10, 6, 1, 14, 5, 0}, {15, 4, 3, 11, 8, 9, 13, 7}},
      {8, {36, 37, 39, 41, 48, 49, 50, 53}, {0, 6, 4, 3}, {7, 2, 1, 5}},
      {12, range(34, 12), {0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9, 11}},
      {3, {34, 35, 36}, {0, 2}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    LeagueTeamStructure root;
    LeagueTeamSelection selection;
    LeagueStructure_BuildTournament(c.count, &root, &selection);
    EXPECT_STREQ(root.Name(), "TOURNAMENT");
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_STREQ(root.Child(0)->Name(), "POOL_A");
    EXPECT_STREQ(root.Child(1)->Name(), "POOL_B");
    EXPECT_EQ(teamsOf(root.Child(0)), c.poolA);
    EXPECT_EQ(teamsOf(root.Child(1)), c.poolB);
    EXPECT_EQ(selected(selection), c.ids);
  }
}

TEST(LeagueStructures, AFullSelectionTakesNoMoreTeams) {
  LeagueTeamSelection selection;
  selection.count = 25;
  // Type 8 has 14 teams but only five slots are free, so ids 54 to 58 go in and the other nine are
  // dropped.
  LeagueStructure_BuildType8(0, nullptr, &selection);  // no root: only the selection
  EXPECT_EQ(selection.count, 30);
  EXPECT_EQ(std::vector<int32_t>(selection.teams + 25, selection.teams + 30), range(54, 5));
  LeagueStructure_BuildType6(0, nullptr, &selection);
  EXPECT_EQ(selection.count, 30);
  LeagueTeamStructure root;
  LeagueStructure_BuildType7(0, &root, nullptr);  // no selection: only the root
  EXPECT_EQ(root.TeamCount(), 13);
}

TEST(LeagueStructures, TypesOutsideTwoToEightBuildNothing) {
  for (int32_t type : {0, 1, 9}) {
    LeagueTeamStructure root;
    // The name is a marker: a builder that touched the root would replace it.
    root.SetName("KEPT");
    LeagueTeamSelection selection;
    League_BuildStructureForType(16, type, &root, &selection);
    EXPECT_STREQ(root.Name(), "KEPT");
    EXPECT_EQ(selection.count, 0);
  }
}

TEST(LeagueStructures, TheMainLayoutsGroupTheMainLeagueTeams) {
  const struct {
    int32_t type, teams, groups;
  } cases[] = {{2, 16, 2}, {3, 30, 2}, {4, 30, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    LeagueTeamStructure root;
    LeagueTeamSelection selection;
    League_BuildStructureForType(0, c.type, &root, &selection);
    EXPECT_EQ(root.CountTeams(), c.teams);
    EXPECT_EQ(root.ChildCount(), c.groups);
    EXPECT_EQ(root.Child(0)->CountTeams(), c.teams / 2);
    EXPECT_EQ(selection.count, c.teams);
  }
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the test that runs on RecordsTest
// needs a suite of its own.
class LeagueStructureRules : public RecordsTest {};

TEST_F(LeagueStructureRules, EachTypeSetsItsOwnLevels) {
  int32_t defaults[DB_RULE_COUNT] = {};
  dbDefaults_GetRuleDefaults(defaults);
  // Levels 0 to 12 (positions 1 to 13); level 1 always keeps the default.
  const struct {
    int32_t type;
    // A -1 means that the level must equal the value from dbDefaults_GetRuleDefaults. Type 4
    // differs from 2 and 3 only at level 12, and types 5 to 8 differ from one another only at
    // level 10.
    int32_t levels[13];
  } cases[] = {
      {2, {2, -1, 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 0}},
      {3, {2, -1, 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 0}},
      {4, {2, -1, 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 1}},
      {5, {2, -1, 2, 0, 1, 1, 0, 1, 1, 1, 2, 0, 0}},
      {6, {2, -1, 2, 0, 1, 1, 0, 1, 1, 1, 2, 0, 0}},
      {7, {2, -1, 2, 0, 1, 1, 0, 1, 1, 1, 5, 0, 0}},
      {8, {2, -1, 2, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    RuleLevelSet levels;
    // Filling every level with 77 first exposes one that the call fails to write, including level
    // 1, which must be set to its default and not just left alone.
    for (int k = 0; k < RuleLevelSet::kCount; ++k) levels.Set(k, 77);
    League_SetDefaultRulesForType(c.type, &levels);
    for (int level = 0; level < 13; ++level)
      EXPECT_EQ(levels.Get(level), c.levels[level] < 0 ? defaults[level] : c.levels[level]) << level;
  }
  RuleLevelSet untouched;
  League_SetDefaultRulesForType(9, &untouched);
  // Types 2 to 8 all set level 0 to 2, so a 0 here shows that type 9 did not write it.
  EXPECT_EQ(untouched.Get(0), 0);
}

TEST(LeagueStructures, TheMainTreeHoldsThirtyTeamsInSixDivisions) {
  for (int32_t type : {3, 4}) {
    LeagueTeamStructure root;
    LeagueTeamSelection selection;
    League_BuildStructureForType(0, type, &root, &selection);
    EXPECT_STREQ(root.Name(), "ZYV");
    EXPECT_EQ(root.CountTeams(), 30);
    // Indexing from the root runs through the whole tree in child order, so index 0 is in the
    // first division and index 29 in the last.
    EXPECT_EQ(root.GetTeamByIndex(0), 4) << "the first team of the first division of the first conference";
    EXPECT_EQ(root.GetTeamByIndex(29), 27);
    ASSERT_EQ(root.ChildCount(), 2);
    EXPECT_STREQ(root.Child(0)->Name(), "WESTERN_CONFERENCE");
    EXPECT_STREQ(root.Child(1)->Name(), "EASTERN_CONFERENCE");
    ASSERT_EQ(root.Child(1)->ChildCount(), 3);
    EXPECT_STREQ(root.Child(1)->Child(1)->Name(), "ATLANTIC_DIVISION");
    EXPECT_EQ(root.Child(1)->Child(1)->TeamCount(), 5);
    EXPECT_EQ(root.Child(1)->Child(1)->GetTeamByIndex(0), 17);
    ASSERT_EQ(selection.count, 30);
    for (int32_t i = 0; i < 30; ++i) {
      // The selection is in id order although the tree is not: the tree's first team is 4, the
      // selection's is 0.
      EXPECT_EQ(selection.teams[i], i);
      EXPECT_EQ(selection.computerFlags[i], 1);
    }
  }
}

TEST(LeagueStructures, ATeamListStopsAtThirty) {
  LeagueTeamSelection selection;
  for (int32_t i = 0; i < 25; ++i) LeagueStructure_AddToSelection(&selection, 100 + i);
  League_BuildStructureForType(0, 3, nullptr, &selection);
  ASSERT_EQ(selection.count, 30);
  // Slot 24 holds the last team added by hand, so the builder appended after it and did not start
  // again from slot 0.
  EXPECT_EQ(selection.teams[24], 124);
  for (int32_t i = 25; i < 30; ++i) EXPECT_EQ(selection.teams[i], i - 25) << "only the first five are taken";
}

TEST(LeagueStructures, ThePlayoffsOnlyTreeHasNoDivisions) {
  LeagueTeamStructure root;
  LeagueTeamSelection selection;
  League_BuildStructureForType(0, 2, &root, &selection);
  EXPECT_STREQ(root.Name(), "ZYV");
  ASSERT_EQ(root.ChildCount(), 2);
  // Positions in the selection, not ids: west opens with 3, which is id 9 below, and east with 9,
  // which is id 20. Together the two lists use each position from 0 to 15 once.
  const int32_t west[8] = {3, 4, 2, 14, 11, 6, 0, 5}, east[8] = {9, 7, 12, 10, 13, 15, 1, 8};
  for (int c = 0; c < 2; ++c) {
    const LeagueTeamStructure* conference = root.Child(c);
    EXPECT_EQ(conference->ChildCount(), 0);
    ASSERT_EQ(conference->TeamCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(conference->GetTeamByIndex(i), (c == 0 ? west : east)[i]);
  }
  const int32_t shipped[16] = {0, 2, 7, 9, 10, 11, 14, 17, 18, 20, 21, 25, 26, 27, 28, 29};
  ASSERT_EQ(selection.count, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(selection.teams[i], shipped[i]);
}
