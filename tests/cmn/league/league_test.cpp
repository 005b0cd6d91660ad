/*
 * Tests league objects at two levels. The first group writes rows straight into the league tables,
 * then checks how a season derives its days, saves and loads its state, tells user teams from
 * computer teams and runs its first day. The second group works through the holder, which keeps
 * one league at a time, and covers creation by type, replacement, posted events and the round trip
 * through a saved file. The tables are shared state, so the season tests empty the ones they use
 * before writing rows.
 */
#include "cmn/league/league.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cmn/ai/task_scheduler.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_news.h"
#include "cmn/league/league_tasks.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/trade_brain.h"
#include "posted_events.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/text/date.h"

namespace {

// Months count from 0, so 9 is October, and the tests also pass 0 as the day of the month.
uint16_t day(int year, int month, int dayOfMonth) { return DATE_fromymd(nullptr, year, month, dayOfMonth); }

// A season mode that records what the day's tasks ask of it.
class RecordingSeason : public LeagueSeasonMode {
 public:
  RecordingSeason() : LeagueSeasonMode(LEAGUE_TYPE_SEASON) {}
  // The tests write the calendar periods themselves.
  void GenerateScheduleAndCalendar(int32_t, CWorkQueue*) override {}
  // Keeps the order of the calls, which the first-day test compares as well as the types.
  void OnCalendarEvent(int32_t type) override { periods.push_back(type); }
  // Returns true without simulating or storing anything, so a test sees just which games were
  // asked for and in what order.
  bool SimulateGame(int32_t game) override {
    games.push_back(game);
    return true;
  }
  std::vector<int32_t> periods;
  std::vector<int32_t> games;
};

class LeagueObject : public RecordsTest {
 protected:
  // The league is entered before the tables are emptied, so each test starts in a league with no
  // schedule, state, game statistics or calendar rows.
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    Empty("'HCSL'");
    Empty("'ATSL'");
    Empty("'KSTL'");
    Empty("'TSGL'");
  }
  // Adds one game between teams 1 and 2 in round 0. State 0 is a game still to play and 1 a played
  // one; the index is the number SimulateGame later receives.
  void Schedule(int32_t index, int32_t month, int32_t dayOfMonth, int32_t state = 0) {
    Run("insert into 'HCSL' set 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and 'HCSL'.'EMOH' = %d4 and "
        "'HCSL'.'YAWA' = %d4 and 'HCSL'.'TATS' = %d4 and 'HCSL'.'NUOR' = %d4 and 'HCSL'.'XDNI' = %d4\n",
        month, dayOfMonth, 1, 2, state, 0, index);
  }
};

