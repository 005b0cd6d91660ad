// The table database against SQLite in memory on one workload of a 30-team
// league: a roster of 750 players and a schedule of 1,230 games, each with a
// unique index on its id and an index on its team. Every workload runs three
// ways: on the table database (whose statements come from its cache of parsed
// texts after the first run), on SQLite with prepared statements, and on SQLite
// preparing each statement anew. Changes run inside one transaction on SQLite,
// as an application would batch them. Each run checks its results against the
// expected ones, so that a failing statement is never timed as a success.
// main.cpp prints the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/execute.h"
#include "tdb/image.h"
#include "tdb/memory_hooks.h"
#include "tdb/statement.h"
#include "tdb/table.h"
#include "tdb/table_image.h"
#include "tdb/table_info.h"
#include "tdbgen/image_writer.h"

namespace {

// Both engines are filled from the same formulas on the row number, so the expected result of each
// query is worked out in plain C++ instead of being stored. A workload builds a fresh league,
// loops over its statement and passes each outcome to check, whose false return breaks the loop.
// On the SQLite side, Sql hides whether a statement is kept or prepared again, so one function
// serves both variants. LEAGUE_WORKLOAD registers the three runs of a workload; the image and
// table copies are registered by hand because their variants differ.
constexpr int TEAMS = 30;
constexpr int PLAYERS = 750;
constexpr int GAMES = 1230;
constexpr int BATCH = 100;

// Advances the seed in place and drops its low 8 bits, which repeat with short periods in a
// generator of this kind. The 24 bits left stay positive when cast to int. Seed 1 becomes
// 1103527590 and gives 4310654, which is player 404 modulo 750. Both sides of a workload start at
// seed 1 and so ask for the same rows.
uint32_t nextRandom(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 8;
}

int gameHome(int game) { return game % TEAMS; }
// Home and away always differ: their gap is 6 * game + 3 before the modulo, which is odd, while 30
// is even. Game 5 has home 5 and away 38 % 30 = 8.
int gameAway(int game) { return (game * 7 + 3) % TEAMS; }

class LeagueTdb {
 public:
  LeagueTdb() {
    TDB_Init(nullptr);
    TDB_OpenSlot(1, 0);
    // Makes slot 1 the current one, so the statements below can name a table without a "use"
    // clause.
    TDB_PushCurrentSlot(1, nullptr, nullptr);
    TDB_CreateStatementPools(3, 127, 80, 6, 30);
    // The third field has 8 signed bits, enough for i % 99, which ends at 98.
    const TdbField roster[] = {{TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("XDNI"), 32},
                               {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("MAET"), 32},
                               {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("SREJ"), 8}};
    const TdbField schedule[] = {
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("XDNI"), 32}, {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("_NOM"), 32},
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("_YAD"), 32}, {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("EMOH"), 32},
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("YAWA"), 32}, {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("TATS"), 32},
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("NUOR"), 32}};
    // 1024 is above the 750 players, and 2048 is above the 1,230 games plus the 100 rows that the
    // insert workload adds for a while.
    TDB_CreateTable(1, TDB_Code("TSOR"), roster, 1024);
    TDB_CreateTable(1, TDB_Code("HCSL"), schedule, 2048);
    TDB_Execute(nullptr, "create %i unique index on 'TSOR' order by 'XDNI'", TDB_Code("1001"));
    TDB_Execute(nullptr, "create %i index on 'TSOR' order by 'MAET'", TDB_Code("2001"));
    TDB_Execute(nullptr, "create %i unique index on 'HCSL' order by 'XDNI'", TDB_Code("1001"));
    TDB_Execute(nullptr, "create %i index on 'HCSL' order by 'EMOH'", TDB_Code("2001"));
    for (int i = 0; i < PLAYERS; ++i)
      TDB_Execute(nullptr, "insert into 'TSOR' set 'XDNI' = %d4 and 'MAET' = %d4 and 'SREJ' = %d1", i, i % TEAMS, i % 99);
    // Game 450 gets month 10 + 2 = 12, day 1 + 2 = 3, home 0, away 3, state 0 and round 1 + 2 = 3.
    // LeagueSqlite must use the same formulas, since one set of expected values serves both
    // engines.
    for (int i = 0; i < GAMES; ++i)
      TDB_Execute(nullptr,
                  "insert into 'HCSL' set 'XDNI' = %d4 and '_NOM' = %d4 and '_YAD' = %d4 and 'EMOH' = %d4 and 'YAWA' = %d4 "
                  "and 'TATS' = %d4 and 'NUOR' = %d4",
                  i, 10 + i / 200, 1 + i % 28, gameHome(i), gameAway(i), i % 3, 1 + i % 4);
  }
  ~LeagueTdb() { TDB_Shutdown(); }
};

