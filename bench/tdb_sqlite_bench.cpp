// The table database against SQLite in memory on one workload of a 30-team
// league: a roster of 750 players and a schedule of 1,230 games, each with a
// unique index on its id and an index on its team. Every workload runs three
// ways: on the table database (which parses each statement), on SQLite with
// prepared statements, and on SQLite preparing each statement anew. main.cpp
// prints the ratios.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/execute.h"
#include "tdb/statement.h"
#include "tdb/table.h"

namespace {

constexpr int TEAMS = 30;
constexpr int PLAYERS = 750;
constexpr int GAMES = 1230;
constexpr int BATCH = 100;

uint32_t nextRandom(uint32_t* seed) {
  *seed = *seed * 1103515245u + 12345u;
  return *seed >> 8;
}

int gameHome(int game) { return game % TEAMS; }
int gameAway(int game) { return (game * 7 + 3) % TEAMS; }

class LeagueTdb {
 public:
  LeagueTdb() {
    TDB_Init(nullptr);
    TDB_OpenSlot(1, 0);
    TDB_PushCurrentSlot(1, nullptr, nullptr);
    TDB_CreateStatementPools(3, 127, 80, 6, 30);
    const TdbField roster[] = {{TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("XDNI"), 32},
                               {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("MAET"), 32},
                               {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("SREJ"), 8}};
    const TdbField schedule[] = {
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("XDNI"), 32}, {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("_NOM"), 32},
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("_YAD"), 32}, {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("EMOH"), 32},
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("YAWA"), 32}, {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("TATS"), 32},
        {TDB_FIELD_SIGNED, 0xFFFFFFFFu, TDB_Code("NUOR"), 32}};
    TDB_CreateTable(1, TDB_Code("TSOR"), roster, 1024);
    TDB_CreateTable(1, TDB_Code("HCSL"), schedule, 2048);
    TDB_Execute(nullptr, "create %i unique index on 'TSOR' order by 'XDNI'", TDB_Code("1001"));
    TDB_Execute(nullptr, "create %i index on 'TSOR' order by 'MAET'", TDB_Code("2001"));
    TDB_Execute(nullptr, "create %i unique index on 'HCSL' order by 'XDNI'", TDB_Code("1001"));
    TDB_Execute(nullptr, "create %i index on 'HCSL' order by 'EMOH'", TDB_Code("2001"));
    for (int i = 0; i < PLAYERS; ++i)
      TDB_Execute(nullptr, "insert into 'TSOR' set 'XDNI' = %d4 and 'MAET' = %d4 and 'SREJ' = %d1", i, i % TEAMS, i % 99);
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
  ~LeagueSqlite() { sqlite3_close(db); }

  void Exec(const char* text) { sqlite3_exec(db, text, nullptr, nullptr, nullptr); }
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
  Sql(LeagueSqlite& league, const char* text, bool keep) : league(league), text(text), keep(keep) {
    if (keep) statement = league.Prepare(text);
  }
  ~Sql() {
    if (keep) sqlite3_finalize(statement);
  }
  sqlite3_stmt* Begin() {
    if (!keep) statement = league.Prepare(text);
    return statement;
  }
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

// Runs a single-row SQL statement with integer parameters; the first column of its row.
template <typename... Ints>
int64_t sqlRow(Sql& sql, Ints... values) {
  sqlite3_stmt* statement = sql.Begin();
  int place = 1;
  (sqlite3_bind_int(statement, place++, values), ...);
  int64_t result = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) result = sqlite3_column_int64(statement, 0);
  sql.End();
  return result;
}

void PointSelect_Tdb(benchmark::State& state) {
  LeagueTdb league;
  uint32_t seed = 1;
  int32_t team = 0;
  for (auto _ : state) {
    TDB_Execute(nullptr, "select 'MAET' into %d4 from 'TSOR' where 'XDNI' = %d4", &team, int(nextRandom(&seed) % PLAYERS));
    benchmark::DoNotOptimize(team);
  }
}

void PointSelect_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select team from rost where indx = ?", keep);
  uint32_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(sqlRow(sql, int(nextRandom(&seed) % PLAYERS)));
}

