// A draft class on the default data set: RookieGenerator::GenerateClass(150)
// written into the league's rookie tables (LRBT with LRPA or LRGA) and read
// back, beside SQLite in memory inserting the same 150 bio and rating rows
// with prepared statements in one transaction and reading them back. Both
// sides start from empty tables each iteration and check the rows they read.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/leaguelogic/rookie_generator.h"
#include "default_database.h"
#include "platform/math/runtime_rand.h"
#include "tdb/execute.h"

namespace {

constexpr int32_t CLASS_SIZE = 150;
// Reseeding with one fixed value before each class makes the draws repeat, which lets whole
// classes be compared for equality.
constexpr uint32_t CLASS_SEED = 2003;

// One rookie as both sides read him back.
struct Row {
  // Rows are compared and ordered as raw bytes, so what follows a name's terminator counts too;
  // build each one from Row{} to keep those bytes zero. The order is a byte order, not a numeric
  // one: on a little-endian machine a position of 256 sorts before 1. That is enough here, as
  // sorting only has to put equal sets in the same sequence.
  char first[32];
  char last[32];
  int32_t position, birthYear, birthMonth, birthDay, height, weight, hand, place, audio;
  uint8_t ratings[LEAGUE_PLAYER_RATING_COUNT];
  bool operator==(const Row& other) const { return std::memcmp(this, &other, sizeof(Row)) == 0; }
  bool operator<(const Row& other) const { return std::memcmp(this, &other, sizeof(Row)) < 0; }
};

Row rowOf(const LeaguePlayerRecord& r) {
  Row row{};
  // At most 31 characters are kept, which with the terminator fill the 32-byte field. A longer
  // name is cut here, before either side compares it.
  std::snprintf(row.first, sizeof row.first, "%.31s", r.firstName);
  std::snprintf(row.last, sizeof row.last, "%.31s", r.lastName);
  row.position = r.position;
  row.birthYear = r.birthYear;
  row.birthMonth = r.birthMonth;
  row.birthDay = r.birthDay;
  row.height = r.height;
  row.weight = r.weight;
  row.hand = r.hand;
  row.place = r.birthPlace;
  row.audio = r.audi;
  std::memcpy(row.ratings, r.ratings, sizeof row.ratings);
  return row;
}

bool openDatabase() {
  benchdb::database();
  dbManager* manager = dbManager::Get();
  // Opens the manager only when it is not open yet, so both benchmarks can call this in one run,
  // in either order.
  return manager->IsOpen() || manager->Open();
}

void emptyRookieTables() {
  // The table names are spelled backwards here: 'TBRL' is LRBT, 'APRL' is LRPA and 'AGRL' is LRGA.
  for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'"}) {
    TdbResult result{};
    TDB_Execute(&result, std::string("delete from ") + table + "\n");
  }
}

