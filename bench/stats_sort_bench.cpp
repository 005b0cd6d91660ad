// The statistics query's player rows (kind 3: every player of the default
// data set, with season figures drawn for each) sorted by every sortable
// column in turn, beside SQLite in memory running SELECT ... ORDER BY on a
// table of the same values, and std::sort over a flat array of each column's
// values as the floor. Before timing, both orders are checked column by
// column: the sequences of sort values must be equal (rows with equal values
// may come in any order).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/stats_sort.h"
#include "default_database.h"

namespace {

// Sorts one set of player rows by each column that has a comparator, in three ways:
// StatsBrain_SortPlayers on an array of row indexes, prepared SQLite queries, and std::sort on
// bare numbers. players() makes the rows once, and a row's position there is the number that both
// the index arrays and the SQLite ids carry. sortableColumns() fixes the column sequence, so one
// position picks a column and its query alike. Columns 0, 1, 2 and 85 count as text; the others
// sort by a numeric key. The first benchmark compares the orders before its loop.
bool isText(int column) { return column <= 2 || column == 85; }

std::vector<int> sortableColumns() {
  std::vector<int> columns;
  for (int column = 0; column <= 85; ++column)
    if (StatsBrain_HasPlayerComparator(column)) columns.push_back(column);
  return columns;
}

// Every player of the default data set with season figures of his own.
const std::vector<StatsPlayerRow>& players() {
  // Built on the first call and then shared, so the benchmarks sort identical rows. If the
  // database does not open, the result is empty and stays empty for later calls.
  static const std::vector<StatsPlayerRow> rows = [] {
    std::vector<StatsPlayerRow> out;
    benchdb::database();
    dbManager* manager = dbManager::Get();
    if (!manager->IsOpen() && !manager->Open()) return out;
    StatsQuery query(STATS_QUERY_PLAYERS, 2003, 0);
    out = query.PlayerRows();
    // The fixed seed gives the same figures on each run, as long as the draws below keep their
    // order. The ranges are small, so equal values are common: more than 83 players must share
    // some gamesPlayed value.
    std::mt19937 random(2003);
    for (StatsPlayerRow& row : out) {
      LeaguePlayerStats& s = row.stats;
      s.gamesPlayed = int32_t(random() % 83);
      s.goals = int32_t(random() % 50);
      s.assists = int32_t(random() % 70);
      s.shots = int32_t(random() % 300);
      s.timeOnIce = int32_t(random() % 100000);
      s.goalieSeconds = int32_t(random() % 200000);
      s.goalsAgainst = int32_t(random() % 200);
      s.shotsAgainst = int32_t(random() % 2000);
      s.penaltyMinutes = int32_t(random() % 150);
      // The cast comes before the subtraction because the generator's result is unsigned: a draw
      // of 5 becomes -25. The range is -30 to 30.
      s.plusMinus = int32_t(random() % 61) - 30;
      s.counterF002 = int32_t(random() % 40);
      s.counterF003 = int32_t(random() % 40);
      row.age = 18 + int32_t(random() % 20);
    }
    return out;
  }();
  return rows;
}

// The SQLite table: one row per player, each sortable column's value.
class SqliteStats {
 public:
  explicit SqliteStats(const std::vector<StatsPlayerRow>& rows) {
    sqlite3_open(":memory:", &db);
    std::string create = "create table p(id integer primary key, last text, first text, abbr text";
    std::string insert = "insert into p values(?, ?, ?, ?";
    // The two statements grow together, so the placeholders follow the order of the table's
    // columns. A numeric column is named by its number, k7 for column 7; text columns are skipped
    // because last, first and abbr already hold them.
    for (int column : sortableColumns())
      if (!isText(column)) {
        create += ", k";
        create += std::to_string(column);
        create += " real";
        insert += ", ?";
      }
    sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &statement, nullptr);
    // One transaction around all the inserts spares SQLite a commit for each row.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
      const StatsPlayerRow& row = rows[i];
      sqlite3_bind_int(statement, 1, int(i));
      // SQLITE_STATIC lets SQLite read the string in place without a copy. That holds because rows
      // outlives the step that stores it; -1 means the text ends at its terminator.
      sqlite3_bind_text(statement, 2, row.record.lastName, -1, SQLITE_STATIC);
      sqlite3_bind_text(statement, 3, row.record.firstName, -1, SQLITE_STATIC);
      sqlite3_bind_text(statement, 4, row.teamAbbreviation, -1, SQLITE_STATIC);
      // Parameters 1 to 4 are the id and the three texts, so numeric keys start at 5. They must be
      // bound in the sequence used to build the insert.
      int k = 5;
      for (int column : sortableColumns())
        if (!isText(column)) sqlite3_bind_double(statement, k++, StatsBrain_PlayerSortKey(column, row));
      sqlite3_step(statement);
      // A statement that has been stepped must be reset before new values can be bound for the
      // next row.
      sqlite3_reset(statement);
    }
    sqlite3_finalize(statement);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    // One query is prepared for each sortable column, in the same sequence, so selects[i] belongs
    // to the i-th column. Column 85 is also text and must be tested before the isText branch, or
    // it would be sorted by name; columns 0 and 2 do end up there.
    for (int column : sortableColumns()) {
      std::string text = "select id from p order by ";
      if (column == 1) {
        text += "first, last";
      } else if (column == 85) {
        text += "abbr";
      } else if (isText(column)) {
        text += "last, first";
      } else {
        text += "k";
        text += std::to_string(column);
        // Numeric columns run from largest to smallest, while text runs upwards.
        text += " desc";
      }
      sqlite3_stmt* select = nullptr;
      sqlite3_prepare_v2(db, text.c_str(), -1, &select, nullptr);
      selects.push_back(select);
    }
  }
  ~SqliteStats() {
    // The queries are finalized first, because sqlite3_close refuses to close a connection that
    // still has open statements.
    for (sqlite3_stmt* select : selects) sqlite3_finalize(select);
    sqlite3_close(db);
  }
  // The order of the rows by the i-th sortable column.
  void Order(size_t i, std::vector<int32_t>* order) {
    order->clear();
    while (sqlite3_step(selects[i]) == SQLITE_ROW) order->push_back(sqlite3_column_int(selects[i], 0));
    // The reset makes the next call run the query from its start, so each timed pass sorts anew.
    sqlite3_reset(selects[i]);
  }

 private:
  sqlite3* db = nullptr;
  std::vector<sqlite3_stmt*> selects;
};