class LeagueSqlite {
 public:
  LeagueSqlite() {
    sqlite3_open(":memory:", &db);
    Exec("create table rost(indx integer, team integer, jers integer)");
    Exec("create table sched(indx integer, mon integer, day integer, home integer, away integer, stat integer, roun integer)");
    Exec("create unique index rost_indx on rost(indx)");
    Exec("create index rost_team on rost(team)");
    Exec("create unique index sched_indx on sched(indx)");
    Exec("create index sched_home on sched(home)");
    Exec("begin");
    // Seven integers of at most 11 characters each and the fixed text stay well below 256 bytes.
    char text[256];
    for (int i = 0; i < PLAYERS; ++i) {
      std::snprintf(text, sizeof text, "insert into rost values(%d, %d, %d)", i, i % TEAMS, i % 99);
      Exec(text);
    }
    for (int i = 0; i < GAMES; ++i) {
      std::snprintf(text, sizeof text, "insert into sched values(%d, %d, %d, %d, %d, %d, %d)", i, 10 + i / 200, 1 + i % 28,
                    gameHome(i), gameAway(i), i % 3, 1 + i % 4);
      Exec(text);
    }
    Exec("commit");
  }
  // sqlite3_close refuses to close a connection that still has unfinalized statements. Every Sql
  // object is therefore declared after its league, so that it is destroyed first.
  ~LeagueSqlite() { sqlite3_close(db); }

  bool Exec(const char* text) { return sqlite3_exec(db, text, nullptr, nullptr, nullptr) == SQLITE_OK; }
  // Gives null when the text does not compile. SQLite answers a step on a null statement with a
  // misuse error, which sqlRow turns into -2, so the failure shows up in the check.
  sqlite3_stmt* Prepare(const char* text) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, text, -1, &statement, nullptr);
    return statement;
  }

  sqlite3* db = nullptr;
};

// One SQL statement either kept prepared or prepared for each run.
class Sql {
 public:
  // Holds the league by reference and the text by pointer without copying, so both must outlive
  // this object. A kept statement is compiled here, before the timed loop starts.
  Sql(LeagueSqlite& league, const char* text, bool keep) : league(league), text(text), keep(keep) {
    if (keep) statement = league.Prepare(text);
  }
  // Without keep, End has already finalized the last statement, and finalizing it here again would
  // touch freed memory.
  ~Sql() {
    if (keep) sqlite3_finalize(statement);
  }
  // Each Begin needs its End before the next Begin: a kept statement that was stepped but not
  // reset refuses new bindings, and one that is not kept would leak.
  sqlite3_stmt* Begin() {
    if (!keep) statement = league.Prepare(text);
    return statement;
  }
  // Column values and text pointers must be read before this call, since both branches end the
  // current row.
  void End() {
    if (keep)
      sqlite3_reset(statement);
    else
      sqlite3_finalize(statement);
  }

 private:
  LeagueSqlite& league;
  const char* text;
  bool keep;
  sqlite3_stmt* statement = nullptr;
};

// Runs a SQL statement with integer parameters: the first column of its row
// (-1 when it gives none), or -2 when the statement fails.
template <typename... Ints>
int64_t sqlRow(Sql& sql, Ints... values) {
  sqlite3_stmt* statement = sql.Begin();
  // SQLite numbers its parameters from 1. The comma fold binds from left to right, so the order of
  // the arguments is the order of the question marks.
  int place = 1;
  (sqlite3_bind_int(statement, place++, values), ...);
  // Stays -1 when the statement finishes without a row. The queries run through here return teams
  // or counts, which are not negative, so -1 and -2 cannot be mistaken for a result.
  int64_t result = -1;
  const int step = sqlite3_step(statement);
  if (step == SQLITE_ROW)
    result = sqlite3_column_int64(statement, 0);
  else if (step != SQLITE_DONE)
    result = -2;
  sql.End();
  return result;
}

