/*
 * Tests who retires from a team, the roll that decides it, the yearly change in a player's
 * modifiers and the whole season step in Retirement_Run. Rosters are written with chosen birth
 * years, and ages count from the season year 2003. The code draws from the runtime random
 * generator, so each test seeds it right before the call and mostly repeats over many seeds, to
 * show a result does not hang on luck.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/retirement.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "franchise_fixture.h"

namespace {

class RetirementTest : public FranchiseTest {
 protected:
  // Skaters and goalies born in the year, the first skater born in `first`.
  void WriteAges(int32_t skaters, int32_t goalies, int32_t year, int32_t first) {
    std::vector<FixtureRow> rows;
    // Position codes 0 to 3 are spread over the skaters; goalies have 4.
    for (int32_t i = 0; i < skaters; ++i) rows.push_back({i % 4, 0, 20, false, {}, NONE, -1, i ? year : first, 500000, 1});
    for (int32_t i = 0; i < goalies; ++i) rows.push_back({4, 0, 20, false, {}, NONE, -1, year, 500000, 1});
    WriteTeam(rows);
  }
};

}  // namespace

TEST_F(RetirementTest, AFortyThreeYearOldBeyondTheSkaterLimitRetiresWithReasonFour) {
  WriteAges(24, 2, 1978, 2003 - 43);
  for (uint32_t seed = 1; seed <= 20; ++seed)
    for (bool easy : {false, true}) {
      RUNTIME_srand(seed);
      RosterBrain roster(FIXTURE_TEAM);
      RetireCandidate out[RETIRE_ENTRIES];
      const int32_t n = Retirement_ChooseCandidates(roster, easy, out);
      ASSERT_GE(n, 1);
      EXPECT_EQ(out[0].player, FIXTURE_FIRST_INDEX);
      EXPECT_EQ(out[0].reason, RETIRE_TOO_OLD);
      // The age index is the age less 19, here 43 - 19 = 24, and does not go below 0.
      EXPECT_EQ(out[0].ageIndex, 24);
      // In easy mode only the too old and the old go; nobody here is old.
      if (easy) {
        EXPECT_EQ(n, 1);
      }
    }
}

TEST_F(RetirementTest, TwentyTwoSkatersAndThreeGoaliesGiveNoCandidates) {
  // Everybody is 43 or older, so only the head counts can keep the list empty: neither skaters nor
  // goalies are over their limit.
  WriteAges(22, 3, 1960, 1950);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    RUNTIME_srand(seed);
    RosterBrain roster(FIXTURE_TEAM);
    RetireCandidate out[RETIRE_ENTRIES];
    EXPECT_EQ(Retirement_ChooseCandidates(roster, false, out), 0);
  }
}

TEST_F(RetirementTest, TheRollTakesTheLastStayChanceForAgesPastTheTable) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // A second generator with the same seed foretells the draw Retirement_Roll will make, so each
    // outcome is checked exactly and not by frequency. This holds as long as the roll uses the
    // first number drawn.
    RuntimeRandom probe;
    probe.Seed(seed);
    const int32_t draw = probe.Next() % 100;
    RUNTIME_srand(seed);
    // With a stay chance of 10 a player goes on draws 0 to 89 and stays on 90 to 99.
    EXPECT_EQ(Retirement_Roll(30, false), draw < 90) << seed;  // stay chance 10 at 42 and beyond
    RUNTIME_srand(seed);
    EXPECT_EQ(Retirement_Roll(0, true), draw < 25) << seed;  // 120 - 95 for a created player
  }
  EXPECT_EQ(Retirement_AgeIndex(2000, 2003), 0);
  EXPECT_EQ(Retirement_AgeIndex(1965, 2003), 19);
}

TEST_F(RetirementTest, AFortyYearOldFreeAgentIsNotRetiredByTheSeasonStep) {
  franchise->teamCount = 1;
  WriteAges(20, 2, 1978, 1978);
  LeaguePlayerRecord record{};
  std::snprintf(record.lastName, sizeof record.lastName, "Veteran");
  record.birthYear = 2003 - 40;
  const int32_t id = nextIndex++;
  ASSERT_TRUE(LeaguePlayerContractWriter().InsertLeaguePlayer(&record, id, id, true));
  Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", id);
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    RUNTIME_srand(seed);
    Retirement_Run();
    // The runs build on one another in the same database, so he must survive ten season steps in a
    // row.
    ASSERT_GE(FreeAgentPool().FindPlayer(id), 0) << seed;
  }
}

TEST_F(RetirementTest, YoungPlayersNeverDeclineAndAge38WithoutARollLosesOneLevel) {
  WriteAges(2, 0, 2003 - 20, 2003 - 38);
  std::vector<int32_t> before(4);
  {
    RosterBrain roster(FIXTURE_TEAM);
    for (int k = 0; k < 4; ++k) before[k] = roster.Block()->players[0].modifiers[k];
  }
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    RUNTIME_srand(seed);
    RosterBrain roster(FIXTURE_TEAM);
    // A copy, because Retirement_AgePlayer changes the block in place and a reference would
    // compare the new values with themselves.
    const LeaguePlayerRecord young = roster.Block()->players[1];
    Retirement_AgePlayer(roster, 1);
    for (int k = 0; k < 4; ++k) EXPECT_GE(roster.Block()->players[1].modifiers[k], young.modifiers[k]) << seed;
  }
  // Index 19: potential 20 + 50 is below 80, so the first value rolls only
  // when rand % 20 >= 18; a seed that misses gives the table's step of -1.
  const uint32_t seed = FindSeed([](RuntimeRandom& r) { return r.Next() % 20 < 18; });
  RUNTIME_srand(seed);
  RosterBrain roster(FIXTURE_TEAM);
  const int32_t first = roster.Block()->players[0].modifiers[0];
  Retirement_AgePlayer(roster, 0);
  // A modifier already at 0 stays there.
  EXPECT_EQ(roster.Block()->players[0].modifiers[0], std::max(first - 1, 0));
}

TEST_F(RetirementTest, TheSeasonStepDeletesTheRetiredAndKeepsTheRosterValid) {
  franchise->teamCount = 1;
  franchise->computerFlags[FIXTURE_TEAM] = 0;  // a user team: the easy mode
  std::vector<FixtureRow> rows = ValidTeam();
  // The valid team is made far too young to retire, leaving the two 44-year-olds below as the only
  // old players.
  for (FixtureRow& row : rows) row.birthYear = 2001, row.years = 1;
  for (int32_t year : {2003 - 44, 2003 - 44, 2001}) rows.push_back({0, 0, 10, false, {}, NONE, 60 + int32_t(rows.size()), year, 0, 1});
  WriteTeam(rows);  // 23 skaters: one too many
  // Ids are given in row order, so the last three rows end at nextIndex - 1.
  const int32_t first = nextIndex - 3, second = nextIndex - 2;
  RUNTIME_srand(5);
  Retirement_Run();
  RosterBrain roster(FIXTURE_TEAM);
  // One skater over the limit means one retirement, even though two are equally old.
  EXPECT_EQ(roster.GetPlayerCount(), int32_t(rows.size()) - 1);
  EXPECT_EQ(roster.FindPositionById(first), -1);
  EXPECT_GE(roster.FindPositionById(second), 0) << "the excess was used up";
  LeagueContract contract;
  EXPECT_FALSE(LeaguePlayerContractWriter().ReadMoneyAndYears(first, &contract)) << "his league row is deleted";
  EXPECT_TRUE(LeaguePlayerContractWriter().ReadMoneyAndYears(second, &contract));
  EXPECT_EQ(RosterLineBuilder(FIXTURE_TEAM).Validate(), ROSTER_CHECK_VALID);
}
