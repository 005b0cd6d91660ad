/*
 * Resets and sums statistics records and derives ratios from them. Add walks the fields as one run
 * of int32_t starting at kind, so the constants here depend on the struct's declaration order: a
 * new counter must be an int32_t placed after year, and FIELD_COUNT must grow with it.
 */
#include "cmn/league/records/league_player_stats.h"

namespace {

constexpr int FIRST_COUNTER = 3;
constexpr int FIELD_COUNT = 27;
constexpr float PER_HOUR = 1.0f / 3600.0f;

int32_t* fields(LeaguePlayerStats* stats) { return &stats->kind; }
const int32_t* fields(const LeaguePlayerStats* stats) { return &stats->kind; }

}  // namespace

void LeaguePlayerStats::Reset() {
  *this = LeaguePlayerStats{};
  kind = 2;
}

void LeaguePlayerStats::Add(const LeaguePlayerStats& other) {
  int32_t* mine = fields(this);
  const int32_t* theirs = fields(&other);
  for (int i = FIRST_COUNTER; i < FIELD_COUNT; ++i) mine[i] += theirs[i];
}

float LeaguePlayerStats::GetShootingPercentage() const {
  if (shots > 0) return float(goals) / float(shots);
  return goals > 0 ? 1.0f : 0.0f;
}

float LeaguePlayerStats::GetF003Ratio() const { return counterF002 > 0 ? float(counterF003) / float(counterF002) : 0.0f; }

float LeagueGoalieStats::GetGoalsAgainstAverage() const {
  // 6 goals in 7200 seconds are 6 over 2 hours, so 3.0.
  return goalieSeconds > 0 ? float(goalsAgainst) / (float(goalieSeconds) * PER_HOUR) : 0.0f;
}

float LeagueGoalieStats::GetSavePercentage() const {
  if (shotsAgainst > 0) {
    const float x = float(goalsAgainst) / float(shotsAgainst);
    // 5 goals on 50 shots give 0.9; more goals than shots give 0 instead of a negative figure.
    return x <= 1.0f ? 1.0f - x : 0.0f;
  }
  return goalsAgainst > 0 ? 0.0f : 1.0f;
}