// A change statement on SQLite: true when it ran to its end.
template <typename... Ints>
bool sqlChange(Sql& sql, Ints... values) {
  // A successful insert, update or delete yields no row, so sqlRow returns -1 for it and -2 for an
  // error such as a broken unique index.
  return sqlRow(sql, values...) == -1;
}

// A benchmark whose check failed stops and says so.
bool check(benchmark::State& state, bool holds, const char* what) {
  // SkipWithError only marks the run as failed; a range-based benchmark loop has to be left by the
  // caller, hence the returned value and the break at each call.
  if (!holds) state.SkipWithError(what);
  return holds;
}

void PointSelect_Tdb(benchmark::State& state) {
  LeagueTdb league;
  uint32_t seed = 1;
  int32_t team = 0;
  for (auto _ : state) {
    const int player = int(nextRandom(&seed) % PLAYERS);
    // Arguments follow the order of the placeholders: the address that receives the team, then the
    // player to look for.
    const int status = TDB_Execute(nullptr, "select 'MAET' into %d4 from 'TSOR' where 'XDNI' = %d4", &team, player);
    // The status is tested too because team keeps its value between runs, and an old value could
    // happen to match. Player 404 must give 404 % 30 = 14.
    if (!check(state, status == 0 && team == player % TEAMS, "wrong team")) break;
  }
}

void PointSelect_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select team from rost where indx = ?", keep);
  uint32_t seed = 1;
  for (auto _ : state) {
    const int player = int(nextRandom(&seed) % PLAYERS);
    if (!check(state, sqlRow(sql, player) == player % TEAMS, "wrong team")) break;
  }
}

// Games at home for a team in month 12.
int64_t homeGamesInMonth12(int team) {
  int64_t count = 0;
  // Month 12 covers games 400 to 599. Those 200 games are six full rounds of 30 teams plus 20
  // more, so teams 10 to 29 have seven home games and teams 0 to 9 have six.
  for (int i = 0; i < GAMES; ++i) count += gameHome(i) == team && 10 + i / 200 == 12;
  return count;
}

void RangeSelect_Tdb(benchmark::State& state) {
  LeagueTdb league;
  uint32_t seed = 1;
  int32_t count = 0;
  for (auto _ : state) {
    const int team = int(nextRandom(&seed) % TEAMS);
    const int status =
        TDB_Execute(nullptr, "select count(*) into %d4 from 'HCSL' where 'EMOH' = %d4 and '_NOM' = %d4", &count, team, 12);
    if (!check(state, (status == 0 || status == TDB_NO_ROW) && count == homeGamesInMonth12(team), "wrong count")) break;
  }
}

void RangeSelect_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select count(*) from sched where home = ? and mon = ?", keep);
  uint32_t seed = 1;
  for (auto _ : state) {
    const int team = int(nextRandom(&seed) % TEAMS);
    if (!check(state, sqlRow(sql, team, 12) == homeGamesInMonth12(team), "wrong count")) break;
  }
}

// Both conditions together mean i % 12 == 1, so the matches are games 1, 13 and so on up to 1225,
// which makes 103.
int64_t round2State1() {
  int64_t count = 0;
  for (int i = 0; i < GAMES; ++i) count += 1 + i % 4 == 2 && i % 3 == 1;
  return count;
}

void UnindexedScan_Tdb(benchmark::State& state) {
  LeagueTdb league;
  int32_t count = 0;
  // The query's parameters are fixed, so the expected count is worked out once, outside the timed
  // loop.
  const int64_t expected = round2State1();
  for (auto _ : state) {
    const int status =
        TDB_Execute(nullptr, "select count(*) into %d4 from 'HCSL' where 'NUOR' = %d4 and 'TATS' = %d4", &count, 2, 1);
    if (!check(state, status == 0 && count == expected, "wrong count")) break;
  }
}

