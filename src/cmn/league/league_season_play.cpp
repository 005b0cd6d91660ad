/*
 * Reads the run settings from the environment and plays a league through its remaining days.
 * League_PlaySeason advances the league one day at a time: it queues the day's tasks, steps them
 * to the end and delivers the events before it looks at the phase again. League_StartNextSeason
 * then moves a finished league on by a year, and League_ReportSeason prints what the season left
 * behind. The seed setting is kept in two file variables that League_GameSeed reads, so it must be
 * applied before the first game is set up for a run to be repeatable.
 */
#include "cmn/league/league_season_play.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/task_scheduler.h"
#include "cmn/league/league.h"
#include "cmn/league/records/league_awards_writer.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "cmn/leaguelogic/schedule_brain.h"
#include "cmn/leaguelogic/stats_query.h"
#include "host/system/system.h"
#include "platform/events/event_manager.h"
#include "platform/math/rand.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"

namespace {

// Both are written by League_ApplySeedSetting alone; until it is called, game seeds come from the
// tick count.
bool fixedSeed = false;
int32_t seedValue = 0;

constexpr int DAY_TASKS = 8;
constexpr int32_t LEAGUE_DEFAULT_RUN_TYPE = 3, LEAGUE_FIRST_RUN_TYPE = 2, LEAGUE_LAST_RUN_TYPE = 8;
// Series of seven games unless the setting names another format.
constexpr int32_t LEAGUE_DEFAULT_PLAYOFFS = 3, LEAGUE_LAST_PLAYOFFS = 3;
// A franchise's phase once its playoffs are over.
constexpr int32_t FRANCHISE_PLAYOFFS_OVER = 4;
// A season's calendar never spans more days than this.
constexpr int MAX_SEASON_DAYS = 800;
// A roster's least skaters available and goalies.
constexpr int32_t MIN_SKATERS = 18, MIN_GOALIES = 2;

void reportStandings(League* league) {
  const LeagueTeamStructure* layout = league->GetStructure(0);
  if (!layout) return;
  // The walk uses its own copy of the league's tree. Node 0 is left out, a node with children
  // prints as a conference heading, and a childless one as a division with its table.
  LeagueTeamStructure tree(*layout);
  StatsQuery standings(STATS_QUERY_STANDINGS, league->seasonYear, 0);
  for (int n = 1; n < tree.CountNodes(); ++n) {
    const LeagueTeamStructure* node = tree.FindNode(n);
    if (!node) continue;
    if (node->ChildCount() > 0) {
      PRINT_print(PRINT_GENERAL, "League_PlaySeason - conference %s\n", node->Name() ? node->Name() : "");
      continue;
    }
    PRINT_print(PRINT_GENERAL, "League_PlaySeason -   division %s\n", node->Name() ? node->Name() : "");
    // One query serves all divisions, so the filter and the sort are set again for each node
    // before its rows are read.
    standings.SetFilter(STATS_FILTER_NODE, n);
    standings.Sort(STATS_COLUMN_POINTS, 1, 2);
    for (int32_t row = 0; row < standings.GetRowCount(); ++row) {
      StatsCell name;
      standings.GetRow(row, STATS_COLUMN_TEAM_NAME, &name);
      PRINT_print(PRINT_GENERAL, "League_PlaySeason -     %d. %s %d points\n", int(row + 1), name.text,
                  int(standings.Value(row, STATS_COLUMN_POINTS)));
    }
  }
}

// Each playoff series with its wins, as the schedule brain judges it.
void reportSeries(const League* league) {
  struct Series {
    int32_t round, a, b;
  };
  // Collects each series once from its games. Home and away change during a series, so a pair
  // matches either way round: 5 against 9 and 9 against 5 in round 1 are one series, while the
  // same pair in round 2 is another.
  std::vector<Series> series;
  LeagueGameReader games;
  games.ReadAllGames();
  for (int32_t i = 0; i < games.Count(); ++i) {
    const LeagueGameRecord& game = games.Games()[i];
    if (game.round <= 0) continue;
    bool known = false;
    for (const Series& s : series)
      known = known || (s.round == game.round && ((s.a == game.home && s.b == game.away) ||
                                                   (s.a == game.away && s.b == game.home)));
    if (!known) series.push_back(Series{game.round, game.home, game.away});
  }
  for (const Series& s : series) {
    const SeriesTally t = ScheduleBrain_TallySeries(s.a, s.b, s.round, league->GetSeriesLength(s.round));
    // A negative winner means the series is undecided, so only the standing is printed.
    if (t.winner < 0) {
      PRINT_print(PRINT_GENERAL, "League_PlaySeason - round %d: %s and %s stand %d-%d\n", int(s.round),
                  LeagueTeam_DisplayName(s.a).c_str(), LeagueTeam_DisplayName(s.b).c_str(), int(t.winsA),
                  int(t.winsB));
      continue;
    }
    // The tally's wins follow the order a, b, but the line names the winner first. If a has 2 wins
    // and b has 4, the counts are swapped to read 4-2.
    const bool aWon = t.winner == s.a;
    PRINT_print(PRINT_GENERAL, "League_PlaySeason - round %d: %s beat %s %d-%d\n", int(s.round),
                LeagueTeam_DisplayName(t.winner).c_str(), LeagueTeam_DisplayName(t.loser).c_str(),
                int(aWon ? t.winsA : t.winsB), int(aWon ? t.winsB : t.winsA));
  }
}

// Every team's roster after the season's trades and injuries
// (League_RosterIsValid), then its lines.
void reportRosters(const League* league) {
  // Capped at the size of the teams array, so a larger team count cannot read past its end.
  const int32_t count = league->teamCount < LEAGUE_MAX_TEAMS ? league->teamCount : LEAGUE_MAX_TEAMS;
  int32_t valid = 0, lined = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t team = league->teams[i];
    const std::string name = LeagueTeam_DisplayName(team);
    {
      const RosterBrain roster(team);
      if (League_RosterIsValid(roster))
        ++valid;
      else
        PRINT_print(PRINT_GENERAL,
                    "League_PlaySeason - the roster of %s: %d skaters, %d of them available, %d goalies, %d of them "
                    "available\n",
                    name.c_str(), int(roster.CountSkaters()), int(roster.CountAvailableSkaters()),
                    int(roster.CountGoalies()), int(roster.CountAvailableGoalies()));
    }
    // Lines are checked whether or not the roster passed, so the two totals are independent: a
    // team can count in one and not in the other.
    const int32_t check = RosterLineBuilder(team).Validate();
    if (check == ROSTER_CHECK_VALID) ++lined;
    else PRINT_print(PRINT_GENERAL, "League_PlaySeason - the lines of %s fail check %d\n", name.c_str(), int(check));
  }
  PRINT_print(PRINT_GENERAL, "League_PlaySeason - %d of %d rosters valid, %d with valid lines\n", int(valid), int(count),
              int(lined));
}

}  // namespace