void RangeSelect_Tdb(benchmark::State& state) {
  LeagueTdb league;
  uint32_t seed = 1;
  int32_t count = 0;
  for (auto _ : state) {
    TDB_Execute(nullptr, "select count(*) into %d4 from 'HCSL' where 'EMOH' = %d4 and '_NOM' = %d4", &count,
                int(nextRandom(&seed) % TEAMS), 12);
    benchmark::DoNotOptimize(count);
  }
}

void RangeSelect_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select count(*) from sched where home = ? and mon = ?", keep);
  uint32_t seed = 1;
  for (auto _ : state) benchmark::DoNotOptimize(sqlRow(sql, int(nextRandom(&seed) % TEAMS), 12));
}

void UnindexedScan_Tdb(benchmark::State& state) {
  LeagueTdb league;
  int32_t count = 0;
  for (auto _ : state) {
    TDB_Execute(nullptr, "select count(*) into %d4 from 'HCSL' where 'NUOR' = %d4 and 'TATS' = %d4", &count, 2, 1);
    benchmark::DoNotOptimize(count);
  }
}

void UnindexedScan_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select count(*) from sched where roun = ? and stat = ?", keep);
  for (auto _ : state) benchmark::DoNotOptimize(sqlRow(sql, 2, 1));
}

// A batch of inserts into the schedule, and the delete that takes them out again.
void Insert_Tdb(benchmark::State& state) {
  LeagueTdb league;
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i)
      TDB_Execute(nullptr,
                  "insert into 'HCSL' set 'XDNI' = %d4 and '_NOM' = %d4 and '_YAD' = %d4 and 'EMOH' = %d4 and 'YAWA' = %d4 "
                  "and 'TATS' = %d4 and 'NUOR' = %d4",
                  10000 + i, 4, 1 + i % 28, gameHome(i), gameAway(i), 0, 1);
    TDB_Execute(nullptr, "delete from 'HCSL' where 'XDNI' >= %d4", 10000);
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void Insert_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql insert(league, "insert into sched values(?, ?, ?, ?, ?, ?, ?)", keep);
  Sql remove(league, "delete from sched where indx >= ?", keep);
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) sqlRow(insert, 10000 + i, 4, 1 + i % 28, gameHome(i), gameAway(i), 0, 1);
    sqlRow(remove, 10000);
  }
  state.SetItemsProcessed(state.iterations() * BATCH);
}

void Update_Tdb(benchmark::State& state) {
  LeagueTdb league;
  uint32_t seed = 1;
  for (auto _ : state)
    TDB_Execute(nullptr, "update 'HCSL' set 'TATS' = %d4 where 'XDNI' = %d4", int(seed & 3), int(nextRandom(&seed) % GAMES));
}

void Update_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "update sched set stat = ? where indx = ?", keep);
  uint32_t seed = 1;
  for (auto _ : state) sqlRow(sql, int(seed & 3), int(nextRandom(&seed) % GAMES));
}

void CursorWalk_Tdb(benchmark::State& state) {
  LeagueTdb league;
  int32_t home = 0, away = 0;
  for (auto _ : state) {
    TdbCursorHandle handle;
    TDB_Execute(nullptr, "declare %c cursor for select * from 'HCSL' where 'XDNI' < %d4 order by 'XDNI'", &handle, 1000);
    while (TDB_Execute(nullptr, "fetch from %c 'EMOH' into %d4 and 'YAWA' into %d4", &handle, &home, &away) == 0)
      benchmark::DoNotOptimize(home + away);
    TDB_CloseCursor(&handle);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

void CursorWalk_Sqlite(benchmark::State& state, bool keep) {
  LeagueSqlite league;
  Sql sql(league, "select home, away from sched where indx < ? order by indx", keep);
  for (auto _ : state) {
    sqlite3_stmt* statement = sql.Begin();
    sqlite3_bind_int(statement, 1, 1000);
    while (sqlite3_step(statement) == SQLITE_ROW)
      benchmark::DoNotOptimize(sqlite3_column_int(statement, 0) + sqlite3_column_int(statement, 1));
    sql.End();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}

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

}  // namespace