void UnindexedScan_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select count(*) from sched where roun = ? and stat = ?", keep);
  const int64_t expected = round2State1();
  for (auto _ : state)
    if (!check(state, sqlRow(sql, 2, 1) == expected, "wrong count")) break;
}

// A batch of inserts into the schedule, and the delete that takes them out again.
void Insert_Tdb(benchmark::State& state) {
  LeagueTdb league;
  for (auto _ : state) {
    bool done = true;
    // Ids 10000 to 10099 lie above the last game, 1229, so they do not clash in the unique index,
    // and the delete below can pick out exactly this batch. Each iteration therefore starts again
    // from 1,230 games.
    for (int i = 0; i < BATCH; ++i)
      done &= TDB_Execute(nullptr,
                          "insert into 'HCSL' set 'XDNI' = %d4 and '_NOM' = %d4 and '_YAD' = %d4 and 'EMOH' = %d4 and "
                          "'YAWA' = %d4 and 'TATS' = %d4 and 'NUOR' = %d4",
                          10000 + i, 4, 1 + i % 28, gameHome(i), gameAway(i), 0, 1) == 0;
    // Passed in place of the null used elsewhere, because the number of deleted rows is needed for
    // the check.
    TdbResult result{};
    TDB_Execute(&result, "delete from 'HCSL' where 'XDNI' >= %d4", 10000);
    if (!check(state, done && result.status == 0 && result.rows == BATCH, "a change failed")) break;
  }
  // Counts the inserts alone, although the time of the delete is included.
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void Insert_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql insert(league, "insert into sched values(?, ?, ?, ?, ?, ?, ?)", keep);
  Sql remove(league, "delete from sched where indx >= ?", keep);
  // The transaction stays open across all iterations, so its begin and commit fall outside the
  // timed loop.
  league.Exec("begin");
  for (auto _ : state) {
    bool done = true;
    for (int i = 0; i < BATCH; ++i) done &= sqlChange(insert, 10000 + i, 4, 1 + i % 28, gameHome(i), gameAway(i), 0, 1);
    // sqlite3_changes reports on the latest completed change, so it has to be read straight after
    // the delete. The && skips it when the delete failed.
    done &= sqlChange(remove, 10000) && sqlite3_changes(league.db) == BATCH;
    if (!check(state, done, "a change failed")) break;
  }
  league.Exec("commit");
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void Update_Tdb(benchmark::State& state) {
  LeagueTdb league;
  uint32_t seed = 1;
  for (auto _ : state) {
    TdbResult result{};
    TDB_Execute(&result, "update 'HCSL' set 'TATS' = %d4 where 'XDNI' = %d4", int(seed & 3), int(nextRandom(&seed) % GAMES));
    // Every id drawn lies between 0 and 1229 and is unique, so exactly one row must match; the
    // value written is not read back.
    if (!check(state, result.status == 0 && result.rows == 1, "the update failed")) break;
  }
}

void Update_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "update sched set stat = ? where indx = ?", keep);
  uint32_t seed = 1;
  league.Exec("begin");
  for (auto _ : state) {
    // SQLite counts the matched row even when the new value equals the old one, so 1 is right for
    // a repeated value as well.
    const bool done = sqlChange(sql, int(seed & 3), int(nextRandom(&seed) % GAMES)) && sqlite3_changes(league.db) == 1;
    if (!check(state, done, "the update failed")) break;
  }
  league.Exec("commit");
}

// Home plus away over the first 1,000 games.
int64_t homeAndAwaySum(int games) {
  // For 1,000 games the homes add up to 14,400 and the aways to 14,490, so the cursor walks must
  // reach 28,890.
  int64_t sum = 0;
  for (int i = 0; i < games; ++i) sum += gameHome(i) + gameAway(i);
  return sum;
}

