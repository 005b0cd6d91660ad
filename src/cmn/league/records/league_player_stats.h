#pragma once
// A player's statistics for one year and kind, skater and goalie counters side
// by side, with the figures derived from them.

#include <cstdint>

struct LeaguePlayerStats {
  int32_t kind;  // 0 season, 1 playoffs, 2 none
  int32_t playerIndex;
  int32_t year;
  int32_t gamesPlayed;
  int32_t goals;
  int32_t assists;
  int32_t penaltyMinutes;
  int32_t starSelections;
  int32_t timeOnIce;  // seconds
  int32_t counterF008;
  int32_t plusMinus;
  int32_t shots;
  int32_t powerPlayGoals;
  int32_t shortHandedGoals;
  int32_t gameWinningGoals;
  int32_t gameTyingGoals;
  int32_t counterF002;
  int32_t counterF003;
  int32_t counterF009;
  int32_t counterF010;
  int32_t goalieSeconds;
  int32_t goalsAgainst;
  int32_t shotsAgainst;
  int32_t wins;
  int32_t losses;
  int32_t ties;
  int32_t shutouts;

  // Kind 2, every other field 0.
  void Reset();
  // Adds the counters (games played on), not kind, index or year.
  void Add(const LeaguePlayerStats& other);
  float GetShootingPercentage() const;
  float GetF003Ratio() const;
};
static_assert(sizeof(LeaguePlayerStats) == 27 * sizeof(int32_t));

// The goalie figures of the same record.
struct LeagueGoalieStats : LeaguePlayerStats {
  // Goals against per 60 minutes.
  float GetGoalsAgainstAverage() const;
  float GetSavePercentage() const;
};