std::vector<int32_t> identity(size_t n) {
  std::vector<int32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = int32_t(i);
  return order;
}

// Both orders put the rows' values of the column in the same sequence.
bool sameOrder(int column, const std::vector<StatsPlayerRow>& rows, const std::vector<int32_t>& a,
               const std::vector<int32_t>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const StatsPlayerRow& x = rows[size_t(a[i])];
    const StatsPlayerRow& y = rows[size_t(b[i])];
    // Two rows count as equal when neither comes before the other, so ties may swap. With values
    // 9, 7, 7 the orders 0, 1, 2 and 0, 2, 1 both pass.
    if (StatsBrain_PlayerBefore(column, x, y) || StatsBrain_PlayerBefore(column, y, x)) return false;
  }
  return true;
}

void BM_StatsSortEveryColumn_Gelvaro(benchmark::State& state) {
  const std::vector<StatsPlayerRow>& rows = players();
  if (rows.empty()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  const std::vector<int> columns = sortableColumns();
  // The table is needed only for the comparison and is filled before timing starts.
  SqliteStats sqlite(rows);
  std::vector<int32_t> order, peer;
  for (size_t i = 0; i < columns.size(); ++i) {
    order = identity(rows.size());
    StatsBrain_SortPlayers(columns[i], rows, &order);
    sqlite.Order(i, &peer);
    if (!sameOrder(columns[i], rows, order, peer)) {
      state.SkipWithError(("SQLite orders column " + std::to_string(columns[i]) + " otherwise").c_str());
      return;
    }
  }
  for (auto _ : state)
    for (int column : columns) {
      // Each sort starts again from row order; otherwise it would be handed the previous column's
      // result. Refilling the array is part of the measured time.
      order = identity(rows.size());
      StatsBrain_SortPlayers(column, rows, &order);
      benchmark::DoNotOptimize(order.data());
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows.size() * columns.size()));
}
BENCHMARK(BM_StatsSortEveryColumn_Gelvaro)->Unit(benchmark::kMillisecond);

void BM_StatsSortEveryColumn_SQLite(benchmark::State& state) {
  const std::vector<StatsPlayerRow>& rows = players();
  if (rows.empty()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  // Filling the table and preparing the queries stay outside the loop. The timed part is running
  // each query and copying its ids out.
  SqliteStats sqlite(rows);
  const size_t columns = sortableColumns().size();
  std::vector<int32_t> order;
  for (auto _ : state)
    for (size_t i = 0; i < columns; ++i) {
      sqlite.Order(i, &order);
      benchmark::DoNotOptimize(order.data());
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows.size() * columns));
}
BENCHMARK(BM_StatsSortEveryColumn_SQLite)->Unit(benchmark::kMillisecond);

// The floor: each numeric column's values in a flat array, sorted.
void BM_StatsSortEveryColumn_StdSortFloor(benchmark::State& state) {
  const std::vector<StatsPlayerRow>& rows = players();
  std::vector<std::vector<double>> keys;
  for (int column : sortableColumns()) {
    // Text columns have no number to sort, so this benchmark covers fewer columns than the other
    // two. Its item count uses keys.size(), which makes items per second the figure to compare,
    // not the time of a pass.
    if (isText(column)) continue;
    std::vector<double> values;
    for (const StatsPlayerRow& row : rows) values.push_back(StatsBrain_PlayerSortKey(column, row));
    keys.push_back(values);
  }
  std::vector<double> work;
  for (auto _ : state)
    for (const std::vector<double>& values : keys) {
      // std::sort works in place, so each pass sorts a fresh copy and leaves the stored values
      // unsorted for the next.
      work = values;
      std::sort(work.begin(), work.end(), std::greater<double>());
      benchmark::DoNotOptimize(work.data());
    }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows.size() * keys.size()));
}
BENCHMARK(BM_StatsSortEveryColumn_StdSortFloor)->Unit(benchmark::kMillisecond);

}  // namespace