void CursorWalk_Tdb(benchmark::State& state) {
  LeagueTdb league;
  int32_t home = 0, away = 0;
  const int64_t expected = homeAndAwaySum(1000);
  for (auto _ : state) {
    TdbCursorHandle handle;
    TDB_Execute(nullptr, "declare %c cursor for select * from 'HCSL' where 'XDNI' < %d4 order by 'XDNI'", &handle, 1000);
    int64_t sum = 0;
    // Any status other than 0 ends the loop, whether the rows ran out or the fetch failed. The sum
    // tells the two apart, because a walk cut short misses the total.
    while (TDB_Execute(nullptr, "fetch from %c 'EMOH' into %d4 and 'YAWA' into %d4", &handle, &home, &away) == 0)
      sum += home + away;
    // Closed before the check, so that a break does not leave the cursor open.
    TDB_CloseCursor(&handle);
    if (!check(state, sum == expected, "wrong rows")) break;
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void CursorWalk_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select home, away from sched where indx < ? order by indx", keep);
  const int64_t expected = homeAndAwaySum(1000);
  for (auto _ : state) {
    // Begin and End are used directly because sqlRow reads a single row and this walk needs them
    // all.
    sqlite3_stmt* statement = sql.Begin();
    // Bound on every run, since a newly prepared statement starts with empty parameters.
    sqlite3_bind_int(statement, 1, 1000);
    int64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) sum += sqlite3_column_int(statement, 0) + sqlite3_column_int(statement, 1);
    sql.End();
    if (!check(state, sum == expected, "wrong rows")) break;
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

// The schedule sorted by state, which no index holds: the sum of state × position
// checks the order.
int64_t sortedStateCheck() {
  std::vector<int> states;
  for (int i = 0; i < GAMES; ++i) states.push_back(i % 3);
  std::sort(states.begin(), states.end());
  int64_t check = 0;
  // Each state occurs 410 times, so positions 410 to 819 count once and 820 to 1229 twice: 251,945
  // + 840,090 = 1,092,035. Any order that is not ascending gives a smaller sum from the same rows,
  // while the order among equal states makes no difference.
  for (size_t i = 0; i < states.size(); ++i) check += int64_t(i) * states[i];
  return check;
}

void UnindexedOrder_Tdb(benchmark::State& state) {
  LeagueTdb league;
  const int64_t expected = sortedStateCheck();
  int32_t status = 0;
  for (auto _ : state) {
    TdbCursorHandle handle;
    TDB_Execute(nullptr, "declare %c cursor for select * from 'HCSL' order by 'TATS'", &handle);
    // position weights each row and also counts the rows, which the check compares with GAMES.
    int64_t sum = 0, position = 0;
    while (TDB_Execute(nullptr, "fetch from %c 'TATS' into %d4", &handle, &status) == 0) sum += position++ * status;
    TDB_CloseCursor(&handle);
    if (!check(state, sum == expected && position == GAMES, "wrong order")) break;
  }
  state.SetItemsProcessed(state.iterations() * GAMES);
}

void UnindexedOrder_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select stat from sched order by stat", keep);
  const int64_t expected = sortedStateCheck();
  for (auto _ : state) {
    sqlite3_stmt* statement = sql.Begin();
    int64_t sum = 0, position = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) sum += position++ * sqlite3_column_int(statement, 0);
    sql.End();
    if (!check(state, sum == expected && position == GAMES, "wrong order")) break;
  }
  state.SetItemsProcessed(state.iterations() * GAMES);
}

// Every game of month 12 with its home team's players: a join on the team.
int64_t joinRows() {
  int64_t rows = 0;
  // Each of the 200 games of month 12 meets the 750 / 30 = 25 players of its home team, which
  // makes 5,000 rows.
  for (int i = 0; i < GAMES; ++i)
    if (10 + i / 200 == 12) rows += PLAYERS / TEAMS;
  return rows;
}

