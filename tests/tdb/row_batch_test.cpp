/*
 * Writes batches of integer rows into a table and checks which rows were inserted, set, added to
 * or left alone. A batch names its table, a mode, the number of leading fields that are keys, the
 * fields, and the values row after row in one flat array. One test traces the modes by hand, one
 * checks that a single bad batch stops the whole call before anything is written, and one compares
 * random batches with SQLite. Results are compared as maps by key and group, so the order of rows
 * in the table plays no part.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "tdb/row_batch.h"
#include "tdb_fixture.h"

namespace {

constexpr TdbCode GROUP = TDB_Code("PRGG");
constexpr TdbCode OTHER = TDB_Code("RHTO");

// Rows of (key, group, value) by (key, group), read from the table's live rows.
using BatchRows = std::map<std::pair<int32_t, int32_t>, int32_t>;

class RowBatches : public TdbTest {
 protected:
  void SetUp() override {
    TdbTest::SetUp();
    // The room for 8 rows is what the refused-call test counts on. The text field is left out of
    // the usual field list and serves the case that names a field of the wrong type.
    table = MakeTable(TABLE,
                      {FieldSpec(TDB_FIELD_SIGNED, KEY, 16), FieldSpec(TDB_FIELD_SIGNED, GROUP, 8),
                       FieldSpec(TDB_FIELD_SIGNED, VALUE, 32), FieldSpec(TDB_FIELD_TEXT, NAME, 64)},
                      8);
    ASSERT_NE(table, nullptr);
  }
  // Values of rows with the same key and group are summed, so a duplicate still shows: rows of 10
  // and 5 for (1, 0) read as 15. Deleted rows below rowsUsed are skipped.
  BatchRows Rows() const {
    BatchRows rows;
    for (uint16_t row = 0; row < table->rowsUsed; ++row)
      if (TDB_IsRowLive(table, row))
        rows[{ReadInt(table, row, KEY), ReadInt(table, row, GROUP)}] += ReadInt(table, row, VALUE);
    return rows;
  }
  void Put(int32_t key, int32_t group, int32_t value) {
    Insert(table, {IntValue(KEY, key), IntValue(GROUP, group), IntValue(VALUE, value)});
  }
  // The order matters, because a batch's key count takes fields from the front: 1 means KEY, 2
  // means KEY and GROUP.
  const std::vector<TdbCode> fields{KEY, GROUP, VALUE};
  TdbTable* table = nullptr;
};

TEST_F(RowBatches, RowsAreInsertedSetOrAddedByTheirKeys) {
  struct Case {
    const char* name;
    TdbBatchMode mode;
    uint8_t keys;
    // Three values make a row: {1, 0, 7, 3, 3, 4} is (1, 0, 7) and (3, 3, 4).
    std::vector<int32_t> values;
    // Each case starts from 10 at (1, 0) and 20 at (2, 1). Adding 1 and then 2 to the first gives
    // 13, so a later row of a batch works on what an earlier one wrote.
    BatchRows expected;
    // Counts the batch's rows that took effect, not the table's: one batch row that changes two
    // table rows counts 1, and an update without a match counts 0.
    uint16_t rows;
  };
  const std::vector<Case> cases = {
      {"inserted whatever the keys", TDB_BATCH_INSERT, 0, {1, 0, 5, 9, 9, 1}, {{{1, 0}, 15}, {{2, 1}, 20}, {{9, 9}, 1}}, 2},
      {"set on a match, else inserted", TDB_BATCH_SET, 2, {1, 0, 7, 3, 3, 4}, {{{1, 0}, 7}, {{2, 1}, 20}, {{3, 3}, 4}}, 2},
      {"added on a match, else inserted as given", TDB_BATCH_ADD, 2, {2, 1, -5, 4, 0, 6},
       {{{1, 0}, 10}, {{2, 1}, 15}, {{4, 0}, 6}}, 2},
      {"one key twice adds twice", TDB_BATCH_ADD, 2, {1, 0, 1, 1, 0, 2}, {{{1, 0}, 13}, {{2, 1}, 20}}, 2},
      {"one key field matches several rows", TDB_BATCH_SET, 1, {1, 9, 0}, {{{1, 9}, 0}, {{2, 1}, 20}}, 1},
      {"updated on a match, else left out", TDB_BATCH_UPDATE, 2, {2, 1, 8, 3, 3, 4}, {{{1, 0}, 10}, {{2, 1}, 8}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(TDB_DeleteEveryRow(table), TDB_OK);
    Put(1, 0, 10);
    Put(2, 1, 20);
    // Both rows of key 1 match and become (1, 9, 0), as GROUP is then an ordinary field to be set.
    // Rows() sums them to 0 + 0 under one entry.
    if (c.keys == 1) Put(1, 5, 30);  // a second row of key 1
    const TdbRowBatch batch{TABLE, c.mode, c.keys, fields, c.values};
    TdbResult result{};
    // The counters run on from case to case, so the difference is taken; a batch counts as one
    // write statement however many rows it has.
    const TdbStatistics before = TDB_Statistics();
    EXPECT_EQ(TDB_WriteRowBatches(&result, {&batch, 1}), TDB_OK);
    EXPECT_EQ(TDB_Statistics().writeStatements - before.writeStatements, 1u);
    EXPECT_EQ(result.rows, c.rows);
    EXPECT_EQ(Rows(), c.expected);
  }
}

TEST_F(RowBatches, ARefusedCallWritesNothing) {
  ASSERT_NE(MakeTable(TDB_Code("REHT"), {FieldSpec(TDB_FIELD_SIGNED, OTHER, 32)}, 4), nullptr);
  Put(1, 0, 10);
  const std::vector<TdbCode> other{OTHER};
  const std::vector<int32_t> fine{7};
  const std::vector<TdbCode> withText{KEY, NAME};
  const std::vector<TdbCode> unknown{KEY, TDB_Code("ENON")};
  const std::vector<int32_t> pair{1, 2};
  // Seven rows beside the one already there fill the table to exactly 8, so the cases that use
  // them fail for their keys and not for room. Eight would need a ninth row.
  const std::vector<int32_t> seven(7 * 3, 1);
  const std::vector<int32_t> eight(8 * 3, 1);
  struct Case {
    const char* name;
    TdbRowBatch bad;
    int status;
  };
  const std::vector<Case> cases = {
      {"unknown table", {TDB_Code("ENON"), TDB_BATCH_INSERT, 0, other, fine}, TDB_NO_TABLE},
      {"unknown field", {TABLE, TDB_BATCH_INSERT, 0, unknown, pair}, TDB_NO_FIELD},
      {"a text field", {TABLE, TDB_BATCH_INSERT, 0, withText, pair}, TDB_BAD_ARGUMENT},
      {"values not whole rows", {TABLE, TDB_BATCH_INSERT, 0, fields, pair}, TDB_BAD_ARGUMENT},
      {"keys without a keyed mode", {TABLE, TDB_BATCH_INSERT, 2, fields, seven}, TDB_BAD_ARGUMENT},
      {"a keyed mode without keys", {TABLE, TDB_BATCH_ADD, 0, fields, seven}, TDB_BAD_ARGUMENT},
      {"more keys than fields", {TABLE, TDB_BATCH_SET, 4, fields, seven}, TDB_BAD_ARGUMENT},
      {"no room for eight more rows", {TABLE, TDB_BATCH_INSERT, 0, fields, eight}, TDB_TABLE_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A good batch first: it must not be written either.
    const TdbRowBatch batches[] = {{TDB_Code("REHT"), TDB_BATCH_INSERT, 0, other, fine}, c.bad};
    TdbResult result{};
    TdbCode full = 0;
    EXPECT_EQ(TDB_WriteRowBatches(&result, batches, &full), c.status);
    // The table's code is reported just when room was the reason; for the other errors it reads 0.
    EXPECT_EQ(full, c.status == TDB_TABLE_FULL ? TABLE : 0u);
    // The good batch stands first, so a call that checked and wrote batch by batch would have left
    // its row here.
    EXPECT_EQ(Table(TDB_Code("REHT"))->LiveRows(), 0u);
    EXPECT_EQ(Rows(), (BatchRows{{{1, 0}, 10}}));
  }
  // Once the table has grown, the same call goes through.
  ASSERT_EQ(TDB_ReserveRows(0, TABLE, 16), TDB_OK);
  const TdbRowBatch batch{TABLE, TDB_BATCH_INSERT, 0, fields, eight};
  EXPECT_EQ(TDB_WriteRowBatches(nullptr, {&batch, 1}), TDB_OK);
  EXPECT_EQ(Table(TABLE)->LiveRows(), 9u);
}

// Random batches of set, added and updated rows against SQLite's upsert (or
// update) of the same rows; the keys are found through an index on the first key (a descending
// one, so that equal keys sit among others) for half the run, by a pass over
// the table before.
TEST_F(RowBatches, RandomBatchesAgreeWithSqliteUpserts) {
  // Keys run from -20 to 19 and groups from 0 to 2, at most 40 * 3 = 120 different rows, so the
  // table cannot fill up during the run.
  ASSERT_EQ(TDB_ReserveRows(0, TABLE, 400), TDB_OK);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t(k INTEGER, g INTEGER, v INTEGER, PRIMARY KEY(k, g))", nullptr, nullptr, nullptr);
  sqlite3_stmt* add = nullptr;
  sqlite3_stmt* set = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2, ?3) ON CONFLICT(k, g) DO UPDATE SET v = v + ?3", -1, &add,
                     nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2, ?3) ON CONFLICT(k, g) DO UPDATE SET v = ?3", -1, &set, nullptr);
  sqlite3_prepare_v2(db, "UPDATE t SET v = ?3 WHERE k = ?1 AND g = ?2", -1, &update, nullptr);
  // The seed is fixed and the generator's sequence is set by the C++ standard, so the round named
  // in a failure comes up again in the next run.
  std::mt19937 random(20261218);
  for (int round = 0; round < 60; ++round) {
    if (round == 30) {
      TdbSortKey key{TABLE, KEY, 1, 0};
      ASSERT_EQ(TDB_CreateIndex(0, TABLE, TDB_Code("YEKX"), {&key, 1}, nullptr, false), TDB_OK);
      ASSERT_NE(table->firstIndex, nullptr);
    }
    const TdbBatchMode modes[] = {TDB_BATCH_ADD, TDB_BATCH_SET, TDB_BATCH_UPDATE};
    const TdbBatchMode mode = modes[random() % 3];
    std::vector<int32_t> values;
    std::map<std::pair<int32_t, int32_t>, bool> seen;  // one row a key: SQLite's upsert of a batch runs row by row
    const int rows = 1 + int(random() % 12);
    for (int r = 0; r < rows; ++r) {
      const int32_t key = int32_t(random() % 40) - 20, group = int32_t(random() % 3);
      // Repeats can shorten a batch but not empty it, since its first pair is new to the map.
      if (seen[{key, group}]) continue;
      seen[{key, group}] = true;
      const int32_t value = int32_t(random() % 2001) - 1000;
      values.insert(values.end(), {key, group, value});
      sqlite3_stmt* statement = mode == TDB_BATCH_ADD ? add : mode == TDB_BATCH_SET ? set : update;
      sqlite3_bind_int(statement, 1, key);
      sqlite3_bind_int(statement, 2, group);
      sqlite3_bind_int(statement, 3, value);
      ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      sqlite3_reset(statement);
    }
    const TdbRowBatch batch{TABLE, mode, 2, fields, values};
    ASSERT_EQ(TDB_WriteRowBatches(nullptr, {&batch, 1}), TDB_OK) << "round " << round;
  }
  BatchRows expected;
  sqlite3_stmt* all = nullptr;
  sqlite3_prepare_v2(db, "SELECT k, g, v FROM t", -1, &all, nullptr);
  while (sqlite3_step(all) == SQLITE_ROW)
    expected[{sqlite3_column_int(all, 0), sqlite3_column_int(all, 1)}] = sqlite3_column_int(all, 2);
  // sqlite3_close fails while prepared statements are left, so they are finalized first.
  for (sqlite3_stmt* statement : {add, set, update, all}) sqlite3_finalize(statement);
  sqlite3_close(db);
  EXPECT_EQ(Rows(), expected);
}

}  // namespace