// The season starts in 2003, and the first game's month decides the calendar year: September and
// October stay in 2003, while January and August fall in 2004. The last day is always month 9, day
// 5 of the year after the current day's, so a January 2004 start ends in 2005. Without a game the
// current day is day 0 of January 2004.
TEST_F(LeagueObject, TheFirstGameSetsTheSeasonsDays) {
  struct Case {
    const char* what;
    int month, dayOfMonth;  // -1: no schedule row
    uint16_t current, last;
  };
  const Case cases[] = {
      {"October", 9, 8, day(2003, 9, 8), day(2004, 9, 5)},
      {"January", 0, 4, day(2004, 0, 4), day(2005, 9, 5)},
      {"August", 7, 30, day(2004, 7, 30), day(2005, 9, 5)},
      {"September", 8, 0, day(2003, 8, 0), day(2004, 9, 5)},
      {"no game", -1, 0, day(2004, 0, 0), day(2005, 9, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must be the only schedule row, or an earlier case's game could count as the first.
    Empty("'HCSL'");
    if (c.month >= 0) Schedule(0, c.month, c.dayOfMonth);
    RecordingSeason season;
    season.Reset();
    EXPECT_EQ(season.currentDay, c.current);
    EXPECT_EQ(season.lastDay, c.last);
    EXPECT_EQ(season.daysInYear, DATE_daysinyear(c.current));
  }
}

TEST_F(LeagueObject, TheDateIsSavedAsStateValuesAndLoadedBack) {
  // LoadDate needs this row: the last day is never set on the saved season, so it has to be worked
  // out from the first game and the loaded season year.
  Schedule(0, 9, 8);
  RecordingSeason saved;
  saved.seasonYear = 2006;
  saved.currentDay = day(2007, 1, 2);
  saved.SaveDate();
  RecordingSeason loaded;
  loaded.LoadDate();
  EXPECT_EQ(loaded.seasonYear, 2006);
  EXPECT_EQ(loaded.currentDay, day(2007, 1, 2));
  EXPECT_EQ(loaded.lastDay, day(2007, 9, 5));  // first game October 2006

  // Without state rows: the day stays, the year is 2003.
  Empty("'ATSL'");
  // Both fields get values that loading would not produce, which shows that the day is left alone
  // while the year is overwritten.
  RecordingSeason fresh;
  fresh.currentDay = 1234;
  fresh.seasonYear = 2010;
  fresh.LoadDate();
  EXPECT_EQ(fresh.currentDay, 1234);
  EXPECT_EQ(fresh.seasonYear, 2003);
}

TEST_F(LeagueObject, StateRoundTripsThroughTheTables) {
  Schedule(0, 9, 8);
  RecordingSeason saved;
  saved.playoffRound = 3;
  saved.phase = 17;
  saved.seasonYear = 2005;
  saved.teamCount = 3;
  const int32_t flags[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    // Team numbers 10 to 12 differ from their positions on purpose: they do not survive the round
    // trip, and loading numbers the teams from 0 again.
    saved.teams[i] = 10 + i;
    saved.computerFlags[i] = flags[i];
  }
  ASSERT_TRUE(saved.SaveState());
  RecordingSeason loaded;
  // A new season starts at round -1, so the 3 found after loading must come from the tables.
  EXPECT_EQ(loaded.playoffRound, -1);
  ASSERT_TRUE(loaded.LoadState());
  EXPECT_EQ(loaded.playoffRound, 3);
  EXPECT_EQ(loaded.phase, 17);
  EXPECT_EQ(loaded.seasonYear, 2005);
  // The league's teams are its team rows 0, 1, 2; each keeps its user flag.
  ASSERT_EQ(loaded.teamCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(loaded.teams[i], i);
    EXPECT_EQ(loaded.computerFlags[i], flags[i]) << i;
  }
}

// The count is capped at 30 on loading, so 33 cannot run past the team arrays. In the mask a set
// bit means a user team, the reverse of computerFlags: bits 2 and 29 give flag 0 and the other
// entries give 1. Bit 29 checks that the last entry is still read.
TEST_F(LeagueObject, AStoredTeamCountAbove30LoadsThirtyEntries) {
  LeagueStateValueWriter().Write(LEAGUE_STATE_TEAM_COUNT, 33);
  LeagueStateValueWriter().Write(LEAGUE_STATE_USER_TEAMS, int32_t(1u << 29 | 1u << 2));
  RecordingSeason loaded;
  ASSERT_TRUE(loaded.LoadState());
  ASSERT_EQ(loaded.teamCount, 30);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(loaded.computerFlags[i], i == 2 || i == 29 ? 0 : 1) << i;
  EXPECT_EQ(loaded.teams[29], 29);
}

TEST_F(LeagueObject, StatsKindsFollowThePlayoffRound) {
  struct Case {
    int32_t round, kind;  // -9: both left as they were
  };
  // Round 0 gives kind 0 and the playoff rounds, tested at their ends 1 and 4, give kind 1. Just
  // outside that range, at -1 and 5, neither output is written, so callers must set both
  // beforehand.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4, 1}, Case{-1, -9}, Case{5, -9}}) {
    SCOPED_TRACE(c.round);
    RecordingSeason season;
    season.playoffRound = c.round;
    int32_t team = -9, player = -9;
    season.GetPlayoffFlags(&team, &player);
    EXPECT_EQ(team, c.kind);
    EXPECT_EQ(player, c.kind);
  }
}

TEST_F(LeagueObject, UserTeamsAreTheCountedEntriesWithoutTheComputerFlag) {
  RecordingSeason season;
  season.teamCount = 3;
  // Team 13 has a clear flag but sits in the fourth entry, past the count of 3, so it is not a
  // user team. A team that is not listed, such as 0, counts as a computer team.
  const int32_t teams[] = {10, 11, 12, 13};
  const int32_t flags[] = {0, 1, 0, 0};
  for (int i = 0; i < 4; ++i) season.teams[i] = teams[i], season.computerFlags[i] = flags[i];
  struct Case {
    int32_t team;
    bool user;
  };
  for (const Case& c : {Case{10, true}, Case{11, false}, Case{12, true}, Case{13, false}, Case{0, false}}) {
    EXPECT_EQ(season.IsUserTeam(c.team), c.user) << c.team;
    EXPECT_EQ(season.IsComputerTeam(c.team), !c.user) << c.team;
  }
}

// Of the four games only game 0 is left to simulate: game 1 has statistics, game 2 is marked
// played and game 3 is a day later.
TEST_F(LeagueObject, InitialiseRunsTheFirstDaysGamesAndPeriodsToTheEnd) {
  Schedule(0, 9, 8);
  Schedule(1, 9, 8);
  Schedule(2, 9, 8, 1);  // already played
  Schedule(3, 9, 9);     // another day
  LeagueGameStats stats{};
  stats.game = 1;  // has its statistics: passed over
  LeagueGameStatsWriter().Insert(stats);
  const uint16_t first = day(2003, 9, 8);
  // This period starts ten days after the first day, so it must not be reported.
  Run("insert into 'KSTL' set 'KSTL'.'TRTS' = %d2 and 'KSTL'.'_DNE' = %d2 and 'KSTL'.'EPYT' = %d1\n", first + 10,
      first + 20, 2);
  // Start and end are the same day, which shows that a period includes both its limits.
  Run("insert into 'KSTL' set 'KSTL'.'TRTS' = %d2 and 'KSTL'.'_DNE' = %d2 and 'KSTL'.'EPYT' = %d1\n", first, first,
      14);
  // Already running when the season starts, and reported before type 14 although it is entered
  // after it, so the order does not follow insertion.
  Run("insert into 'KSTL' set 'KSTL'.'TRTS' = %d2 and 'KSTL'.'_DNE' = %d2 and 'KSTL'.'EPYT' = %d1\n", first - 5,
      first + 5, 3);
  RecordingSeason season;
  // Initialise returns only when the day's tasks have finished; the lists are complete as soon as
  // it is back.
  ASSERT_TRUE(season.Initialise());
  EXPECT_EQ(season.currentDay, first);
  EXPECT_EQ(season.games, std::vector<int32_t>{0});
  EXPECT_EQ(season.periods, (std::vector<int32_t>{3, 14}));
}

TEST_F(LeagueObject, ADayWithoutGamesIsDoneAtOnce) {
  // The first argument is null, so a task without games has to report itself finished without
  // using it.
  LeagueSimGamesTask task(nullptr, day(2003, 9, 8));
  EXPECT_EQ(task.Progress(), 1.0f);
  EXPECT_EQ(task.Step(), 0);
  EXPECT_EQ(task.Done(), 1);
}

struct TypeCase {
  int32_t type;
  bool active, franchise;
};

class Holder : public RecordsTest {};

TEST_F(Holder, CreatesTheLeagueObjectOfEachType) {
  LeagueHolder* holder = League_GetCurrent();
  // Types 1 to 8 can all be created. Type 1 is held like the others but does not count as active,
  // and only type 4 is also returned as the franchise.
  const TypeCase cases[] = {{1, false, false}, {2, true, false}, {3, true, false}, {4, true, true},
                            {5, true, false},  {6, true, false}, {7, true, false}, {8, true, false}};
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.type);
    League* league = League_Create(holder, c.type);
    ASSERT_NE(league, nullptr);
    EXPECT_EQ(holder->league, league);
    EXPECT_EQ(league->GetLeagueType(), c.type);
    EXPECT_EQ(league->IsActiveLeague(), c.active);
    EXPECT_EQ(League_IsActive(), c.active);
    EXPECT_EQ(League_GetActiveSeason(holder), c.active ? league : nullptr);
    EXPECT_EQ(League_GetFranchise(holder), c.franchise ? league : nullptr);
    EXPECT_TRUE(League_DestroyCurrent(holder));
    EXPECT_EQ(holder->league, nullptr);
  }
  // With nothing held there is nothing to destroy, and the call says so by returning false.
  EXPECT_FALSE(League_DestroyCurrent(holder));
  // These lie just outside the range 1 to 8, plus a negative; the holder must stay empty.
  for (int32_t type : {0, 9, -1}) {
    EXPECT_EQ(League_Create(holder, type), nullptr);
    EXPECT_EQ(holder->league, nullptr);
  }
  EXPECT_EQ(League_GetActiveSeason(holder), nullptr);
  // A holder already exists here, so a second one is refused.
  EXPECT_FALSE(League_CreateHolder());
}