void Join_Tdb(benchmark::State& state) {
  LeagueTdb league;
  const int64_t expected = joinRows();
  int32_t game = 0, player = 0;
  for (auto _ : state) {
    TdbCursorHandle handle;
    TDB_Execute(nullptr,
                "declare %c cursor for select * from 'HCSL' inner join 'TSOR' on 'TSOR'.'MAET' = 'HCSL'.'EMOH' "
                "where 'HCSL'.'_NOM' = %d4",
                &handle, 12);
    // Counts only pairs whose player belongs to the game's home team, so wrong pairs in place of
    // right ones leave the total short.
    int64_t rows = 0;
    while (TDB_Execute(nullptr, "fetch from %c 'HCSL'.'XDNI' into %d4 and 'TSOR'.'XDNI' into %d4", &handle, &game,
                       &player) == 0)
      rows += player % TEAMS == gameHome(game);
    TDB_CloseCursor(&handle);
    if (!check(state, rows == expected, "wrong rows")) break;
  }
  state.SetItemsProcessed(state.iterations() * expected);
}

void Join_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select sched.indx, rost.indx from sched join rost on rost.team = sched.home where sched.mon = ?", keep);
  const int64_t expected = joinRows();
  for (auto _ : state) {
    sqlite3_stmt* statement = sql.Begin();
    sqlite3_bind_int(statement, 1, 12);
    int64_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
      rows += sqlite3_column_int(statement, 1) % TEAMS == gameHome(sqlite3_column_int(statement, 0));
    sql.End();
    if (!check(state, rows == expected, "wrong rows")) break;
  }
  state.SetItemsProcessed(state.iterations() * expected);
}

