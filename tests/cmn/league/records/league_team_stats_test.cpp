/*
 * Checks the arithmetic of a statistics record: resetting, adding results to streaks, points,
 * percentages and counting recent results. The points per result are global values that outlive a
 * record, so a test that changes them has to put them back.
 */
#include "cmn/league/records/league_team_stats.h"

#include <gtest/gtest.h>

namespace {

// Zeroed before Reset, because Reset leaves the first two working counters as they are.
LeagueTeamStatsRecord cleared() {
  LeagueTeamStatsRecord record{};
  record.Reset();
  return record;
}

}  // namespace

TEST(LeagueTeamStats, ResetKeepsTheFirstTwoWorkingCounters) {
  LeagueTeamStatsRecord record{};
  record.wins = 4;
  record.working[0] = 30;
  record.working[1] = 20;
  record.working[2] = 10;
  record.lastTen[3] = LEAGUE_RESULT_WIN;
  record.Reset();
  EXPECT_EQ(record.wins, 0);
  EXPECT_EQ(record.working[0], 30);
  EXPECT_EQ(record.working[1], 20);
  EXPECT_EQ(record.working[2], 0);
  EXPECT_EQ(record.lastTen[3], 0u);
  // A reset record names no team, and its kind 2 is neither the season's 0 nor the playoffs' 1.
  EXPECT_EQ(record.teamIndex, -1);
  EXPECT_EQ(record.kind, 2);
}

TEST(LeagueTeamStats, StreaksFollowTheResults) {
  LeagueTeamStatsRecord record = cleared();
  // Two wins bring both the win and the unbeaten streak to 2. Code 2 ends the win streak but
  // extends the unbeaten one to 3 and starts a winless one. Code 3 ends the unbeaten streak,
  // making one loss and two winless games. The unknown code 9 changes nothing.
  for (uint32_t code : {1u, 1u, 2u, 3u, 9u})
    record.AddResult(code);
  EXPECT_EQ(record.winStreak, 0);
  EXPECT_EQ(record.lossStreak, 1);
  EXPECT_EQ(record.winlessStreak, 2);
  EXPECT_EQ(record.unbeatenStreak, 0);
  EXPECT_EQ(record.longestWinStreak, 2);
  EXPECT_EQ(record.longestUnbeatenStreak, 3);
  EXPECT_EQ(record.longestLossStreak, 1);
  EXPECT_EQ(record.longestWinlessStreak, 2);
  // Counts as a loss: the loss streak goes from 1 to 2 and the winless streak from 2 to 3.
  record.AddResult(LEAGUE_RESULT_OVERTIME_LOSS);
  EXPECT_EQ(record.lossStreak, 2);
  EXPECT_EQ(record.longestWinlessStreak, 3);
}

TEST(LeagueTeamStats, PointsAndPercentages) {
  LeagueTeamStatsRecord record = cleared();
  record.wins = 10;
  record.losses = 5;
  record.ties = 3;
  record.overtimeWins = 1;
  record.overtimeLosses = 1;
  // Ten wins give 20, three ties 3 and the two overtime games 3 together. Of the 40 points that 20
  // games could bring, 26 are 65 percent.
  EXPECT_EQ(record.GetPoints(), 26);
  EXPECT_FLOAT_EQ(record.GetPointsPercentage(), 65.0f);
  EXPECT_FLOAT_EQ(record.GetShortHandedGoalRate(), 0.0f);  // never short-handed
  record.powerPlays = 40;
  record.powerPlayGoalsFor = 10;
  record.timesShortHanded = 50;
  record.powerPlayGoalsAgainst = 5;
  record.shortHandedGoalsFor = 2;
  record.goalsFor = 30;
  // The first working counter is the number of shots that the shooting percentage divides by: 30
  // goals from 300 shots are 10 percent.
  record.working[0] = 300;
  EXPECT_FLOAT_EQ(record.GetPowerPlayPercentage(), 25.0f);
  // 45 of the 50 short-handed situations passed without a goal against.
  EXPECT_FLOAT_EQ(record.GetPenaltyKillPercentage(), 90.0f);
  EXPECT_FLOAT_EQ(record.GetShootingPercentage(), 10.0f);
  EXPECT_FLOAT_EQ(record.GetShortHandedGoalRate(), 4.0f);

  LeagueStandings_SetPointValues(3, 1, 2, 1);
  EXPECT_EQ(record.GetPoints(), 30 + 3 + 1 + 2);
  LeagueStandings_SetPointValues(0, 1, 2, 1);  // no points for a win: no percentage, no division by zero
  EXPECT_FLOAT_EQ(record.GetPointsPercentage(), 0.0f);
  // Later tests would otherwise count points with no value for a win.
  LeagueStandings_SetPointValues(2, 1, 2, 1);

  const LeagueTeamStatsRecord none = cleared();
  EXPECT_FLOAT_EQ(none.GetPointsPercentage(), 0.0f);
  EXPECT_FLOAT_EQ(none.GetPowerPlayPercentage(), 0.0f);
  // Without a short-handed situation the result is 0, not 100.
  EXPECT_FLOAT_EQ(none.GetPenaltyKillPercentage(), 0.0f);
  EXPECT_FLOAT_EQ(none.GetShootingPercentage(), 0.0f);
}

TEST(LeagueTeamStats, CountsCodesInTheLastTen) {
  LeagueTeamStatsRecord record = cleared();
  const uint32_t lastTen[] = {1, 1, 3, 2, 4, 1, 0, 0, 0, 0};
  std::copy(lastTen, lastTen + 10, record.lastTen);
  EXPECT_EQ(record.CountInLastTen(LEAGUE_RESULT_WIN), 3);
  // The unfilled places at the end hold code 0 and are counted like any other code.
  EXPECT_EQ(record.CountInLastTen(LEAGUE_RESULT_NONE), 4);
  EXPECT_EQ(record.CountInLastTen(LEAGUE_RESULT_OVERTIME_LOSS), 1);
}
