/*
 * Keeps a league's place in the calendar and runs the sequences that start, load, save and close
 * it. Dates hang on the season year and the game in schedule row 0, from which the first and last
 * day are worked out. Loading and saving are chains of steps that stop at the first failure, with
 * the mode-specific steps left to derived classes. Day work is put on a task list as separate
 * tasks, which Initialise runs to the end itself.
 */
#include "cmn/league/league.h"

#include <algorithm>
#include <new>

#include "cmn/ai/task_scheduler.h"
#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/league/league_news.h"
#include "cmn/league/league_sim.h"
#include "cmn/league/league_tasks.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/trade_brain.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"
#include "tdb/status.h"

namespace {

constexpr int SEASON_START_MONTH = 9;  // October
// Days count from 0 like the months, so 8 is the 9th, just as 5 below is the 6th.
constexpr int SEASON_START_DAY = 8;
constexpr int LAST_DAY_MONTH = 9;
constexpr int LAST_DAY_DAY = 5;  // 6 October
constexpr int FIRST_AUTUMN_MONTH = 8;
constexpr int INITIAL_TASKS = 8;

int yearOf(uint16_t day) {
  int year = 0;
  DATE_toymd(day, &year, nullptr, nullptr, nullptr);
  return year;
}

uint16_t lastDayAfter(int year) { return DATE_fromymd(nullptr, year + 1, LAST_DAY_MONTH, LAST_DAY_DAY); }

}  // namespace

// These dates hold until Reset or LoadDate runs. The last day here is 9 October of the next year,
// whereas those two set it to 6 October.
LeagueDateInterface::LeagueDateInterface()
    : currentDay(DATE_fromymd(nullptr, LEAGUE_FIRST_SEASON_YEAR, SEASON_START_MONTH, SEASON_START_DAY)),
      lastDay(DATE_fromymd(nullptr, LEAGUE_FIRST_SEASON_YEAR + 1, SEASON_START_MONTH, SEASON_START_DAY)) {}

void LeagueDateInterface::GetFirstGameDay(uint16_t* day) {
  LeagueGameRecord game;
  LeagueGameReader().ReadGame(0, &game);
  // With season year 2003, a first game in month 9 falls in 2003 and one in month 0 in January
  // 2004. The season year must therefore be set before this is called.
  const int year = game.month < FIRST_AUTUMN_MONTH ? seasonYear + 1 : seasonYear;
  DATE_fromymd(day, year, game.month, game.day);
}

// The last day and the calendar kind are not stored; LoadDate works them out again.
void LeagueDateInterface::SaveDate() {
  LeagueStateValueWriter writer;
  writer.Write(LEAGUE_STATE_DAY, currentDay);
  writer.Write(LEAGUE_STATE_SEASON_YEAR, seasonYear);
}

void LeagueDateInterface::LoadDate() {
  calendarKind = GetCalendarKind();
  LeagueStateValueReader reader;
  int32_t value = 0;
  if (reader.Read(LEAGUE_STATE_DAY, &value)) currentDay = uint16_t(value);
  // The variable still holds the day number, so it is set to the default year first; a missing
  // year would otherwise take that number.
  value = LEAGUE_FIRST_SEASON_YEAR;
  reader.Read(LEAGUE_STATE_SEASON_YEAR, &value);
  seasonYear = value;
  uint16_t first = 0;
  GetFirstGameDay(&first);
  // The year comes from the first game and not from the current day, which may already lie in the
  // next calendar year and would push the end of the season a year too far.
  lastDay = lastDayAfter(yearOf(first));
}

void LeagueDateInterface::Reset() {
  calendarKind = GetCalendarKind();
  GetFirstGameDay(&currentDay);
  lastDay = lastDayAfter(yearOf(currentDay));
  daysInYear = DATE_daysinyear(currentDay);
}

bool LeagueDateInterface::Initialise() {
  Reset();
  CWorkQueue* list = new (std::nothrow) CWorkQueue(INITIAL_TASKS);
  if (!list) {
    PRINT_print(PRINT_DATABASE, "LeagueDateInterface::Initialise - no room for the task list\n");
    return false;
  }
  // Reset has to come first, because the year handed on here is that of the current day it sets.
  // The first day's tasks then join the same list, and the loop below finishes them all before
  // returning.
  GenerateScheduleAndCalendar(yearOf(currentDay), list);
  OnDayStart(currentDay, list);
  while (!list->IsDone()) list->Step(1.0f);
  delete list;
  return true;
}

