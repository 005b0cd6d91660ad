#include "cmn/league/league_tasks.h"

#include "cmn/league/league.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "platform/text/date.h"

LeagueSimGamesTask::LeagueSimGamesTask(League* league, uint16_t date) : league(league) {
  int month = 0, day = 0;
  DATE_toymd(date, nullptr, &month, &day, nullptr);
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
  ++done;
  return 1;
}

float LeagueSimGamesTask::Progress() {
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
