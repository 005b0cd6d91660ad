// The roster brain on the default data set: SaveAndReload of a 26-player team
// (its roster rows deleted, written again and read back with every player's
// record) beside SQLite in memory doing the same rows with prepared
// statements in one transaction; both sides check the rows they read back.
// Reported without a peer: the automatic lines of the 30 default teams from a
// reset, and their team ratings.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "default_database.h"

namespace {

// Times one team's roster being rewritten by two stores, then two computations over the default
// teams. Both roster benchmarks flatten the team into Row values with rowsOf before timing and
// compare the final state with them afterwards, so a store that loses or alters a field reports an
// error instead of a time. SqliteRoster is filled from the same Row list, which keeps both sides
// on identical data. The four benchmarks call openDatabase before they build a brain, a line
// builder or a ratings object, and stop there if it fails.
constexpr int32_t TEAM_OF_26 = 2;
constexpr int32_t TEAMS = 30;
constexpr int RATINGS = 24;

// One roster row and its player's ratings, as both sides read them back.
struct Row {
  int32_t player, jersey, dressed, captaincy;
  uint8_t lines[LINE_ROW_FLAGS];
  uint8_t ratings[RATINGS];
  // Comparing raw bytes works because the struct has no padding: four 4-byte integers, then 64 and
  // 24 single bytes, make 104, a multiple of four. A new field that leaves a gap could make equal
  // rows compare unequal.
  bool operator==(const Row& other) const { return std::memcmp(this, &other, sizeof(Row)) == 0; }
};

// Joins two arrays that run in parallel by roster position: the roster columns and the player
// records. The list keeps position order, and an empty roster gives an empty list.
std::vector<Row> rowsOf(const RosterBrain& brain) {
  const RosterBlock* block = brain.Block();
  std::vector<Row> rows;
  for (int32_t pos = 0; pos < block->playerCount; ++pos) {
    Row row{};
    row.player = block->roster.playerIndex[pos];
    row.jersey = block->roster.jersey[pos];
    row.dressed = block->roster.dressed[pos];
    // Folds two flags into one number: 1 if the first is set, 2 if just the second is, 0 if
    // neither. When both are set the first wins.
    row.captaincy = block->roster.captaincy[pos][0] ? 1 : block->roster.captaincy[pos][1] ? 2 : 0;
    std::memcpy(row.lines, block->roster.lines[pos], LINE_ROW_FLAGS);
    for (int e = 0; e < RATINGS; ++e) row.ratings[e] = uint8_t(block->players[pos].RatingElement(e));
    rows.push_back(row);
  }
  return rows;
}

bool openDatabase() {
  // Called for its effect, ahead of the manager's Open; the reference itself is not needed.
  benchdb::DefaultDatabase& db = benchdb::database();
  (void)db;
  dbManager* manager = dbManager::Get();
  return manager->IsOpen() || manager->Open();
}

void BM_RosterSaveAndReload_Gelvaro(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  RosterBrain brain(TEAM_OF_26);
  const std::vector<Row> before = rowsOf(brain);
  // An error raised before the loop makes the benchmark library run no iterations, so a team of
  // another size is not timed.
  if (before.size() != 26) state.SkipWithError("the team does not hold 26 players");
  for (auto _ : state)
    if (!brain.SaveAndReload()) state.SkipWithError("the roster was not saved");
  // Reads the brain's block after the last reload, so this covers the final state and not the
  // passes before it.
  if (rowsOf(brain) != before) state.SkipWithError("the rows did not come back equal");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(before.size()));
}
BENCHMARK(BM_RosterSaveAndReload_Gelvaro)->Unit(benchmark::kMicrosecond);

