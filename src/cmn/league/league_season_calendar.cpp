/*
 * Holds a season's team tree and writes the calendar periods the season runs through. Both
 * calendar builders start from the season's first league day, find the day after the last
 * scheduled game and turn fixed dates of the following year into league days. The main calendar
 * clears old playoff games before it looks for that last day, because they would push it back. The
 * short calendar clears nothing.
 */
#include "cmn/league/league_season_calendar.h"

#include <new>

#include "cmn/db_/db_file_ops.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_team_structure.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"

namespace {

enum Month { JANUARY = 0, FEBRUARY = 1, MARCH = 2, JUNE = 5, JULY = 6, SEPTEMBER = 8 };

int yearOf(uint16_t day) {
  int year = 0;
  DATE_toymd(day, &year, nullptr, nullptr, nullptr);
  return year;
}

// A day of the month counted from 1, as the calendar is written.
uint16_t dayOf(int year, int month, int day) { return DATE_fromymd(nullptr, year, month, day - 1); }

// The day after the schedule's last game (see League_DayAfterLastGame).
uint16_t dayAfterLastGame(uint16_t seasonStart) {
  LeagueGameReader games;
  return League_DayAfterLastGame(&games, nullptr, seasonStart);
}

}  // namespace

LeagueSeasonStructureOwner::~LeagueSeasonStructureOwner() { delete structure; }

// The clone is made before the old tree is freed, so a failed clone leaves the held tree in place,
// and node may itself belong to that tree.
void LeagueSeasonStructureOwner::SetStructure(const LeagueTeamStructure& node) {
  LeagueTeamStructure* copy = node.Clone();
  if (!copy) {
    PRINT_print(PRINT_DATABASE, "LeagueSeasonStructureOwner::SetStructure - no room for the tree\n");
    return;
  }
  delete structure;
  structure = copy;
}

LeagueSeasonCommon::LeagueSeasonCommon() {
  structure = new (std::nothrow) LeagueTeamStructure;
  if (structure)
    League_BuildStructureForType(0, LEAGUE_TYPE_SEASON, structure, nullptr);
  else
    PRINT_print(PRINT_DATABASE, "LeagueSeasonCommon - no room for the tree\n");
}

void LeagueSeasonCommon::ClearPlayoffGames(uint16_t seasonStart) {
  if (yearOf(seasonStart) == LEAGUE_FIRST_SEASON_YEAR) return;
  LeagueGameReader games;
  games.ReadAllGames();
  LeagueGameWriter schedule;
  LeagueGameStatsWriter stats;
  for (int32_t i = 0; i < games.Count(); ++i) {
    LeagueGameRecord game;
    // Regular season games have a round of 0 or less and stay.
    if (!games.GetGame(i, &game) || game.round <= 0) continue;
    schedule.DeleteGame(game);
    stats.Delete(game.index);
  }
}

void LeagueSeasonCommon::BuildCalendar(uint16_t S, uint16_t E, int32_t year) {
  ClearPlayoffGames(S);
  WritePeriods(S, E, dayAfterLastGame(S), year);
}

void LeagueSeasonCommon::BuildCalendar(uint16_t S, int32_t year) {
  ClearPlayoffGames(S);
  // Read after the clearing, so L follows the last game that remains; L - 1 is that game's own day
  // and closes the regular season.
  const uint16_t L = dayAfterLastGame(S);
  WritePeriods(S, uint16_t(L - 1), L, year);
}

void LeagueSeasonCommon::WritePeriods(uint16_t S, uint16_t E, uint16_t L, int32_t year) {
  // 25 February after the season start; a fixed year would leave it behind
  // every season after the first.
  const int next = year + 1;
  // With year 2003 this is the league day of 25 February 2004; dayOf hands on 24, as the date
  // routine counts days from 0.
  const uint16_t february25 = dayOf(next, FEBRUARY, 25);
  const uint16_t march22 = dayOf(next, MARCH, 22);
  struct Period {
    int32_t type;
    // Both ends are league days, equal for a one-day period. E must be at least 2, or E - 2 wraps
    // round in 16 bits.
    uint16_t start, end;
  } const periods[] = {
      {6, february25, february25},
      {11, dayOf(next, MARCH, 21), dayOf(next, MARCH, 21)},
      {9, march22, march22},
      {21, S, march22},
      {1, S, march22},
      {15, dayOf(next, SEPTEMBER, 30), dayOf(next, SEPTEMBER, 30)},
      {3, dayOf(next, JUNE, 8), dayOf(next, JUNE, 8)},
      {16, dayOf(next, JUNE, 11), dayOf(next, JUNE, 11)},
      {2, dayOf(next, JUNE, 30), dayOf(next, JUNE, 30)},
      {20, dayOf(next, JUNE, 29), dayOf(next, JUNE, 29)},
      {4, dayOf(next, JUNE, 10), dayOf(next, JUNE, 10)},
      {8, L, L},
      {13, dayOf(next, JULY, 30), dayOf(next, JULY, 30)},
      {12, dayOf(next, JULY, 1), dayOf(next, JULY, 1)},
      {14, S, E},
      {18, uint16_t(E - 1), uint16_t(E - 1)},
      {19, uint16_t(E - 2), uint16_t(E - 2)},
  };
  LeagueCalendarWriter writer;
  for (const Period& period : periods) writer.WritePeriod(period.start, period.end, period.type);
}

// The year is taken from S: a start in October 2003 gives 31 January 2004. S must fall before the
// new year for this to be the coming January.
void LeagueSeasonStructureHolder::BuildCalendar(uint16_t S) {
  const uint16_t L = dayAfterLastGame(S);
  // The end of January after the season start, for the same reason.
  const uint16_t january31 = dayOf(yearOf(S) + 1, JANUARY, 31);
  LeagueCalendarWriter writer;
  writer.WritePeriod(january31 - 1, january31 - 1, 11);
  writer.WritePeriod(january31, january31, 9);
  writer.WritePeriod(S, january31, 21);
  writer.WritePeriod(L, L, 8);
  writer.WritePeriod(S, L, 14);
}
