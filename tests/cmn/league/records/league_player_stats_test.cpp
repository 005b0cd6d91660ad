/*
 * Checks the statistics records on their own, without a database: resetting, summing one record
 * into another, and the ratios worked out from the counters. The ratios must give a defined number
 * even when their divisor is 0.
 */
#include "cmn/league/records/league_player_stats.h"

#include <gtest/gtest.h>

TEST(LeaguePlayerStats, ResetAndAdd) {
  LeaguePlayerStats total{};
  total.goals = 7;
  total.Reset();
  // Reset gives kind 2, neither the 0 nor the 1 of a row read; Add then leaves kind, index and
  // year alone and sums the counters.
  EXPECT_EQ(total.kind, 2);
  EXPECT_EQ(total.goals, 0);
  total.playerIndex = 12;
  total.year = 2004;
  LeaguePlayerStats other{};
  other.kind = 1;
  other.playerIndex = 99;
  other.year = 1990;
  other.gamesPlayed = 3;
  other.shutouts = 2;
  total.Add(other);
  total.Add(other);
  EXPECT_EQ(total.kind, 2);
  EXPECT_EQ(total.playerIndex, 12);
  EXPECT_EQ(total.year, 2004);
  EXPECT_EQ(total.gamesPlayed, 6);
  EXPECT_EQ(total.shutouts, 4);
}

TEST(LeaguePlayerStats, DerivedSkaterFigures) {
  LeaguePlayerStats stats{};
  EXPECT_FLOAT_EQ(stats.GetShootingPercentage(), 0.0f);
  stats.goals = 2;
  EXPECT_FLOAT_EQ(stats.GetShootingPercentage(), 1.0f);
  stats.shots = 8;
  EXPECT_FLOAT_EQ(stats.GetShootingPercentage(), 0.25f);
  EXPECT_FLOAT_EQ(stats.GetF003Ratio(), 0.0f);
  stats.counterF002 = 4;
  stats.counterF003 = 1;
  EXPECT_FLOAT_EQ(stats.GetF003Ratio(), 0.25f);
}

TEST(LeagueGoalieStats, SavePercentageAndGoalsAgainstAverage) {
  // No shots count as 1.0 unless a goal went in; 21 goals on 20 shots would be -0.05 and is held
  // at 0.
  const struct {
    int32_t shots, goals;
    float expected;
  } cases[] = {{0, 0, 1.0f}, {0, 1, 0.0f}, {20, 21, 0.0f}, {20, 2, 0.9f}};
  for (const auto& c : cases) {
    LeagueGoalieStats stats{};
    stats.shotsAgainst = c.shots;
    stats.goalsAgainst = c.goals;
    EXPECT_FLOAT_EQ(stats.GetSavePercentage(), c.expected) << c.shots << " " << c.goals;
  }
  LeagueGoalieStats goalie{};
  goalie.goalsAgainst = 3;
  EXPECT_FLOAT_EQ(goalie.GetGoalsAgainstAverage(), 0.0f);
  goalie.goalieSeconds = 3600;
  EXPECT_FLOAT_EQ(goalie.GetGoalsAgainstAverage(), 3.0f);
}
