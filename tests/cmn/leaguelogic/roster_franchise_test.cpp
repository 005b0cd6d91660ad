/*
 * Checks what a roster brain offers when the current league is a franchise: today's game, the
 * general manager's record, the unused draft picks, payroll, morale and the medical level. The
 * fixture writes its database rows first and then puts the franchise into the league holder, where
 * the brains find it. Brains of one team share a block, so building a later one can renew what an
 * earlier one shows.
 */
#include <gtest/gtest.h>

#include <memory>

#include "active_league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "platform/text/date.h"
#include "roster_fixture.h"

namespace {

// A franchise league current, with the fixture team's general manager and
// draft picks.
class RosterBrainFranchise : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    Empty("'ADMG'");
    Run("insert into 'ADMG' set 'ADMG'.'XDNI' = %d4 and 'ADMG'.'ALAS' = %d4 and 'ADMG'.'GPUE' = %d4\n", FIXTURE_TEAM,
        0, 4);
    Empty("'_PDL'");
    // 255 in the last column marks a pick as unused; a player number there means that it is spent.
    AddPick(1, 255);
    AddPick(2, 42);  // already drafted
    franchise = std::make_unique<FranchiseLeague>();
    // Months and days count from zero, so this is 21 October.
    DATE_fromymd(&franchise->currentDay, 2003, 9, 20);
    League_GetCurrent()->league = franchise.get();
  }
  void TearDown() override {
    // The holder gets the fixture's league back before the franchise is destroyed, so it is not
    // left pointing at a dead object.
    League_GetCurrent()->league = league.get();
    franchise.reset();
    RosterFixtureTest::TearDown();
  }
  void AddPick(int32_t index, int32_t player) {
    Run("insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'NUOR' = %d4 and "
        "'_PDL'.'_NWO' = %d4 and '_PDL'.'YALP' = %d4\n",
        index, FIXTURE_TEAM, 1, FIXTURE_TEAM, player);
  }
  std::unique_ptr<FranchiseLeague> franchise;
};

}  // namespace

TEST_F(RosterBrainFranchise, TheBlockKnowsTodaysGameItsManagerAndItsUnusedPicks) {
  uint16_t tomorrow = 0;
  DATE_fromymd(&tomorrow, 2003, 9, 21);
  ScheduleGame(franchise->currentDay, 5, FIXTURE_TEAM);
  ScheduleGame(tomorrow, FIXTURE_TEAM, 6);
  WriteTeam({{0, 0, 20}, {4, 0, 20}});
  {
    RosterBrain brain(FIXTURE_TEAM);
    EXPECT_EQ(brain.LeagueType(), LEAGUE_TYPE_FRANCHISE);
    EXPECT_EQ(brain.Block()->playsToday, 1);
    EXPECT_EQ(brain.Block()->todaysGame.away, FIXTURE_TEAM);
    EXPECT_EQ(brain.Block()->gm.upgrades[UPGRADE_EQUIPMENT], 4);
    ASSERT_EQ(brain.Block()->draftPicks.size(), 1u);
    EXPECT_EQ(brain.Block()->draftPicks[0].index, 1);
    AddPick(3, 255);
    // The row just added is not in the loaded block until this refresh. Afterwards picks 1 and 3
    // count as unused and pick 2 is still left out.
    RosterBrain_RefreshAllDraftPicks();
    EXPECT_EQ(brain.Block()->draftPicks.size(), 2u);
    // A new day is looked up again by the next brain of the team.
    franchise->currentDay = tomorrow;
    RosterBrain second(FIXTURE_TEAM);
    // The first brain is asked, not the second: the shared block now holds tomorrow's game, in
    // which the team is at home.
    EXPECT_EQ(brain.Block()->todaysGame.home, FIXTURE_TEAM);
    EXPECT_EQ(brain.Block()->leagueDate, tomorrow);
  }
}

TEST_F(RosterBrainFranchise, UpdatePayrollWritesTheSumOfTheSalaries) {
  WriteTeam({{0, 0, 20}, {1, 0, 20}, {4, 0, 20}});
  {
    RosterBrain brain(FIXTURE_TEAM);
    brain.SetMoneyAndYears(0, 2, 1000000);
    brain.SetMoneyAndYears(1, 1, 2500000);
    brain.SetMoneyAndYears(2, 3, 700000);
    // Years do not weigh in: 1000000 + 2500000 + 700000 = 4200000, whatever the contract lengths.
    ASSERT_TRUE(brain.UpdatePayroll());
  }
  LeagueGMRecord gm{};
  ASSERT_EQ(LeagueGMInfoReader().ReadGM(FIXTURE_TEAM, &gm), 0);
  EXPECT_EQ(gm.sala, 4200000u);
}

TEST_F(RosterBrainFranchise, UpdateMoraleStoresTheManagersMoraleOnDressedPlayers) {
  Run("update 'ADMG' set 'ADMG'.'AROM' = %d4 where 'ADMG'.'XDNI' = %d4\n", -30, FIXTURE_TEAM);
  WriteTeam({{0, 0, 20, true}, {1, 0, 20, false}});
  {
    RosterBrain brain(FIXTURE_TEAM);
    ASSERT_TRUE(brain.UpdateMorale());
  }
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.Block()->players[0].morale, -30) << "100 - 30 = 70: stored as 70 - 100";
  EXPECT_EQ(brain.Block()->players[1].morale, 0) << "undressed players are left";
}

// The condition rules scale a franchise team's injuries by its brain's team
// value: the medical upgrade level. Other leagues give 0.
TEST_F(RosterBrainFranchise, AFranchiseBrainIsOfKindFourAndAnswersItsMedicalLevel) {
  Run("update 'ADMG' set 'ADMG'.'GPUM' = %d4 where 'ADMG'.'XDNI' = %d4\n", 7, FIXTURE_TEAM);
  WriteTeam({{0, 0, 20}, {4, 0, 20}});
  {
    RosterBrain brain(FIXTURE_TEAM);
    EXPECT_EQ(brain.Kind(), LEAGUE_TYPE_FRANCHISE);
    EXPECT_EQ(brain.TeamValue(), 7);
  }
  ActiveLeague season(LEAGUE_TYPE_SEASON);
  League_GetCurrent()->league = &season;
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.Kind(), LEAGUE_TYPE_SEASON);
  EXPECT_EQ(brain.TeamValue(), 0);
  // `season` is a local, so the holder must stop pointing at it before the test returns.
  League_GetCurrent()->league = franchise.get();
}
