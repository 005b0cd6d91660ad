#pragma once
// A team's record for one year and kind: results, goals, special teams, the
// home and away split, the last ten results and the streaks, with the figures
// the standings are sorted and shown by.

#include <cstdint>

enum LeagueResultCode : int32_t {
  LEAGUE_RESULT_NONE = 0,
  LEAGUE_RESULT_WIN = 1,
  LEAGUE_RESULT_TIE = 2,
  LEAGUE_RESULT_LOSS = 3,
  LEAGUE_RESULT_OVERTIME_LOSS = 4,
};

// Points for a win, an overtime loss, an overtime win and a tie (2, 1, 2, 1
// until a season mode sets its own).
void LeagueStandings_SetPointValues(int32_t win, int32_t overtimeLoss, int32_t overtimeWin, int32_t tie);
// The four values in the same order.
void LeagueStandings_GetPointValues(int32_t out[4]);

struct LeagueTeamStatsRecord {
  static constexpr int WORKING_COUNTERS = 7;
  static constexpr int LAST_TEN = 10;

  char name[40];
  int32_t wins, losses, ties, overtimeWins, overtimeLosses;
  int32_t goalsFor, goalsAgainst;
  int32_t powerPlays, powerPlayGoalsFor, powerPlayGoalsAgainst;
  int32_t timesShortHanded, shortHandedGoalsFor, shortHandedGoalsAgainst;
  int32_t teamIndex;
  int32_t working[WORKING_COUNTERS];  // working[0] is the shots count
  uint32_t lastTen[LAST_TEN];         // newest first
  int32_t winStreak, lossStreak, winlessStreak, unbeatenStreak;
  int32_t longestWinStreak, longestLossStreak, longestWinlessStreak, longestUnbeatenStreak;
  int32_t homeWins, homeLosses, homeTies;
  int32_t awayWins, awayLosses, awayTies;
  int32_t year;
  int32_t kind;  // 0 season, 1 playoffs, 2 none

  // Keeps the first two working counters.
  void Reset();
  // Advances the streaks by one result code; unknown codes change nothing.
  void AddResult(uint32_t code);
  int CountInLastTen(uint32_t code) const;
  int32_t GetPoints() const;
  float GetPointsPercentage() const;
  float GetPowerPlayPercentage() const;
  float GetPenaltyKillPercentage() const;
  float GetShootingPercentage() const;
  float GetShortHandedGoalRate() const;

 private:
  int32_t Games() const { return wins + losses + ties + overtimeWins + overtimeLosses; }
};