// The minimums count only available players, while the maximum counts the whole roster. A team
// with 20 skaters of whom 3 are injured has 17 available and fails.
bool League_RosterIsValid(const RosterBrain& roster) {
  return roster.CountAvailableSkaters() >= MIN_SKATERS && roster.CountAvailableGoalies() >= MIN_GOALIES &&
         roster.GetPlayerCount() <= ROSTER_MAX_PLAYERS;
}

bool League_PlaysWholeSeason() {
  const char* play = host::environment(LEAGUE_PLAY_SETTING);
  // A franchise setting with a bad or out-of-range number yields 0 seasons here and so does not
  // ask for a whole season.
  return (play && std::strcmp(play, "season") == 0) || League_FranchiseSeasonsToPlay() > 0;
}

int32_t League_RunSettingType() {
  const char* text = host::environment(LEAGUE_TYPE_SETTING);
  if (!text || !text[0]) return LEAGUE_DEFAULT_RUN_TYPE;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // The whole text must be a number: "5" is taken, while "5x" stops at the x and falls back to
  // type 3, as does "9" for being out of range.
  if (*end != '\0' || value < LEAGUE_FIRST_RUN_TYPE || value > LEAGUE_LAST_RUN_TYPE) {
    PRINT_print(PRINT_GENERAL, "League_RunSettingType - \"%s\" is no league type 2 to 8; type 3 is played\n", text);
    return LEAGUE_DEFAULT_RUN_TYPE;
  }
  return int32_t(value);
}

int32_t League_RunSettingPlayoffFormat() {
  const char* text = host::environment(LEAGUE_PLAYOFFS_SETTING);
  if (!text || !text[0]) return LEAGUE_DEFAULT_PLAYOFFS;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // Text without digits parses as 0, which is a valid format, so it is the test on the end pointer
  // that turns it away.
  if (*end != '\0' || value < 0 || value > LEAGUE_LAST_PLAYOFFS) {
    PRINT_print(PRINT_GENERAL, "League_RunSettingPlayoffFormat - \"%s\" is no playoff format 0 to 3; series of seven "
                "are played\n", text);
    return LEAGUE_DEFAULT_PLAYOFFS;
  }
  return int32_t(value);
}