TEST_F(Holder, MakingALeagueShutsDownTheOneStillHeld) {
  LeagueHolder* holder = League_GetCurrent();
  // One full round of creating and destroying comes before the measurement, so memory that stays
  // allocated after first use does not look like a leak.
  ASSERT_NE(League_Create(holder, LEAGUE_TYPE_SEASON), nullptr);
  League_DestroyCurrent(holder);
  const int32_t freeBefore = MEM_totalfree(0);
  ASSERT_NE(League_Create(holder, LEAGUE_TYPE_SEASON), nullptr);
  // The held season is deliberately not destroyed first; League_Create has to shut it down before
  // the holder takes the new one.
  League* next = League_Create(holder, LEAGUE_TYPE_SEASON);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(holder->league, next);
  EXPECT_TRUE(League_DestroyCurrent(holder));
  // Nothing of the first season is left behind on the heap.
  EXPECT_EQ(MEM_totalfree(0), freeBefore);
}


TEST_F(Holder, TheCreatedDataObjectAsksForTheManagersDefaultsAtOnce) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  // The handler must be in place before a league is created, because the events are posted during
  // League_Create and League_DestroyCurrent.
  EVMGR_get()->AddHandler(recordPostedEvent, 0);
  postedEvents().clear();
  League_Create(League_GetCurrent(), LEAGUE_TYPE_SEASON);
  League_DestroyCurrent(League_GetCurrent());
  EXPECT_EQ(postedEvents(), std::vector<int>{110}) << "closing a season drops the statistics indexes";
  // Drops event 110 from the season, so the next comparison sees only what creating the data
  // object posts.
  postedEvents().clear();
  League_Create(League_GetCurrent(), LEAGUE_TYPE_CREATED_DATA);
  EXPECT_EQ(postedEvents(), std::vector<int>{22});
  League_DestroyCurrent(League_GetCurrent());
  EVMGR_destroy();
}

