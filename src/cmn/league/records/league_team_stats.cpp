/*
 * Keeps a team's running streaks and derives the standings figures from its counts. The point
 * values are one setting shared by all records and read at each call, so changing them changes the
 * points of records already filled. AddResult moves only the streaks; it does not touch wins,
 * losses or lastTen.
 */
#include "cmn/league/records/league_team_stats.h"

#include <algorithm>
#include <cstring>

namespace {

struct PointValues {
  int32_t win = 2, overtimeLoss = 1, overtimeWin = 2, tie = 1;
};
PointValues pointValues;

float percentOf(int32_t part, int32_t whole) { return whole > 0 ? float(part) * 100.0f / float(whole) : 0.0f; }

}  // namespace

void LeagueStandings_SetPointValues(int32_t win, int32_t overtimeLoss, int32_t overtimeWin, int32_t tie) {
  pointValues = PointValues{win, overtimeLoss, overtimeWin, tie};
}

void LeagueStandings_GetPointValues(int32_t out[4]) {
  out[0] = pointValues.win;
  out[1] = pointValues.overtimeLoss;
  out[2] = pointValues.overtimeWin;
  out[3] = pointValues.tie;
}

void LeagueTeamStatsRecord::Reset() {
  // Saved before the memset, which clears the whole record, and put back after it.
  const int32_t shots = working[0], kept = working[1];
  std::memset(this, 0, sizeof *this);
  working[0] = shots;
  working[1] = kept;
  teamIndex = -1;
  kind = 2;
}

void LeagueTeamStatsRecord::AddResult(uint32_t code) {
  switch (code) {
    case LEAGUE_RESULT_WIN:
      ++winStreak;
      lossStreak = 0;
      winlessStreak = 0;
      ++unbeatenStreak;
      longestWinStreak = std::max(longestWinStreak, winStreak);
      longestUnbeatenStreak = std::max(longestUnbeatenStreak, unbeatenStreak);
      break;
    // A tie ends both the win and the loss streak but extends the unbeaten and winless ones: from
    // zero, win, win, tie leaves winStreak 0, unbeatenStreak 3, winlessStreak 1 and
    // longestWinStreak 2.
    case LEAGUE_RESULT_TIE:
      ++winlessStreak;
      ++unbeatenStreak;
      winStreak = 0;
      lossStreak = 0;
      longestUnbeatenStreak = std::max(longestUnbeatenStreak, unbeatenStreak);
      longestWinlessStreak = std::max(longestWinlessStreak, winlessStreak);
      break;
    case LEAGUE_RESULT_LOSS:
    case LEAGUE_RESULT_OVERTIME_LOSS:
      ++lossStreak;
      ++winlessStreak;
      winStreak = 0;
      unbeatenStreak = 0;
      longestLossStreak = std::max(longestLossStreak, lossStreak);
      longestWinlessStreak = std::max(longestWinlessStreak, winlessStreak);
      break;
    default:
      break;
  }
}

int LeagueTeamStatsRecord::CountInLastTen(uint32_t code) const {
  // After Reset the empty places hold 0, so asking for LEAGUE_RESULT_NONE counts them.
  return int(std::count(lastTen, lastTen + LAST_TEN, code));
}

int32_t LeagueTeamStatsRecord::GetPoints() const {
  return wins * pointValues.win + ties * pointValues.tie + overtimeLosses * pointValues.overtimeLoss +
         overtimeWins * pointValues.overtimeWin;
}

float LeagueTeamStatsRecord::GetPointsPercentage() const {
  const int32_t games = Games();
  if (games <= 0 || pointValues.win <= 0) return 0.0f;
  // Measured against a plain win in every game: at 2 points a win, 3 wins and 1 loss give 6 of 8,
  // or 75.
  return float(GetPoints()) * 100.0f / float(games * pointValues.win);
}

float LeagueTeamStatsRecord::GetPowerPlayPercentage() const { return percentOf(powerPlayGoalsFor, powerPlays); }

float LeagueTeamStatsRecord::GetPenaltyKillPercentage() const {
  // Short-handed 20 times with 4 goals against gives 16 of 20, or 80.
  return percentOf(timesShortHanded - powerPlayGoalsAgainst, timesShortHanded);
}

float LeagueTeamStatsRecord::GetShootingPercentage() const { return percentOf(goalsFor, working[0]); }

float LeagueTeamStatsRecord::GetShortHandedGoalRate() const {
  return Games() > 0 ? percentOf(shortHandedGoalsFor, timesShortHanded) : 0.0f;
}