int32_t League_FranchiseSeasonsToPlay() {
  static constexpr char PREFIX[] = "franchise:";
  const char* play = host::environment(LEAGUE_PLAY_SETTING);
  if (!play || std::strncmp(play, PREFIX, sizeof PREFIX - 1) != 0) return 0;
  // The size of PREFIX includes its terminator, so one is taken off to land on the first character
  // after the colon.
  const char* digits = play + sizeof PREFIX - 1;
  char* end = nullptr;
  const long value = std::strtol(digits, &end, 10);
  // "franchise:3" gives 3; "franchise:", "franchise:3x" and "franchise:21" all give 0.
  if (end == digits || *end != '\0' || value < 1 || value > LEAGUE_MAX_RUN_SEASONS) return 0;
  return int32_t(value);
}

void League_ApplySeedSetting() {
  const char* text = host::environment(LEAGUE_SEED_SETTING);
  char* end = nullptr;
  const long value = text && text[0] ? std::strtol(text, &end, 10) : 0;
  // Only text that is a number to its last character fixes the seed. For "42x" seedValue becomes
  // 42 but is not used, as fixedSeed stays false.
  fixedSeed = text && text[0] && end && *end == '\0';
  seedValue = int32_t(value);
  // Without a fixed seed both generators are left in the state they are in.
  if (!fixedSeed) return;
  // Both generators the league draws from: quick simulations and trades, and
  // the conditions after games.
  RUNTIME_srand(uint32_t(seedValue));
  RAND_seed(uint32_t(seedValue));
}

int32_t League_GameSeed() { return fixedSeed ? seedValue : int32_t(TIMER_getticks()); }

bool League_PlaySeason(League* league) {
  if (!league) return false;
  // The day limit ends the loop even if the league never reaches the end of its season.
  for (int d = 0; d < MAX_SEASON_DAYS && league->phase != LEAGUE_PHASE_SEASON_OVER; ++d) {
    // A lastDay of 0 sets no limit. The test comes before the day is advanced, so the last day
    // itself is played: with lastDay 200 and currentDay 199, day 200 runs and the next pass stops.
    if (league->lastDay && league->currentDay >= league->lastDay) break;
    ++league->currentDay;
    CWorkQueue list(DAY_TASKS);
    league->OnDayStart(league->currentDay, &list);
    while (!list.IsDone()) list.Step(1.0f);
    // Events raised by the day's tasks are delivered before the loop tests the phase and starts
    // another day.
    EVMGR_processall();
  }
  if (league->IsFranchise()) return league->phase >= FRANCHISE_PLAYOFFS_OVER;
  return league->phase == LEAGUE_PHASE_SEASON_OVER;
}

bool League_StartNextSeason(League* league) {
  if (!league) return false;
  // The year moves first, so the schedule, the initialisation and the opening standings all work
  // under the new season. It stays raised when Initialise fails.
  ++league->seasonYear;
  // The season start itself resets last season's games.
  league->GenerateSchedule();
  if (!league->Initialise()) return false;
  PRINT_print(PRINT_GENERAL, "League_PlaySeason - season %d opens\n", int(league->seasonYear));
  reportStandings(league);
  return league->phase == LEAGUE_PHASE_REGULAR_SEASON;
}

void League_ReportSeason(League* league) {
  if (!league) return;
  reportStandings(league);
  reportSeries(league);
  int32_t champion = -1;
  // When no champion can be read, the line is left out.
  if (LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion))
    PRINT_print(PRINT_GENERAL, "League_PlaySeason - champion: %s\n", LeagueTeam_DisplayName(champion).c_str());
  for (const LeagueAwardRow& award : LeagueAwards_ReadSeason(league->seasonYear)) {
    // A negative team marks an award nobody won; an empty label means that only the team can be
    // named.
    if (award.team < 0)
      PRINT_print(PRINT_GENERAL, "League_PlaySeason - award %d: no winner\n", int(award.awardId));
    else if (award.label.empty())
      PRINT_print(PRINT_GENERAL, "League_PlaySeason - award %d: %s\n", int(award.awardId),
                  LeagueTeam_DisplayName(award.team).c_str());
    else
      PRINT_print(PRINT_GENERAL, "League_PlaySeason - award %d: %s (%s)\n", int(award.awardId),
                  award.label.c_str(), LeagueTeam_DisplayName(award.team).c_str());
  }
  reportRosters(league);
}