TEST_F(Holder, ASeasonSavedToItsFileLoadsBackIntoANewLeague) {
  // The folders are set up before any path is built, and the database folder must exist for
  // SaveLeague to write its file.
  FILELOC_initfolders();
  std::filesystem::create_directories(FILELOC_makepath(FILELOC_DB, false));
  LeagueHolder* holder = League_GetCurrent();
  League* league = League_Create(holder, LEAGUE_TYPE_SEASON);
  ASSERT_NE(league, nullptr);
  league->SetName("Autumn");
  league->playoffRound = 2;
  league->seasonYear = 2008;
  LeagueNewsItem item{};
  item.type = LEAGUE_NEWS_GAME_RESULT;
  item.values[0] = 12;
  league->News()->Add(item);
  ASSERT_TRUE(league->SaveLeague());
  EXPECT_TRUE(std::filesystem::exists(FILELOC_makepath(FILELOC_DB, false) + "Autumn.sea"));
  ASSERT_TRUE(League_DestroyCurrent(holder));
  // Changes the table after the save, so the round 2 checked below can only come from the file.
  LeagueStateValueWriter().Write(LEAGUE_STATE_PLAYOFF_ROUND, 0);

  ASSERT_TRUE(League_CreateAndLoad(holder, LEAGUE_TYPE_SEASON, "Autumn"));
  EXPECT_EQ(holder->league->playoffRound, 2);
  EXPECT_EQ(holder->league->seasonYear, 2008);
  ASSERT_EQ(holder->league->News()->Count(), 1);
  EXPECT_EQ(holder->league->News()->GetItem(0)->values[0], 12);
  EXPECT_NE(TradeBrain_Peek(), nullptr) << "a loaded league has its trade brain";
  ASSERT_TRUE(League_DestroyCurrent(holder));
  EXPECT_EQ(TradeBrain_Peek(), nullptr) << "closing the league drops it";
  EXPECT_FALSE(League_CreateAndLoad(holder, LEAGUE_TYPE_SEASON, "Nowhere"));
  League_DestroyCurrent(holder);
  // The file exists this time; the load fails because 0 is not a league type.
  EXPECT_FALSE(League_CreateAndLoad(holder, 0, "Autumn"));
}

}  // namespace
