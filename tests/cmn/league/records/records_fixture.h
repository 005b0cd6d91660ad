#pragma once
// The default database opened by a manager, held for the test, with a fake
// current league that a test can make a season mode or the created-data object.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "cmn/db_/db_fixture.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/events/event_manager.h"
#include "platform/text/date.h"
#include "tdb/execute.h"
#include "tdb/status.h"

// A date as written on a calendar: month 1 to 12, day 1 to 31.
inline uint16_t calendarDate(int year, int month, int day) { return DATE_fromymd(nullptr, year, month - 1, day - 1); }

class FakeLeague : public LeagueSeasonMode {
 public:
  explicit FakeLeague(bool active) : LeagueSeasonMode(LEAGUE_TYPE_SEASON), active(active) {}
  bool IsActiveLeague() const override { return active; }
  bool active;
};

class RecordsTest : public DatabaseTest {
 protected:
  void SetUp() override {
    DatabaseTest::SetUp();
    WriteData(Source(), Tuning());
    ASSERT_TRUE(StartManager()->Open());
    ASSERT_TRUE(League_CreateHolder());
    dbManager::Acquire();
    // The league holds the manager through its news while it lives.
    league = std::make_unique<FakeLeague>(true);
  }
  void TearDown() override {
    League_GetCurrent()->league = nullptr;
    league.reset();
    dbManager::Release();
    League_DestroyHolder();
    DatabaseTest::TearDown();
  }
  // The generator source of the database; the default data's unless a test
  // needs players of its own making.
  virtual std::string Source() { return DefaultSource(); }
  // The texts of db/tuning.viv: a few small ones unless a test needs more.
  virtual std::map<std::string, std::string> Tuning() { return defaultTuning(); }

  // Hands the manager a database event as the global event manager would (the
  // tests run without one), e.g. the history statistics' acquire and release.
  void Post(int type) {
    EventNode event{};
    event.Init(uint16_t(type));
    dbManager::OnEvent(&event);
  }

  // Puts a season mode (true) or the created-data object (false) in the holder.
  void EnterLeague(bool active = true) {
    league->active = active;
    League_GetCurrent()->league = league.get();
  }
  void LeaveLeague() { League_GetCurrent()->league = nullptr; }

  // Runs a statement that must succeed.
  template <typename... Args>
  void Run(const char* text, Args&&... args) {
    TdbResult result{};
    ASSERT_EQ(TDB_Execute(&result, text, std::forward<Args>(args)...), TDB_OK) << text;
  }

  // Runs a statement that may match no row.
  template <typename... Args>
  void RunOnAny(const char* text, Args&&... args) {
    TdbResult result{};
    const int status = TDB_Execute(&result, text, std::forward<Args>(args)...);
    ASSERT_TRUE(status == TDB_OK || status == TDB_NO_ROW) << text;
  }

  // Empties a table (statement codes, e.g. 'KSTL'); an empty table is fine.
  void Empty(const std::string& table) {
    TdbResult result{};
    const int status = TDB_Execute(&result, "delete from " + table + "\n");
    ASSERT_TRUE(status == TDB_OK || status == TDB_NO_ROW) << table;
  }

  // The rows of a table (its statement code without quotes, e.g. KSTL).
  static int32_t CountRows(const std::string& table) {
    TdbCursorHandle cursor;
    TdbResult result{};
    TDB_Execute(&result, "declare %c cursor for select * from '" + table + "'\n", &cursor);
    TDB_CloseCursor(&cursor);
    return result.rows;
  }

  // Appends a game on a day to the schedule.
  static void ScheduleGame(uint16_t day, int32_t home, int32_t away, int32_t round = 0) {
    int month = 0, dayOfMonth = 0;
    DATE_toymd(day, nullptr, &month, &dayOfMonth, nullptr);
    LeagueGameRecord game;
    game.month = month;
    game.day = dayOfMonth;
    game.home = home;
    game.away = away;
    game.round = round;
    ASSERT_TRUE(LeagueGameWriter().InsertGame(game));
  }

  std::unique_ptr<FakeLeague> league;
};
