/*
 * Splits a day's league work into steps that share one pattern: Step works and moves done on, and
 * the completion fraction is derived from done. The simulation task gathers its games when
 * constructed and handles one per step, while the calendar and rookie tasks do everything in a
 * single step. A rookie step that returns 0 for a missing object still leaves its task complete.
 */
#include "cmn/league/league_tasks.h"

#include "cmn/league/league.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/league/records/league_rookie_writer.h"
#include "cmn/leaguelogic/rookie_generator.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"

LeagueSimGamesTask::LeagueSimGamesTask(League* league, uint16_t date) : league(league) {
  int month = 0, day = 0;
  DATE_toymd(date, nullptr, &month, &day, nullptr);
  // The search takes the day before the month and no year.
  games.FindUnplayedGamesOnDate(day, month);
}

int LeagueSimGamesTask::Step() {
  if (done >= games.Count()) return 0;
  LeagueGameRecord game;
  games.GetGame(done, &game);
  LeagueGameStats stats{};
  if (!games.ReadGameStats(game.index, &stats) && league) {
    // Both rosters stay loaded while the game is set up, played and recorded.
    const RosterBrain home(game.home), away(game.away);
    league->SimulateGame(game.index);
  }
  // Games passed over advance done too, so with 3 games each step adds a third.
  ++done;
  return 1;
}

float LeagueSimGamesTask::Progress() {
  // A date without games is complete at once, and zero is never the divisor.
  return games.Count() == 0 ? 1.0f : float(done) / float(games.Count());
}

LeaguePeriodEventTask::LeaguePeriodEventTask(League* league, uint16_t date) : league(league) { periods.SetDay(date); }

int LeaguePeriodEventTask::Step() {
  if (done) return 0;
  for (int32_t type = periods.NextPeriod(); type != 0; type = periods.NextPeriod())
    if (league) league->OnCalendarEvent(type);
  done = true;
  return 1;
}

int LeagueRookieGenerationTask::Step() {
  if (done) return 0;
  // Set before the work, so a missing generator or missing defaults ends the task rather than
  // repeating it.
  done = true;
  RookieGenerator* generator = Rookie_CreateTemplate();
  if (!generator) {
    PRINT_print(PRINT_GENERAL, "LeagueRookieGenerationTask::Step - no rookie generator\n");
    return 0;
  }
  // The last season's class is over: drafted rookies are league players by
  // now, the others leave the pool to the new class.
  LeagueRookieWriter().ClearClass();
  generator->GenerateClass(LEAGUE_ROOKIE_CLASS);
  PRINT_print(PRINT_GENERAL, "LeagueRookieGenerationTask::Step - a class of %d rookies\n", int(LEAGUE_ROOKIE_CLASS));
  Rookie_FreeTemplate();
  dbDefaults* defaults = dbDefaults::Get();
  if (!defaults) {
    PRINT_print(PRINT_GENERAL, "LeagueRookieGenerationTask::Step - no database defaults for the draft tables\n");
    return 0;
  }
  defaults->ResetDraftPicks();
  return 1;
}