// The league goes on without news if memory runs out, so the pointer may be null; Load and Save
// then skip the news step and do not count it as a failure.
League::League() : news(new (std::nothrow) LeagueNews) {
  if (!news) PRINT_print(PRINT_DATABASE, "League - no room for the news\n");
}

League::~League() { delete news; }

bool League::LoadLeague(const char* leagueName) {
  // The name must be set before loading, since it names the league file. Null keeps the present
  // name, but an empty string replaces it.
  if (leagueName) SetName(leagueName);
  return Load();
}

bool League::Load() {
  bool loaded = LoadLeagueFile();
  if (loaded) loaded = !news || news->Load();
  if (loaded) loaded = LoadState();
  if (loaded) loaded = FinishLoad();
  // This and the trade brain follow even a failed load; Close is the counterpart that ends both.
  EVMGR_post(DB_EVENT_BEGIN_STATS_INDEXES, true);
  TradeBrain_Get();
  return loaded;
}

bool League::Save() {
  if (news && !news->Save()) return false;
  // The file comes last, so a failure in the state or in PrepareSave leaves it unwritten.
  return SaveState() && PrepareSave() && SaveLeagueFile();
}

void League::Close() {
  EVMGR_post(DB_EVENT_END_STATS_INDEXES, true);
  TradeBrain_Destroy();
  if (dbManager* manager = dbManager::Get()) manager->ClearMode();
}

bool League::SaveState() {
  SaveDate();
  LeagueStateValueWriter writer;
  bool written = writer.Write(LEAGUE_STATE_TEAM_COUNT, teamCount) == TDB_OK;
  SaveUserTeamMask();
  // The write stands to the left of written so that it runs even after an earlier one has failed;
  // swapped round, the first failure would skip the remaining values. The result covers the four
  // values written here, not the date or the user-team mask.
  written = writer.Write(LEAGUE_STATE_PLAYOFF_ROUND, playoffRound) == TDB_OK && written;
  written = writer.Write(LEAGUE_STATE_SCHEDULE_LENGTH, scheduleLength) == TDB_OK && written;
  return writer.Write(LEAGUE_STATE_PHASE, phase) == TDB_OK && written;
}

void League::SetTeamEntries(int32_t count, const int32_t* flags, int32_t flagCount) {
  teamCount = std::clamp(count, 0, int32_t(LEAGUE_MAX_TEAMS));
  for (int32_t i = 0; i < teamCount; ++i) {
    teams[i] = i;
    // Flags is read only below flagCount, so null with a count of 0 is valid, as LoadState passes
    // it.
    computerFlags[i] = i < flagCount ? flags[i] : 1;
  }
}

bool League::LoadState() {
  LoadDate();
  LeagueStateValueReader reader;
  int32_t stored = 0;
  reader.Read(LEAGUE_STATE_TEAM_COUNT, &stored);
  SetTeamEntries(stored, nullptr, 0);
  // The mask must come after the entries are set, because that step makes every entry a computer
  // team and would wipe out the user teams.
  LoadUserTeamMask();
  reader.Read(LEAGUE_STATE_PLAYOFF_ROUND, &playoffRound);
  reader.Read(LEAGUE_STATE_PHASE, &phase);
  reader.Read(LEAGUE_STATE_SCHEDULE_LENGTH, &scheduleLength);
  return true;
}

bool League::SimulateGame(int32_t game) { return League_SimulateGame(this, game); }

void League::QueueDayTasks(uint16_t date, CWorkQueue* list) {
  if (!list) return;
  // A task that cannot be allocated is left out, and the other is still queued.
  if (LeagueTask* games = new (std::nothrow) LeagueSimGamesTask(this, date)) list->AddItem(games);
  if (LeagueTask* periods = new (std::nothrow) LeaguePeriodEventTask(this, date)) list->AddItem(periods);
}

bool League::IsUserTeam(int32_t team) const {
  // The count is a public member, so it is held to the array size here as well. Entries beyond it
  // may be left over from a larger league and are ignored.
  const int32_t count = teamCount < LEAGUE_MAX_TEAMS ? teamCount : LEAGUE_MAX_TEAMS;
  for (int32_t i = 0; i < count; ++i)
    if (teams[i] == team && computerFlags[i] == 0) return true;
  return false;
}