// Every rookie of the tables, skaters then goalies, sorted for comparison.
std::vector<Row> readBack() {
  std::vector<Row> rows;
  LeagueRookieInfoReader reader;
  for (int kind : {1, 0}) {
    reader.ReadRookiesByPosition(kind);
    // Rows are copied out before the reader is used for the next kind. The sort below then removes
    // any dependence on the order of kinds or of records within the tables.
    for (int32_t i = 0; i < reader.Count(); ++i) rows.push_back(rowOf(reader.Records()[i]));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The same class each time: the same draws over names not yet used.
std::vector<Row> generate(RookieGenerator& generator, const NameGenerator& names) {
  emptyRookieTables();
  RUNTIME_srand(CLASS_SEED);
  generator.Names() = names;
  generator.GenerateClass(CLASS_SIZE);
  return readBack();
}

void BM_RookieClass150_Gelvaro(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  RookieGenerator* generator = Rookie_GetTemplate();
  // A copy taken before the first class, since generating uses names up; each later call puts this
  // state back.
  const NameGenerator names = generator->Names();
  // The reference class is made outside the timing. Each timed iteration covers emptying,
  // generating, reading back and sorting, and the last one must equal this class row for row.
  const std::vector<Row> first = generate(*generator, names);
  std::vector<Row> rows;
  for (auto _ : state) rows = generate(*generator, names);
  if (rows.size() != size_t(CLASS_SIZE) || rows != first) state.SkipWithError("the class did not come back whole");
  Rookie_FreeTemplate();
  state.SetItemsProcessed(int64_t(state.iterations()) * CLASS_SIZE);
}
BENCHMARK(BM_RookieClass150_Gelvaro)->Unit(benchmark::kMillisecond);

// The same rows in SQLite: a bio table and a rating table keyed by the rookie.
class SqliteRookies {
 public:
  SqliteRookies() {
    sqlite3_open(":memory:", &db);
    std::string ratings = "create table ratings(indx integer primary key";
    std::string insertRatings = "insert into ratings values(?";
    // Adds one column and one placeholder for each rating. With two ratings the texts would become
    // "r0 integer, r1 integer" after the key, and "values(?, ?, ?)" once the bracket is closed
    // below.
    for (int i = 0; i < LEAGUE_PLAYER_RATING_COUNT; ++i)
      ratings += ", r" + std::to_string(i) + " integer", insertRatings += ", ?";
    sqlite3_exec(db,
                 (ratings + "); create table bio(indx integer primary key, first text, last text, pos integer, "
                            "year integer, month integer, day integer, height integer, weight integer, hand integer, "
                            "place integer, audio integer);")
                     .c_str(),
                 nullptr, nullptr, nullptr);
    // Statements are compiled against the existing schema, so both tables must have been created
    // before these three calls.
    sqlite3_prepare_v2(db, (insertRatings + ")").c_str(), -1, &insertRating, nullptr);
    sqlite3_prepare_v2(db, "insert into bio values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &insertBio, nullptr);
    // Joining with "using" returns indx once: column 0 is the key, 1 and 2 the names, 3 to 11 the
    // nine numbers, and the ratings start at 12. Adding a bio column shifts the offsets used when
    // reading back.
    sqlite3_prepare_v2(db, "select * from bio join ratings using (indx) order by indx", -1, &selectAll, nullptr);
  }
  ~SqliteRookies() {
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    for (sqlite3_stmt* statement : {insertRating, insertBio, selectAll}) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  std::vector<Row> WriteAndReadBack(const std::vector<Row>& rows) {
    sqlite3_exec(db, "begin; delete from bio; delete from ratings;", nullptr, nullptr, nullptr);
    for (size_t n = 0; n < rows.size(); ++n) {
      const Row& r = rows[n];
      // The row's place in the input is the key in both tables, and it is what the join matches
      // on.
      sqlite3_bind_int(insertBio, 1, int(n));
      // SQLITE_STATIC makes SQLite keep the pointer without copying the text, so rows must stay
      // unchanged until the step has run.
      sqlite3_bind_text(insertBio, 2, r.first, -1, SQLITE_STATIC);
      sqlite3_bind_text(insertBio, 3, r.last, -1, SQLITE_STATIC);
      const int values[9] = {r.position, r.birthYear, r.birthMonth, r.birthDay, r.height, r.weight, r.hand, r.place, r.audio};
      // Parameters count from 1 and result columns from 0: position is bound as parameter 4 here
      // and read as column 3 below.
      for (int i = 0; i < 9; ++i) sqlite3_bind_int(insertBio, 4 + i, values[i]);
      sqlite3_step(insertBio);
      // A stepped statement must be reset before it can be bound again for the next row.
      sqlite3_reset(insertBio);
      sqlite3_bind_int(insertRating, 1, int(n));
      for (int i = 0; i < LEAGUE_PLAYER_RATING_COUNT; ++i) sqlite3_bind_int(insertRating, 2 + i, r.ratings[i]);
      sqlite3_step(insertRating);
      sqlite3_reset(insertRating);
    }
    std::vector<Row> back;
    while (sqlite3_step(selectAll) == SQLITE_ROW) {
      Row row{};
      // The text belongs to SQLite and lasts only until the next step, so it is copied into the
      // row at once.
      std::snprintf(row.first, sizeof row.first, "%s", reinterpret_cast<const char*>(sqlite3_column_text(selectAll, 1)));
      std::snprintf(row.last, sizeof row.last, "%s", reinterpret_cast<const char*>(sqlite3_column_text(selectAll, 2)));
      int32_t* values[9] = {&row.position, &row.birthYear, &row.birthMonth, &row.birthDay, &row.height,
                            &row.weight,   &row.hand,      &row.place,      &row.audio};
      for (int i = 0; i < 9; ++i) *values[i] = sqlite3_column_int(selectAll, 3 + i);
      for (int i = 0; i < LEAGUE_PLAYER_RATING_COUNT; ++i) row.ratings[i] = uint8_t(sqlite3_column_int(selectAll, 12 + i));
      back.push_back(row);
    }
    sqlite3_reset(selectAll);
    // The commit follows the read, which sees the new rows because it runs on the same connection;
    // the timing thus includes the commit.
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    std::sort(back.begin(), back.end());
    return back;
  }

 private:
  sqlite3* db = nullptr;
  sqlite3_stmt* insertRating = nullptr;
  sqlite3_stmt* insertBio = nullptr;
  sqlite3_stmt* selectAll = nullptr;
};

// The rows come from the same seeded generator, but they are made once before the timing. The loop
// therefore measures only deleting, inserting, reading back and sorting, whereas the other
// benchmark's loop also generates the class.
void BM_RookieClass150_Sqlite(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  std::vector<Row> rows;
  {
    RookieGenerator* generator = Rookie_GetTemplate();
    rows = generate(*generator, generator->Names());
    Rookie_FreeTemplate();
  }
  SqliteRookies sqlite;
  std::vector<Row> back;
  for (auto _ : state) back = sqlite.WriteAndReadBack(rows);
  // The input left readBack sorted and the result is sorted the same way, so plain vector equality
  // compares the two sets, duplicates included.
  if (back != rows) state.SkipWithError("the rows did not come back equal");
  state.SetItemsProcessed(int64_t(state.iterations()) * CLASS_SIZE);
}
BENCHMARK(BM_RookieClass150_Sqlite)->Unit(benchmark::kMillisecond);

}  // namespace