// The same rows in SQLite: a roster table of the team, jersey, dressed flag,
// 64 line flags and captaincy, and a player table of 24 ratings.
class SqliteRoster {
 public:
  explicit SqliteRoster(const std::vector<Row>& rows) : rows(rows) {
    sqlite3_open(":memory:", &db);
    std::string roster = "create table roster(team integer, indx integer, jers integer, dres integer";
    std::string insert = "insert into roster values(?, ?, ?, ?";
    // Columns and placeholders grow in the same loop, so their counts cannot drift apart: 4
    // leading values, 64 flags and the captaincy give 69 of each.
    for (int i = 0; i < LINE_ROW_FLAGS; ++i) roster += ", l" + std::to_string(i) + " integer", insert += ", ?";
    roster += ", capt integer); create index roster_team on roster(team, indx);";
    insert += ", ?)";
    std::string player = "create table player(indx integer primary key";
    std::string playerInsert = "insert into player values(?";
    for (int i = 0; i < RATINGS; ++i) player += ", r" + std::to_string(i) + " integer", playerInsert += ", ?";
    player += ");";
    playerInsert += ")";
    // The tables have to exist before the statements below are prepared, because SQLite resolves
    // table names while preparing.
    sqlite3_exec(db, (roster + player).c_str(), nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, insert.c_str(), -1, &insertRow, nullptr);
    sqlite3_prepare_v2(db, "delete from roster where team = ?", -1, &deleteRows, nullptr);
    // Rows come back by player index, not by roster position. The caller's equality check
    // therefore holds only for a team whose positions already run in ascending player index.
    sqlite3_prepare_v2(db, "select * from roster where team = ? order by indx", -1, &selectRows, nullptr);
    sqlite3_prepare_v2(db, "select * from player where indx = ?", -1, &selectPlayer, nullptr);
    sqlite3_stmt* insertPlayer = nullptr;
    sqlite3_prepare_v2(db, playerInsert.c_str(), -1, &insertPlayer, nullptr);
    // Player records are written once here; SaveAndReload rewrites the roster table and just reads
    // these.
    for (const Row& row : rows) {
      sqlite3_bind_int(insertPlayer, 1, row.player);
      for (int i = 0; i < RATINGS; ++i) sqlite3_bind_int(insertPlayer, 2 + i, row.ratings[i]);
      sqlite3_step(insertPlayer);
      sqlite3_reset(insertPlayer);
    }
    sqlite3_finalize(insertPlayer);
    // Stores the first set of rows, so the first timed pass already has rows to delete.
    Write();
  }
  ~SqliteRoster() {
    // Statements go before the connection: sqlite3_close refuses to close while prepared
    // statements remain.
    for (sqlite3_stmt* statement : {insertRow, deleteRows, selectRows, selectPlayer}) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  // Delete, insert and read back in one transaction.
  std::vector<Row> SaveAndReload() {
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_bind_int(deleteRows, 1, TEAM_OF_26);
    sqlite3_step(deleteRows);
    sqlite3_reset(deleteRows);
    Write();
    std::vector<Row> back;
    sqlite3_bind_int(selectRows, 1, TEAM_OF_26);
    while (sqlite3_step(selectRows) == SQLITE_ROW) {
      Row row{};
      row.player = sqlite3_column_int(selectRows, 1);
      row.jersey = sqlite3_column_int(selectRows, 2);
      row.dressed = sqlite3_column_int(selectRows, 3);
      // Result columns count from 0 while bound parameters count from 1, so flag 0 is column 4
      // here but parameter 5 in Write. The captaincy follows at column 68, parameter 69.
      for (int i = 0; i < LINE_ROW_FLAGS; ++i) row.lines[i] = uint8_t(sqlite3_column_int(selectRows, 4 + i));
      row.captaincy = sqlite3_column_int(selectRows, 4 + LINE_ROW_FLAGS);
      sqlite3_bind_int(selectPlayer, 1, row.player);
      if (sqlite3_step(selectPlayer) == SQLITE_ROW)
        for (int i = 0; i < RATINGS; ++i) row.ratings[i] = uint8_t(sqlite3_column_int(selectPlayer, 1 + i));
      // The statement is reused for the next player, and a stepped statement must be reset before
      // it takes a new binding.
      sqlite3_reset(selectPlayer);
      back.push_back(row);
    }
    sqlite3_reset(selectRows);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    return back;
  }

 private:
  // Inserts the member copy of the rows under the fixed team number. It opens no transaction
  // itself: SaveAndReload wraps it in one, the constructor does not.
  void Write() {
    for (const Row& row : rows) {
      const int values[4] = {TEAM_OF_26, row.player, row.jersey, row.dressed};
      for (int i = 0; i < 4; ++i) sqlite3_bind_int(insertRow, 1 + i, values[i]);
      for (int i = 0; i < LINE_ROW_FLAGS; ++i) sqlite3_bind_int(insertRow, 5 + i, row.lines[i]);
      sqlite3_bind_int(insertRow, 5 + LINE_ROW_FLAGS, row.captaincy);
      sqlite3_step(insertRow);
      sqlite3_reset(insertRow);
    }
  }

  std::vector<Row> rows;
  sqlite3* db = nullptr;
  sqlite3_stmt* insertRow = nullptr;
  sqlite3_stmt* deleteRows = nullptr;
  sqlite3_stmt* selectRows = nullptr;
  sqlite3_stmt* selectPlayer = nullptr;
};

void BM_RosterSaveAndReload_Sqlite(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  std::vector<Row> rows;
  {
    // The brain lives just long enough to supply the rows and is gone before SQLite is timed.
    RosterBrain brain(TEAM_OF_26);
    rows = rowsOf(brain);
  }
  SqliteRoster sqlite(rows);
  std::vector<Row> back;
  for (auto _ : state) back = sqlite.SaveAndReload();
  if (back != rows) state.SkipWithError("the rows did not come back equal");
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
}
BENCHMARK(BM_RosterSaveAndReload_Sqlite)->Unit(benchmark::kMicrosecond);

void BM_BuildLinesFromReset_Gelvaro(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  int32_t valid = 0;
  for (auto _ : state) {
    valid = 0;
    for (int32_t team = 0; team < TEAMS; ++team) {
      RosterLineBuilder builder(team);
      builder.Reset();
      // The comparison binds tighter than the addition, so a valid team adds 1 and another adds 0;
      // a full pass must reach 30.
      valid += builder.BuildLines() == ROSTER_CHECK_VALID;
    }
  }
  if (valid != TEAMS) state.SkipWithError("a team's lines are not valid");
  state.SetItemsProcessed(int64_t(state.iterations()) * TEAMS);
}
BENCHMARK(BM_BuildLinesFromReset_Gelvaro)->Unit(benchmark::kMillisecond);

void BM_TeamRatingsCompute_Gelvaro(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  int32_t sum = 0;
  for (auto _ : state) {
    sum = 0;
    for (int32_t team = 0; team < TEAMS; ++team) {
      TeamRatings ratings;
      ratings.Init(team);
      ratings.Compute();
      // The rating is read before Release. The sum also feeds the check after the loop, which
      // looks at the total and not at single teams.
      sum += ratings.overall;
      ratings.Release();
    }
    benchmark::DoNotOptimize(sum);
  }
  if (sum <= 0) state.SkipWithError("no team was rated");
  state.SetItemsProcessed(int64_t(state.iterations()) * TEAMS);
}
BENCHMARK(BM_TeamRatingsCompute_Gelvaro)->Unit(benchmark::kMillisecond);

}  // namespace