// Needs two functions: name_Tdb taking the state, and name_Sqlite taking the state and a bool that
// becomes keep. LEAGUE_WORKLOAD(Join) registers LeagueJoin/Tdb, LeagueJoin/SqlitePrepared and
// LeagueJoin/SqliteParsed. The last line has no semicolon, so each use supplies it.
#define LEAGUE_WORKLOAD(name)                                                                            \
  BENCHMARK(name##_Tdb)->Name("League" #name "/Tdb");                                                    \
  BENCHMARK_CAPTURE(name##_Sqlite, prepared, true)->Name("League" #name "/SqlitePrepared");              \
  BENCHMARK_CAPTURE(name##_Sqlite, parsed, false)->Name("League" #name "/SqliteParsed")

LEAGUE_WORKLOAD(PointSelect);
LEAGUE_WORKLOAD(RangeSelect);
LEAGUE_WORKLOAD(UnindexedScan);
LEAGUE_WORKLOAD(Insert);
LEAGUE_WORKLOAD(Update);
LEAGUE_WORKLOAD(CursorWalk);
LEAGUE_WORKLOAD(UnindexedOrder);
LEAGUE_WORKLOAD(Join);

// Whole databases from memory, up to the first indexed query: the table
// database reads a ".tdb" image of the league through its image reader, which
// checks every CRC and builds every index (the format stores index definitions,
// not their entries); SQLite opens a serialized image of the same league, whose
// pages already hold its indexes, and reads its schema at the first query. Both
// then count a team's home games through the index on the home team. A third
// run checks the SQLite image with "pragma quick_check" before the query, the
// nearest SQLite has to the table database's checks of an image it cannot trust.
int64_t homeGames(int team) {
  int64_t count = 0;
  // 1,230 games over 30 teams give every team 41 home games.
  for (int i = 0; i < GAMES; ++i) count += gameHome(i) == team;
  return count;
}

void LoadImage_Tdb(benchmark::State& state) {
  std::vector<uint8_t> image;
  {
    // The inner block ends the league, and with it shuts the engine down, before TDB_Init starts
    // it again below. Only the image bytes are carried over.
    LeagueTdb league;
    image = tdbgen::WriteImage(1);
  }
  TDB_Init(nullptr);
  TDB_CreateStatementPools(3, 127, 80, 6, 30);
  // Points into the vector, which must not be resized while the file operations are in use.
  const TdbMemoryImage memory{image.data(), image.size()};
  const TdbFileOps ops = TDB_MemoryFileOps(&memory);
  for (auto _ : state) {
    // The slot is opened and closed within each iteration, so no load finds the tables of the one
    // before.
    TDB_OpenSlot(7, 0);
    const int status = TDB_LoadImage(7, "league.tdb", TDB_LOAD_REPLACE, &ops);
    // Set to 0 in each run, so a query that fails cannot pass with the 41 of an earlier run.
    int32_t games = 0;
    // No slot was made current after this TDB_Init, so the statement names slot 7 itself.
    TDB_Execute(nullptr, "use %r4 select count(*) into %d4 from 'HCSL' where 'EMOH' = %d4", 7, &games, 5);
    TDB_CloseSlot(7);
    if (!check(state, status == 0 && games == homeGames(5), "the image did not load")) break;
  }
  TDB_Shutdown();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}

void LoadImage_Sqlite(benchmark::State& state, bool checked) {
  sqlite3_int64 size = 0;
  unsigned char* serialized = nullptr;
  {
    LeagueSqlite league;
    // With flags of 0, SQLite returns a separate copy of the database. It outlives the connection
    // closed at the end of this block and must be released with sqlite3_free.
    serialized = sqlite3_serialize(league.db, "main", &size, 0);
  }
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // Each run needs its own copy because FREEONCLOSE hands the buffer to the connection, which
    // frees it on close. For the same reason it has to come from SQLite's allocator and not from
    // new or malloc.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(size)));
    std::memcpy(copy, serialized, size_t(size));
    sqlite3_deserialize(db, "main", copy, size, size, SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    // Stays true in the plain run, where the result then depends on the count alone.
    bool sound = true;
    sqlite3_stmt* statement = nullptr;
    if (checked) {
      sqlite3_prepare_v2(db, "pragma quick_check", -1, &statement, nullptr);
      // quick_check returns a single row reading "ok" when it finds no problem. The text belongs
      // to the statement, so it is compared before the finalize.
      sound = sqlite3_step(statement) == SQLITE_ROW &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "ok") == 0;
      sqlite3_finalize(statement);
    }
    sqlite3_prepare_v2(db, "select count(*) from sched where home = ?", -1, &statement, nullptr);
    sqlite3_bind_int(statement, 1, 5);
    // -1 stands for a missing row or an error and cannot equal the expected 41.
    const int64_t games = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
    sqlite3_finalize(statement);
    // Also frees the copy; both statements are finalized by now, as the close requires.
    sqlite3_close(db);
    if (!check(state, sound && games == homeGames(5), "the image did not load")) break;
  }
  sqlite3_free(serialized);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

BENCHMARK(LoadImage_Tdb)->Name("LeagueLoadImage/Tdb");
BENCHMARK_CAPTURE(LoadImage_Sqlite, plain, false)->Name("LeagueLoadImage/SqlitePrepared");
BENCHMARK_CAPTURE(LoadImage_Sqlite, checked, true)->Name("LeagueLoadImage/SqliteChecked");

// A table moved to another database: the schedule copied out as a table image
// and put back into a second slot (indexes rebuilt), against SQLite copying the
// table into an attached database and building its indexes there.
void CopyTable_Tdb(benchmark::State& state) {
  LeagueTdb league;
  TDB_OpenSlot(255, 0);
  std::vector<uint8_t> image(1 << 20);
  for (auto _ : state) {
    // Receives the number of bytes used in the 1 MiB buffer, and only that many are passed on.
    uint32_t size = 0;
    int status = TDB_CopyTableImage(1, TDB_Code("HCSL"), image.data(), image.size(), &size);
    // Each step runs only if the one before returned 0, so the first failure reaches the check
    // unchanged.
    if (status == 0) status = TDB_PutTableImage(255, TDB_Code("HCSL"), image.data(), size, true);
    uint16_t games = 0;
    if (status == 0) status = TDB_CountRows(255, TDB_Code("HCSL"), nullptr, &games);
    if (!check(state, status == 0 && games == GAMES, "the copy failed")) break;
  }
}

void CopyTable_Sqlite(benchmark::State& state) {
  LeagueSqlite league;
  league.Exec("attach ':memory:' as side");
  // Not kept, because side.sched does not exist yet and preparing the query here would fail.
  Sql count(league, "select count(*) from side.sched", false);
  for (auto _ : state) {
    // The && chain stops at the first statement that fails. "if exists" covers the first
    // iteration, when there is nothing to drop. "create table as select" copies rows but no
    // indexes, so both are built afterwards; the side prefix on an index name also decides which
    // database's sched is indexed.
    bool done = league.Exec("begin") && league.Exec("drop table if exists side.sched") &&
                league.Exec("create table side.sched as select * from main.sched") &&
                league.Exec("create unique index side.sched_indx on sched(indx)") &&
                league.Exec("create index side.sched_home on sched(home)") && league.Exec("commit");
    done = done && sqlRow(count) == GAMES;
    if (!check(state, done, "the copy failed")) break;
  }
}

BENCHMARK(CopyTable_Tdb)->Name("LeagueCopyTable/Tdb");
BENCHMARK(CopyTable_Sqlite)->Name("LeagueCopyTable/SqlitePrepared");

// Player names read from a packed table whose texts live in its string heap,
// against the same names in a SQLite text column.
std::string playerName(int i) { return "Player" + std::to_string(i * 7919 % 100000); }

void PackedNames_Tdb(benchmark::State& state) {
  LeagueTdb league;
  // Starts as a plain 32-bit number so that heap offsets can be inserted as integers; its type is
  // switched once the rows are in.
  const TdbField fields[] = {{TDB_FIELD_UNSIGNED, 0xFFFFFFFFu, TDB_Code("EMAN"), 32}};
  TDB_CreateTable(1, TDB_Code("EMAN"), fields, PLAYERS);
  std::vector<uint8_t> heap;
  size_t letters = 0;
  for (int i = 0; i < PLAYERS; ++i) {
    const std::string name = playerName(i);
    // The offset is taken before the name is appended, so it points at the length byte. "Player0"
    // starts at 0 and takes 1 + 7 bytes, "Player7919" starts at 8, and the third name at 19.
    TDB_Execute(nullptr, "insert into 'EMAN' set 'EMAN' = %u4", uint32_t(heap.size()));
    heap.push_back(uint8_t(name.size()));
    heap.insert(heap.end(), name.begin(), name.end());
    letters += name.size();
  }
  TdbTable* table = nullptr;
  TDB_LookupTable(1, TDB_Code("EMAN"), &table);
  void* block = nullptr;
  // The vector is destroyed before league shuts the engine down, so the table is given a block
  // from its slot's context instead of the vector's storage.
  TDB_Allocate(table->slot->context, heap.size(), &block, "bench");
  std::memcpy(block, heap.data(), heap.size());
  table->heap = static_cast<uint8_t*>(block);
  table->heapSize = uint32_t(heap.size());
  // From here on the stored numbers are read as offsets of texts in the heap. Switching earlier
  // would change what the inserts above mean.
  table->fields[0].type = TDB_FIELD_HEAP_TEXT8;
  table->flags |= TDB_FLAG_HEAP;
  char name[64];
  for (auto _ : state) {
    TdbCursorHandle handle;
    TDB_Execute(nullptr, "declare %c cursor for select * from 'EMAN'", &handle);
    size_t read = 0;
    while (TDB_Execute(nullptr, "fetch from %c 'EMAN' into %s", &handle, name) == 0) read += std::strlen(name);
    TDB_CloseCursor(&handle);
    if (!check(state, read == letters, "wrong names")) break;
  }
  state.SetItemsProcessed(state.iterations() * PLAYERS);
}

void PackedNames_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  league.Exec("create table names(name text)");
  league.Exec("begin");
  size_t letters = 0;
  for (int i = 0; i < PLAYERS; ++i) {
    const std::string name = playerName(i);
    // The names hold only letters and digits, so they can be put between quotes without escaping.
    league.Exec(("insert into names values('" + name + "')").c_str());
    letters += name.size();
  }
  league.Exec("commit");
  Sql sql(league, "select name from names", keep);
  for (auto _ : state) {
    sqlite3_stmt* statement = sql.Begin();
    size_t read = 0;
    // The text itself is read, as the table database's side reads its copy.
    while (sqlite3_step(statement) == SQLITE_ROW)
      read += std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sql.End();
    if (!check(state, read == letters, "wrong names")) break;
  }
  state.SetItemsProcessed(state.iterations() * PLAYERS);
}

LEAGUE_WORKLOAD(PackedNames);

}  // namespace
