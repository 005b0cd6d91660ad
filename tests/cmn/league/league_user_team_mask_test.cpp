/*
 * Checks that the computer flags are saved as one bit mask, with a bit set for each user team, and
 * rebuilt from it on loading.
 */
#include <gtest/gtest.h>

#include "cmn/league/league.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/records_fixture.h"

namespace {

class UserTeamMask : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    Empty("'ATSL'");
    league->teamCount = LEAGUE_MAX_TEAMS;
    for (int i = 0; i < LEAGUE_MAX_TEAMS; ++i) league->computerFlags[i] = 1;
  }
};

TEST_F(UserTeamMask, UserTeamsRoundTripThroughStateThree) {
  for (const int user : {0, 5, 29}) league->computerFlags[user] = 0;
  league->SaveUserTeamMask();
  int32_t mask = 0;
  ASSERT_TRUE(LeagueStateValueReader().Read(3, &mask));
  // Bits 0, 5 and 29 give 0x1 + 0x20 + 0x20000000.
  EXPECT_EQ(uint32_t(mask), 0x20000021u);

  // Scrambles the flags so that loading has to write both zeros and ones.
  for (int i = 0; i < LEAGUE_MAX_TEAMS; ++i) league->computerFlags[i] = i % 2;
  league->LoadUserTeamMask();
  for (int i = 0; i < LEAGUE_MAX_TEAMS; ++i)
    EXPECT_EQ(league->computerFlags[i], i == 0 || i == 5 || i == 29 ? 0 : 1) << i;
}

TEST_F(UserTeamMask, WithoutTheStateEveryTeamIsAComputerTeam) {
  league->computerFlags[3] = 0;
  league->LoadUserTeamMask();
  for (int i = 0; i < LEAGUE_MAX_TEAMS; ++i) EXPECT_EQ(league->computerFlags[i], 1) << i;
}

}  // namespace
