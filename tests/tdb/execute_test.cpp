/*
 * Exercises the statement interface of a table engine from text to effect: each test fills small
 * tables, runs statements through TDB_Execute and checks the status, the reported row count, the
 * variables written through placeholders and, in places, the engine's own counters and table
 * records. The tests share a fixture that makes two empty tables first, so each starts from the
 * same state and builds its rows through the same insert path that it tests. Cursors live in
 * handles that are passed by address to declare, fetch and close, and they hold their tables, and
 * sometimes indexes or statement records, until they are closed. Later tests turn to statement
 * texts that are kept between runs, where a repeated text has to behave as if it were parsed
 * afresh.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tdb/change_callbacks.h"
#include "tdb/cursor.h"
#include "tdb/execute.h"
#include "tdb/index.h"
#include "tdb/statement_cache.h"
#include "tdb_fixture.h"

namespace {

// The quoted codes read back to front next to the constants: the text 'XDNI' names the same field
// as INDX, and 'TSOR' the same table as ROSTER. A new statement has to use the reversed spelling.
constexpr TdbCode TEAMS = TDB_Code("AETS");
constexpr TdbCode INDX = TDB_Code("XDNI");
constexpr TdbCode TEAM = TDB_Code("MAET");
constexpr TdbCode JERS = TDB_Code("SREJ");

// A roster of players (INDX, TEAM, JERS, NAME) and a table of teams (INDX, NAME).
class TdbExecute : public TdbTest {
 protected:
  // Tests rely on the two capacities set here, 16 rows for the roster and 8 for the teams: one
  // fills the teams table to its limit and another checks that 16 is still there after a delete.
  void SetUp() override {
    TdbTest::SetUp();
    MakeTable(ROSTER,
              {FieldSpec(TDB_FIELD_SIGNED, INDX, 32), FieldSpec(TDB_FIELD_SIGNED, TEAM, 32),
               FieldSpec(TDB_FIELD_SIGNED, JERS, 16), FieldSpec(TDB_FIELD_TEXT, NAME, 64)},
              16);
    MakeTable(TEAMS, {FieldSpec(TDB_FIELD_SIGNED, INDX, 32), FieldSpec(TDB_FIELD_TEXT, NAME, 64)}, 8);
  }

  // Arguments follow the order of the placeholders in the text, not of the fields in the table. A
  // failed ASSERT in this helper ends the helper only; the calling test runs on with the row
  // absent.
  static void Player(int32_t index, int32_t team, int32_t jersey, const char* name) {
    ASSERT_EQ(TDB_Execute(nullptr, "insert into 'TSOR' set 'XDNI' = %d4 and 'MAET' = %d4 and 'SREJ' = %d2 and 'EMAN' = %s",
                          index, team, jersey, name),
              TDB_OK);
  }

  static void Team(int32_t index, const char* name) {
    ASSERT_EQ(TDB_Execute(nullptr, "insert into 'AETS' set 'XDNI' = %d4 and 'EMAN' = %s", index, name), TDB_OK);
  }

  // The INDX of every row a cursor fetches, to its end.
  static std::vector<int32_t> FetchAll(TdbCursorHandle* handle) {
    // The loop starts from where the cursor stands, so after an earlier fetch the result holds
    // only the remaining rows. Any status other than TDB_OK ends it, so an error looks the same as
    // the end of the rows.
    std::vector<int32_t> read;
    int32_t index = 0;
    while (TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", handle, &index) == TDB_OK) read.push_back(index);
    return read;
  }
};

TEST_F(TdbExecute, SelectReadsTheFirstMatchingRowAndLeavesTargetsAloneWithoutOne) {
  // A value no roster row holds, so a write to the target would show.
  int32_t team = -7;
  TdbResult result{};
  const char* text = "select 'TSOR'.'MAET' into %d4 from 'TSOR' where 'TSOR'.'XDNI' = %d4";
  EXPECT_EQ(TDB_Execute(&result, text, &team, 4), TDB_NO_ROW);
  // The status comes back twice, as the return value and in the result record, and the two have to
  // agree.
  EXPECT_EQ(result.status, TDB_NO_ROW);
  EXPECT_EQ(result.rows, 0);
  EXPECT_EQ(team, -7);
  Player(4, 11, 1, "a");
  Player(4, 12, 2, "b");
  Player(4, 13, 3, "c");
  EXPECT_EQ(TDB_Execute(&result, text, &team, 4), TDB_OK);
  EXPECT_EQ(result.rows, 1);
  // All three players have index 4; the select takes the first one inserted, team 11, and reports
  // one row rather than three.
  EXPECT_EQ(team, 11);
  // Each statement gives its record back when it ends, also the one that found no row.
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

TEST_F(TdbExecute, TargetsTakeTheWidthOfTheirPlaceholder) {
  // Team 300 does not fit in one byte and jersey -2 is negative, so both cutting and sign handling
  // show up in the targets below.
  Player(1, 300, -2, "Forsberg");
  int8_t low = 0;
  uint16_t jersey = 0;
  float asFloat = 0;
  double asDouble = 0;
  // Five bytes leave room for four characters and the zero byte, so the eight-letter name has to
  // be cut.
  char name[5];
  ASSERT_EQ(TDB_Execute(nullptr,
                        "select 'MAET' into %d1 and 'SREJ' into %u2 and 'MAET' into %f4 and 'SREJ' into %f8 and 'EMAN' into %s "
                        "from 'TSOR'",
                        &low, &jersey, &asFloat, &asDouble, name),
            TDB_OK);
  EXPECT_EQ(low, 44);  // 300's low byte
  // The field is signed 16 bits; read into an unsigned target, -2 keeps its bit pattern and
  // becomes 65534.
  EXPECT_EQ(jersey, 0xFFFE);
  EXPECT_EQ(asFloat, 300.0f);
  // The same field read as a double keeps its sign, because the value is converted and its bits
  // are not copied.
  EXPECT_EQ(asDouble, -2.0);
  EXPECT_STREQ(name, "Fors");  // cut to the buffer, with its zero byte
  // A %d1 value keeps its low byte too.
  ASSERT_EQ(TDB_Execute(nullptr, "update 'TSOR' set 'MAET' = %d1", 300), TDB_OK);
  int32_t number = 0;
  ASSERT_EQ(TDB_Execute(nullptr, "select 'MAET' into %d4 from 'TSOR'", &number), TDB_OK);
  // 300 is 0x12C and its low byte 0x2C is 44, so the cut happens before the value reaches the
  // 32-bit field.
  EXPECT_EQ(number, 44);
  // A text field is not converted to a number; the mismatch is refused as a bad argument.
  EXPECT_EQ(TDB_Execute(nullptr, "select 'EMAN' into %d4 from 'TSOR'", &number), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_Execute(nullptr, "select 'SSSS' into %d4 from 'TSOR'", &number), TDB_NO_FIELD);
  EXPECT_EQ(TDB_Execute(nullptr, "select 'XDNI' into %d4 from 'XXXX'", &number), TDB_NO_TABLE);
  // The teams table exists, but it is not in the from clause, so a field qualified with its name
  // finds no table.
  EXPECT_EQ(TDB_Execute(nullptr, "select 'AETS'.'XDNI' into %d4 from 'TSOR'", &number), TDB_NO_TABLE);
}

TEST_F(TdbExecute, AggregatesOverTheMatchingRows) {
  int32_t sum = -1, count = -1, least = -1, most = -1;
  const char* text =
      "select sum('SREJ') into %d4 and count(*) into %d4 and min('SREJ') into %d4 and max('SREJ') into %d4 from 'TSOR' "
      "where 'MAET' = %d4";
  TdbResult result{};
  // With no matching row the status is TDB_NO_ROW, yet the sum and count targets are still
  // written, changing from -1 to 0. Nothing is checked about the minimum and maximum here.
  EXPECT_EQ(TDB_Execute(&result, text, &sum, &count, &least, &most, 1), TDB_NO_ROW);
  EXPECT_EQ(sum, 0);  // a sum over no rows is 0
  EXPECT_EQ(count, 0);
  Player(1, 1, 5, "a");
  Player(2, 1, -3, "b");
  Player(3, 2, 40, "c");
  Player(4, 1, 9, "d");
  EXPECT_EQ(TDB_Execute(&result, text, &sum, &count, &least, &most, 1), TDB_OK);
  // The row count tells how many rows went into the aggregates, not the single line of results
  // they form.
  EXPECT_EQ(result.rows, 3);
  // Players 1, 2 and 4 are in team 1: 5 - 3 + 9 = 11. Player 3's jersey 40 would have changed both
  // the sum and the maximum if the filter had let it through.
  EXPECT_EQ(sum, 11);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(least, -3);
  EXPECT_EQ(most, 9);
  EXPECT_EQ(TDB_Execute(nullptr, "select max('EMAN') into %d4 from 'TSOR'", &most), TDB_BAD_ARGUMENT);
}

TEST_F(TdbExecute, FetchesCountRowsAndEndWith21) {
  for (int32_t i : {1, 2, 3}) Player(i, 0, i, "x");
  TdbCursorHandle handle;
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "declare %c cursor for select * from 'TSOR'", &handle), TDB_OK);
  // The declare already knows the number of matching rows, before anything is fetched.
  EXPECT_EQ(result.rows, 3);
  int32_t index = 0;
  for (int32_t expected : {1, 2, 3}) {
    ASSERT_EQ(TDB_Execute(&result, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK);
    EXPECT_EQ(result.rows, 1);
    EXPECT_EQ(index, expected);
  }
  // The fetch after the last row reports its own end status, not TDB_NO_ROW, and a row count of 0.
  EXPECT_EQ(TDB_Execute(&result, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_PAST_LAST);
  EXPECT_EQ(result.rows, 0);
  EXPECT_EQ(TDB_CloseCursor(&handle), TDB_OK);
  // Closing sets the id in the caller's handle to 0, which makes the second close below harmless.
  EXPECT_EQ(handle.cursorId, 0u);
  EXPECT_EQ(TDB_CloseCursor(&handle), TDB_OK);  // id 0 does nothing
}

TEST_F(TdbExecute, ADeleteInsideTheFetchLoopSkipsNoRow) {
  // Rows A, B and C, read by every kind of single-table source: after A and B are
  // fetched and A is deleted, the next fetch returns C.
  const char* declares[] = {
      "declare %c cursor for select * from 'TSOR'",
      "declare %c cursor for select * from 'TSOR' order by 'XDNI'",
      "declare %c cursor for select * from 'TSOR' where 'MAET' = 0 order by 'XDNI' desc",
  };
  // Each pass declares its own cursor and reads two rows, deletes the one read first, and then
  // checks what comes third and that nothing follows.
  for (const char* declare : declares) {
    // The status is not checked: the table is empty on the first pass and holds leftover rows on
    // the later ones.
    TDB_Execute(nullptr, "delete from 'TSOR'");
    for (int32_t i : {1, 2, 3}) Player(i, 0, i, "x");
    // Descending order reads 3, 2, 1, so the row that should come last is 1 instead of 3.
    const bool descending = std::strstr(declare, "desc") != nullptr;
    TdbCursorHandle handle;
    ASSERT_EQ(TDB_Execute(nullptr, declare, &handle), TDB_OK);
    int32_t index = 0;
    ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK);
    // Saved because the next fetch overwrites index, and the delete has to hit the row read first.
    const int32_t first = index;
    ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK);
    ASSERT_EQ(TDB_Execute(nullptr, "delete from 'TSOR' where 'XDNI' = %d4", first), TDB_OK);
    ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK) << declare;
    // The deleted row lies before the cursor's position. If the cursor went on by a plain count,
    // the rows behind the gap would move up one place and this fetch would pass over the third row
    // and report the end.
    EXPECT_EQ(index, descending ? 1 : 3) << declare;
    EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_PAST_LAST);
    TDB_CloseCursor(&handle);
  }
}

TEST_F(TdbExecute, DeletingTheFirstEntryBeforeItIsReadKeepsTheNextOne) {
  for (int32_t i : {1, 2, 3}) Player(i, 0, i, "x");
  TdbCursorHandle handle;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSOR' order by 'XDNI'", &handle), TDB_OK);
  int32_t index = 0;
  ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK);
  // Here the deleted row is the one the cursor stands on. Its successor moves into its place, so
  // stepping on by one without a correction would lose row 2.
  ASSERT_EQ(TDB_Execute(nullptr, "delete from 'TSOR' where 'XDNI' = 1"), TDB_OK);
  EXPECT_EQ(FetchAll(&handle), (std::vector<int32_t>{2, 3}));
}

TEST_F(TdbExecute, ThreeFastcursorsLeaveNoStatementRecord) {
  for (int32_t i : {1, 2}) Player(i, 0, i, "x");
  // Each open fastcursor holds a statement record for as long as it lives, and three of them use
  // up the supply.
  TdbCursorHandle handles[3];
  int32_t values[3] = {};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(TDB_Execute(nullptr, "declare %c fastcursor for select 'XDNI' into %d4 from 'TSOR'", &handles[i], &values[i]),
              TDB_OK);
  int32_t index = 0;
  // An ordinary select also needs a record while it runs, so it fails although it would give it
  // back at once.
  EXPECT_EQ(TDB_Execute(nullptr, "select 'XDNI' into %d4 from 'TSOR'", &index), TDB_NO_ROOM);
  // Frees a record that the two fetches below need for their own run.
  ASSERT_EQ(TDB_CloseCursor(&handles[2]), TDB_OK);
  // A fastcursor keeps its targets from the declare.
  ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c", &handles[0]), TDB_OK);
  ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c", &handles[0]), TDB_OK);
  // The fetch texts name no target. The second fetch therefore writes row 2 into the variable
  // given at the declare, which must still exist at that time.
  EXPECT_EQ(values[0], 2);
  // The middle record is given back only with the one below it closed too.
  ASSERT_EQ(TDB_CloseCursor(&handles[1]), TDB_OK);
  EXPECT_EQ(TDB_StatementsInUse(), 1u);
  ASSERT_EQ(TDB_CloseCursor(&handles[0]), TDB_OK);
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
}

TEST_F(TdbExecute, AHandleThatGoesAwayClosesItsCursor) {
  Player(1, 0, 1, "x");
  {
    TdbCursorHandle handle;
    // No index on the jersey exists, so the declare builds a temporary one for the sort and hangs
    // it on the table.
    ASSERT_EQ(TDB_Execute(nullptr, "declare %c fastcursor for select * from 'TSOR' order by 'SREJ'", &handle), TDB_OK);
    // An open cursor blocks dropping its table; the same call succeeds once the handle's scope has
    // ended.
    EXPECT_EQ(TDB_DropTable(0, ROSTER), TDB_TABLE_IN_USE);
  }
  // Nothing closed the cursor by name: the handle's destructor did, which also gave back the
  // fastcursor's statement record.
  EXPECT_EQ(TDB_Engine().openCursors, nullptr);
  EXPECT_EQ(TDB_StatementsInUse(), 0u);
  EXPECT_EQ(Table(ROSTER)->firstIndex, nullptr);  // the temporary index went with it
  EXPECT_EQ(TDB_DropTable(0, ROSTER), TDB_OK);
}

TEST_F(TdbExecute, ReleasingTheStatementPoolsClosesFastcursors) {
  Player(1, 0, 1, "x");
  TdbCursorHandle fast, plain;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c fastcursor for select * from 'TSOR' order by 'SREJ'", &fast), TDB_OK);
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSOR'", &plain), TDB_OK);
  // The fastcursor owns a record in the pools and cannot outlive them, so it is closed and its
  // handle cleared. The call is not given the handle, so the engine reaches it by itself; a plain
  // cursor owns no record and stays open.
  TDB_ReleaseStatementPools();
  EXPECT_EQ(fast.cursorId, 0u);
  EXPECT_EQ(fast.keptStatement, nullptr);
  EXPECT_NE(plain.cursorId, 0u);
  // New pools have to exist before the fetch below, since running a statement takes a record from
  // them.
  ASSERT_EQ(TDB_CreateStatementPools(3, 127, 80, 6, 30), TDB_OK);
  int32_t index = 0;
  EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &plain, &index), TDB_OK);
}

TEST_F(TdbExecute, AnEmptyCursorIsStillOpen) {
  TdbCursorHandle handle;
  TdbResult result{};
  // TDB_NO_ROW from a declare is not a failure to open: the handle gets a valid id, the table
  // stays in use, and the cursor has to be closed like any other.
  ASSERT_EQ(TDB_Execute(&result, "declare %c cursor for select * from 'TSOR'", &handle), TDB_NO_ROW);
  EXPECT_EQ(result.rows, 0);
  EXPECT_NE(handle.cursorId, 0u);
  EXPECT_EQ(TDB_DropTable(0, ROSTER), TDB_TABLE_IN_USE);
  int32_t index = 0;
  EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_PAST_LAST);
  ASSERT_EQ(TDB_CloseCursor(&handle), TDB_OK);
  EXPECT_EQ(TDB_DropTable(0, ROSTER), TDB_OK);
  // An id that belongs to no open cursor is reported as an error, unlike id 0, which a close
  // accepts.
  handle.cursorId = 9;
  EXPECT_EQ(TDB_CloseCursor(&handle), TDB_NO_CURSOR);
}

TEST_F(TdbExecute, CursorsSortAndFilter) {
  Player(1, 2, 30, "a");
  Player(2, 1, 10, "b");
  Player(3, 2, 20, "c");
  Player(4, 2, 20, "d");
  TdbCursorHandle handle;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSOR' where 'MAET' = 2 order by 'SREJ' desc and 'XDNI'",
                        &handle),
            TDB_OK);
  // Team 2 leaves jerseys 30, 20 and 20. The descending order applies to the jersey alone: players
  // 3 and 4 tie at 20 and the second key puts them in ascending order.
  EXPECT_EQ(FetchAll(&handle), (std::vector<int32_t>{1, 3, 4}));
}

// The change callback captures nothing, so it counts through this variable. A test that uses it
// has to reset it first.
int updates = 0;

TEST_F(TdbExecute, UpdateCountsRowsAndWritesOnlyChanges) {
  updates = 0;
  Player(1, 1, 5, "a");
  Player(2, 1, 6, "b");
  // Registered after the two inserts, and it counts updates only, so the rows' creation leaves the
  // counter at 0.
  ASSERT_EQ(TDB_AddChangeCallback(0, ROSTER, [](int32_t, TdbCode, int operation, const TdbValue*, const TdbValue*) {
              if (operation == TDB_CHANGE_UPDATE) ++updates;
            }, 0), TDB_OK);
  TdbResult result{};
  // Player 1 already has jersey 5.
  EXPECT_EQ(TDB_Execute(&result, "update 'TSOR' set 'SREJ' = %d2 where 'XDNI' = %d4", 5, 1), TDB_OK);
  EXPECT_EQ(result.rows, 1);
  EXPECT_EQ(updates, 0);  // the value it already held: counted, nothing written
  EXPECT_EQ(TDB_Execute(&result, "update 'TSOR' set 'SREJ' = 7 where 'MAET' = 1"), TDB_OK);
  EXPECT_EQ(result.rows, 2);
  // Jerseys 5 and 6 both become 7, so both rows really change and the callback runs once for each.
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(TDB_Execute(&result, "update 'TSOR' set 'SREJ' = 7 where 'MAET' = 9"), TDB_NO_ROW);
}

TEST_F(TdbExecute, UpdatingTheKeyOfTheScannedIndexVisitsEachRowOnce) {
  // Made before the rows, so every insert goes through it and the update has an index on the very
  // field it changes.
  ASSERT_EQ(TDB_Execute(nullptr, "create %i index on 'TSOR' order by 'SREJ'", TDB_Code("1001")), TDB_OK);
  for (int32_t i : {1, 2, 3}) Player(i, 0, i, "x");
  TdbResult result{};
  // The new value 9 moves a row to the end of the index and still satisfies the condition. An
  // update that walked the changing index would meet its own moved rows again and count more than
  // 3.
  ASSERT_EQ(TDB_Execute(&result, "update 'TSOR' set 'SREJ' = 9 where 'SREJ' >= 1"), TDB_OK);
  EXPECT_EQ(result.rows, 3);
}

TEST_F(TdbExecute, DeleteReportsItsRowsAndStartsOverWhenTheTableIsEmpty) {
  // The remainder puts players 1 and 3 in team 1 and player 2 in team 0.
  for (int32_t i : {1, 2, 3}) Player(i, i % 2, i, "x");
  TdbResult result{};
  EXPECT_EQ(TDB_Execute(&result, "delete from 'TSOR' where 'MAET' = 1"), TDB_OK);
  EXPECT_EQ(result.rows, 2);
  // Deleted rows stay counted in the table while another row is left.
  EXPECT_EQ(Table(ROSTER)->deletedRows, 2);
  EXPECT_EQ(TDB_Execute(&result, "delete from 'TSOR' where 'MAET' = 1"), TDB_NO_ROW);
  EXPECT_EQ(TDB_Execute(&result, "delete from 'TSOR'"), TDB_OK);
  const TdbTable* table = Table(ROSTER);
  // Removing the last row resets the used and deleted counts and empties the free list, so the
  // next insert starts with an untouched table.
  EXPECT_EQ(table->rowsUsed, 0);
  EXPECT_EQ(table->deletedRows, 0);
  EXPECT_EQ(table->freeHead, TDB_ROW_NONE);
  EXPECT_EQ(table->capacity, 16);  // the storage is kept
}

TEST_F(TdbExecute, InsertRefusesFullReadOnlyAndDuplicateRows) {
  ASSERT_EQ(TDB_Execute(nullptr, "create %i unique index on 'AETS' order by 'XDNI'", TDB_Code("1001")), TDB_OK);
  Team(1, "one");
  EXPECT_EQ(TDB_Execute(nullptr, "insert into 'AETS' set 'XDNI' = 1"), TDB_DUPLICATE_KEY);
  EXPECT_EQ(TDB_Execute(nullptr, "insert into 'AETS' set 'QQQQ' = 1"), TDB_NO_FIELD);
  // Team 1 and these seven fill all 8 rows. That the eighth still fits shows that the refused
  // inserts above gave their rows back.
  for (int32_t i = 2; i <= 8; ++i) Team(i, "t");
  EXPECT_EQ(TDB_Execute(nullptr, "insert into 'AETS' set 'XDNI' = 9"), TDB_TABLE_FULL);
  // With this flag set, the delete is refused before any row goes. The flag is cleared again so
  // that it does not outlast the check.
  Table(TEAMS)->flags |= TDB_FLAG_HEAP;
  EXPECT_EQ(TDB_Execute(nullptr, "delete from 'AETS'"), TDB_READ_ONLY);
  Table(TEAMS)->flags &= ~uint32_t(TDB_FLAG_HEAP);
}

TEST_F(TdbExecute, JoinsPairRowsAndLeftOuterJoinsKeepRowsWithoutAPartner) {
  Team(1, "Lions");
  Team(2, "Bears");
  Player(10, 1, 5, "a");
  Player(11, 3, 6, "b");  // no team 3
  Player(12, 2, 7, "c");
  int32_t team = 0;
  char name[16] = "unchanged";
  EXPECT_EQ(TDB_Execute(nullptr,
                        "select 'AETS'.'XDNI' into %d4 and 'AETS'.'EMAN' into %s from 'TSOR' inner join 'AETS' on "
                        "'AETS'.'XDNI' = 'TSOR'.'MAET' where 'TSOR'.'XDNI' = 12",
                        &team, name),
            TDB_OK);
  // Player 12 is in team 2, so the pair with the Bears is the one that passes the where clause.
  EXPECT_EQ(team, 2);
  EXPECT_STREQ(name, "Bears");
  // Both targets get values that no team has, so that written and untouched ones can be told apart
  // in the outer join.
  std::strcpy(name, "unchanged");
  team = 77;
  EXPECT_EQ(TDB_Execute(nullptr,
                        "select 'AETS'.'XDNI' into %d4 and 'AETS'.'EMAN' into %s from 'TSOR' left outer join 'AETS' on "
                        "'AETS'.'XDNI' = 'TSOR'.'MAET' where 'TSOR'.'XDNI' = 11",
                        &team, name),
            TDB_OK);
  // Without a partner the numeric target is set to 0, while the text buffer is left as it was. A
  // caller that reuses a buffer must clear it or it will see the former name.
  EXPECT_EQ(team, 0);
  EXPECT_STREQ(name, "unchanged");
  // The inner join drops player 11 altogether, which has no team to pair with.
  EXPECT_EQ(TDB_Execute(nullptr,
                        "select 'AETS'.'XDNI' into %d4 from 'TSOR' inner join 'AETS' on 'AETS'.'XDNI' = 'TSOR'.'MAET' "
                        "where 'TSOR'.'XDNI' = 11",
                        &team),
            TDB_NO_ROW);

  // A join cursor sorted by the second table; deleting a row takes its combinations out.
  TdbCursorHandle handle;
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result,
                        "declare %c cursor for select * from 'TSOR' left outer join 'AETS' on 'AETS'.'XDNI' = 'TSOR'.'MAET' "
                        "order by 'AETS'.'EMAN'",
                        &handle),
            TDB_OK);
  // Every player gives one combination: two with a team and player 11 with a missing one.
  EXPECT_EQ(result.rows, 3);
  EXPECT_EQ(TDB_DropTable(0, TEAMS), TDB_TABLE_IN_USE);
  int32_t index = 0;
  // Both tables have a field of this code. The unqualified name reads the roster, the first table:
  // the missing team would have given 0, not 11.
  ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK);
  EXPECT_EQ(index, 11);  // the missing team sorts first
  ASSERT_EQ(TDB_Execute(nullptr, "delete from 'TSOR' where 'XDNI' = 12"), TDB_OK);
  Player(13, 1, 8, "d");  // joins are run again after an insert
  // In name order the list was 11, 12 (Bears), 10 (Lions). Player 12 is gone, and the new player
  // 13 is a second Lion that comes after 10.
  EXPECT_EQ(FetchAll(&handle), (std::vector<int32_t>{10, 13}));
}

TEST_F(TdbExecute, JoinCursorsAreOrderedLikeAnIndexWithMissingRowsAsZero) {
  Team(-5, "Lions");
  Team(3, "Bears");
  Player(10, 3, 1, "a");
  Player(11, 9, 1, "b");  // no team 9: sorts as team 0
  Player(12, -5, 1, "c");
  // Ends in a space because each case's order clause is appended directly to it.
  const char* join = "declare %c cursor for select * from 'TSOR' left outer join 'AETS' on 'AETS'.'XDNI' = 'TSOR'.'MAET' ";
  // The teams joined are 3 for player 10, none for 11 and -5 for 12. With the missing one taken as
  // 0 the keys run -5, 0, 3, which gives 12, 11, 10; a missing row placed at either end would
  // break the first two cases.
  const struct {
    const char* order;
    std::vector<int32_t> read;
  } cases[] = {
      {"order by 'AETS'.'XDNI'", {12, 11, 10}},
      {"order by 'AETS'.'XDNI' desc", {10, 11, 12}},
      // Equal keys, and no keys at all, come as an index places them: the first
      // found, then the newest, back to the second.
      {"order by 'TSOR'.'SREJ'", {10, 12, 11}},
      {"", {10, 12, 11}},
  };
  for (const auto& c : cases) {
    // Declared inside the loop, so each case's cursor is closed before the next one is declared.
    TdbCursorHandle handle;
    ASSERT_EQ(TDB_Execute(nullptr, std::string(join) + c.order, &handle), TDB_OK) << c.order;
    EXPECT_EQ(FetchAll(&handle), c.read) << c.order;
  }
}

TEST_F(TdbExecute, AJoinCursorFollowsUpdatesAndClears) {
  Team(1, "Lions");
  Team(2, "Bears");
  Player(10, 1, 5, "a");
  Player(11, 2, 6, "b");
  Player(12, 2, 7, "c");
  TdbCursorHandle handle;
  ASSERT_EQ(TDB_Execute(nullptr,
                        "declare %c cursor for select * from 'TSOR' inner join 'AETS' on 'AETS'.'XDNI' = 'TSOR'.'MAET' "
                        "order by 'TSOR'.'SREJ'",
                        &handle),
            TDB_OK);
  int32_t index = 0;
  ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_OK);
  EXPECT_EQ(index, 10);
  // Player 12 moves to the front: the cursor stays on player 10 and reads on from there.
  ASSERT_EQ(TDB_Execute(nullptr, "update 'TSOR' set 'SREJ' = 1 where 'XDNI' = 12"), TDB_OK);
  // The jerseys are now 1 for player 12, 5 for 10 and 6 for 11. Player 12 was moved in front of
  // the current position and is not read; restarting the list would have returned it.
  EXPECT_EQ(FetchAll(&handle), (std::vector<int32_t>{11}));
  ASSERT_EQ(TDB_ClearTable(0, TEAMS), TDB_OK);
  // FetchAll has just run to the end, where any fetch reports TDB_PAST_LAST. Starting the handle
  // over makes the status below show that the emptied teams table left no pairs.
  handle.fetchCount = 0;
  EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_PAST_LAST);
}

TEST_F(TdbExecute, CursorsPositionFromEitherEndAndStepBothWays) {
  for (int32_t i : {1, 2, 3, 4}) Player(i, 0, i, "x");
  for (const char* declare :
       {"declare %c cursor for select * from 'TSOR'", "declare %c cursor for select * from 'TSOR' order by 'XDNI'"}) {
    TdbCursorHandle handle;
    ASSERT_EQ(TDB_Execute(nullptr, declare, &handle), TDB_OK);
    // Moves the cursor through the engine's own calls, because the fetch texts in these tests only
    // step forward.
    TdbCursor* cursor = TDB_FindCursor(handle.cursorId);
    auto current = [&] { return ReadInt(Table(ROSTER), TDB_CursorRow(cursor, 0), INDX); };
    // Counted from the last row the offset runs towards the front: 0 would be row 4, so 1 is row
    // 3. The same steps have to work on a scan in table order and on one in index order.
    ASSERT_EQ(TDB_FetchCursor(cursor, TDB_FETCH_LAST, 1), TDB_OK) << declare;
    EXPECT_EQ(current(), 3);
    ASSERT_EQ(TDB_FetchCursor(cursor, TDB_FETCH_CURRENT, -2), TDB_OK);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(TDB_FetchCursor(cursor, TDB_FETCH_CURRENT, -1), TDB_BEFORE_FIRST);
    // Offsets from the first row start at 0, so 3 reaches the fourth row and 4, tried below, is
    // already past the end. Positioning from an end also recovers a cursor that has run off the
    // front.
    ASSERT_EQ(TDB_FetchCursor(cursor, TDB_FETCH_FIRST, 3), TDB_OK);
    EXPECT_EQ(current(), 4);
    EXPECT_EQ(TDB_FetchCursor(cursor, TDB_FETCH_CURRENT, 1), TDB_PAST_LAST);
    EXPECT_EQ(TDB_FetchCursor(cursor, TDB_FETCH_FIRST, 4), TDB_PAST_LAST);
  }
}

TEST_F(TdbExecute, SelectIntoATableCopiesTheRowsInCursorOrder) {
  Player(1, 1, 30, "a");
  Player(2, 2, 10, "b");
  Player(3, 1, 20, "c");
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "select into 'PMET' 'XDNI' and 'SREJ' from 'TSOR' where 'MAET' = 1 order by 'SREJ'"),
            TDB_OK);
  EXPECT_EQ(result.rows, 2);
  const TdbTable* copy = Table(TDB_Code("PMET"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->fieldCount, 2);
  // The new table is made just as large as the result, two rows, so it has no room for a further
  // insert.
  EXPECT_EQ(copy->capacity, 2);
  EXPECT_EQ(copy->flags & TDB_FLAG_CREATED, 0u);
  // Row 0 is player 3 with jersey 20 and row 1 is player 1 with 30: the rows are stored in the
  // sorted order, not in that of the source.
  EXPECT_EQ(ReadInt(copy, 0, INDX), 3);
  EXPECT_EQ(ReadInt(copy, 1, INDX), 1);
  EXPECT_EQ(TDB_Execute(nullptr, "select into 'PMET' * from 'TSOR'"), TDB_TABLE_EXISTS);
  // The status says that nothing matched, but the table is created all the same, with room for no
  // rows.
  EXPECT_EQ(TDB_Execute(&result, "select into 'YTPE' * from 'TSOR' where 'MAET' = 5"), TDB_NO_ROW);
  EXPECT_EQ(Table(TDB_Code("YTPE"))->capacity, 0);
}

TEST_F(TdbExecute, InsertOfSelectedRowsCopiesFieldsOfEqualCode) {
  Player(1, 1, 30, "Ann");
  Player(2, 2, 10, "Bo");
  TdbResult result{};
  // Only the index and the name exist in both tables. The team and jersey of the selected row have
  // no counterpart and are left out.
  ASSERT_EQ(TDB_Execute(&result, "insert into 'AETS' * select * from 'TSOR' where 'MAET' = 2"), TDB_OK);
  EXPECT_EQ(result.rows, 1);
  char name[8] = "";
  int32_t index = 0;
  ASSERT_EQ(TDB_Execute(nullptr, "select 'XDNI' into %d4 and 'EMAN' into %s from 'AETS'", &index, name), TDB_OK);
  EXPECT_EQ(index, 2);
  EXPECT_STREQ(name, "Bo");
  ASSERT_EQ(TDB_Execute(nullptr, "create %i unique index on 'AETS' order by 'XDNI'", TDB_Code("1001")), TDB_OK);
  // A row an index refuses is given back and the copy goes on.
  EXPECT_EQ(TDB_Execute(&result, "insert into 'AETS' 'XDNI' select * from 'TSOR'"), TDB_DUPLICATE_KEY);
  // Player 1 goes in and player 2 collides with the row copied earlier. The status reports the
  // refusal, while the count gives the rows that were stored.
  EXPECT_EQ(result.rows, 1);
}

TEST_F(TdbExecute, InsertOfSelectedRowsRefusesMoreFieldsThanATableHolds) {
  TDB_ReleaseStatementPools();
  // The pools are made larger than in the other tests so that the long field list itself is what
  // gets refused, and not its demand for statement items.
  ASSERT_EQ(TDB_CreateStatementPools(3, 200, 80, 6, 30), TDB_OK);
  Player(1, 1, 30, "Ann");
  std::string text = "insert into 'AETS' 'XDNI'";
  // The text already names one field; the loop adds TDB_MAX_FIELDS more, one above the limit.
  // Repeating a single code is enough, as the names are counted.
  for (int i = 1; i < TDB_MAX_FIELDS + 1; ++i) text += " and 'XDNI'";
  TdbResult result{};
  EXPECT_EQ(TDB_Execute(&result, text + " select * from 'TSOR'"), TDB_TOO_MANY_FIELDS);
  // The list is refused before any row is copied, although the roster has one to offer.
  EXPECT_EQ(result.rows, 0);
}

TEST_F(TdbExecute, UseAndTheSlotStackRouteStatements) {
  ASSERT_EQ(TDB_OpenSlot(255, 0), TDB_OK);
  ASSERT_EQ(TDB_CreateTable(255, TDB_Code("HCSL"), std::vector{FieldSpec(TDB_FIELD_SIGNED, INDX, 32)}, 4), TDB_OK);
  // The use prefix sends this one statement to slot 255 and leaves the current slot as it was,
  // which is why the plain select below does not find the table.
  ASSERT_EQ(TDB_Execute(nullptr, "use %r4 insert into 'HCSL' set 'XDNI' = 5", 255), TDB_OK);
  int32_t index = 0;
  EXPECT_EQ(TDB_Execute(nullptr, "select 'XDNI' into %d4 from 'HCSL'", &index), TDB_NO_TABLE);
  // The two arrays run in parallel and each has its own end mark: entry 0 sends statements on
  // 'HCSL' to slot 255, and tables not listed go to the slot given first.
  const TdbCode codes[] = {TDB_Code("HCSL"), TDB_NO_CODE};
  const int32_t slots[] = {255, -1};
  ASSERT_EQ(TDB_PushCurrentSlot(1, codes, slots), TDB_OK);
  EXPECT_EQ(TDB_Execute(nullptr, "select 'XDNI' into %d4 from 'HCSL'", &index), TDB_OK);
  EXPECT_EQ(index, 5);
  Player(1, 1, 1, "a");  // other tables still go to slot 1
  ASSERT_EQ(TDB_PopCurrentSlot(), TDB_OK);
  EXPECT_EQ(TDB_GetCurrentSlot(), 1);
  // Slot 9 was never opened, which is reported before the table name matters.
  EXPECT_EQ(TDB_Execute(nullptr, "use %r4 select 'XDNI' into %d4 from 'HCSL'", 9, &index), TDB_NO_SLOT);
}

TEST_F(TdbExecute, AnIndexDroppedUnderAJoinCursorLivesUntilTheCursorCloses) {
  Team(1, "Lions");
  Team(2, "Bears");
  Player(10, 1, 5, "a");
  Player(11, 2, 6, "b");
  ASSERT_EQ(TDB_Execute(nullptr, "create %i unique index on 'AETS' order by 'XDNI'", TDB_Code("1001")), TDB_OK);
  {
    TdbCursorHandle handle;
    ASSERT_EQ(TDB_Execute(nullptr,
                          "declare %c cursor for select * from 'TSOR' inner join 'AETS' on 'AETS'.'XDNI' = 'TSOR'.'MAET' "
                          "order by 'TSOR'.'XDNI'",
                          &handle),
              TDB_OK);
    // The cursor's join looks teams up through this index. The drop succeeds at once, but the
    // index itself has to stay until the cursor no longer needs it.
    ASSERT_EQ(TDB_DropIndex(0, TEAMS, TDB_Code("1001")), TDB_OK);
    // Goes in as a limit and comes back as the number of indexes listed.
    uint32_t count = 8;
    ASSERT_EQ(TDB_ListIndexes(0, TEAMS, nullptr, &count), TDB_OK);
    EXPECT_EQ(count, 0u);
    // The insert runs the join again through the dropped index.
    Player(12, 2, 7, "c");
    // No player is in team 3, so this insert must not add a row to the inner join.
    Team(3, "Owls");
    EXPECT_EQ(FetchAll(&handle), (std::vector<int32_t>{10, 11, 12}));
    // The index is still attached to the table although it is no longer listed. Code that walks
    // this chain has to expect dropped indexes on it.
    EXPECT_NE(Table(TEAMS)->firstIndex, nullptr);
  }
  EXPECT_EQ(Table(TEAMS)->firstIndex, nullptr);  // gone with its last reader
}

TEST_F(TdbExecute, ClosingASlotClosesJoinCursorsThatReadItsTables) {
  ASSERT_EQ(TDB_OpenSlot(255, 0), TDB_OK);
  ASSERT_EQ(TDB_CreateTable(255, TDB_Code("HCSL"), std::vector{FieldSpec(TDB_FIELD_SIGNED, INDX, 32)}, 4), TDB_OK);
  ASSERT_EQ(TDB_Execute(nullptr, "use %r4 insert into 'HCSL' set 'XDNI' = 1", 255), TDB_OK);
  Player(10, 1, 5, "a");
  const TdbCode codes[] = {TDB_Code("HCSL"), TDB_NO_CODE};
  const int32_t slots[] = {255, -1};
  // With the stack entry in place one join can read tables from two slots: the roster from slot 1
  // and the other table from slot 255.
  ASSERT_EQ(TDB_PushCurrentSlot(1, codes, slots), TDB_OK);
  TdbCursorHandle handle;
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result,
                        "declare %c cursor for select * from 'TSOR' inner join 'HCSL' on 'HCSL'.'XDNI' = 'TSOR'.'MAET'",
                        &handle),
            TDB_OK);
  EXPECT_EQ(result.rows, 1);
  ASSERT_EQ(TDB_PopCurrentSlot(), TDB_OK);
  // The cursor was declared from slot 1 but reads a table of slot 255, so closing that slot has to
  // close the cursor too and clear its handle.
  ASSERT_EQ(TDB_CloseSlot(255), TDB_OK);
  EXPECT_EQ(handle.cursorId, 0u);
  int32_t index = 0;
  EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &handle, &index), TDB_NO_CURSOR);
  // An insert runs the joins that read the roster again. A cursor left behind here would read a
  // table that no longer exists.
  Player(11, 1, 6, "b");  // no list reads the dropped table any more
}


TEST_F(TdbExecute, KeptStatementsTakeTheirOwnArgumentsAndLiterals) {
  const char* insert = "insert into 'TSOR' set 'EMAN' = [Kid] and 'XDNI' = %d4 and 'MAET' = %d4 and 'SREJ' = 7";
  for (int32_t i : {1, 2, 3}) ASSERT_EQ(TDB_Execute(nullptr, insert, i, 10 * i), TDB_OK);
  // Three runs with different arguments share one kept text.
  EXPECT_EQ(TDB_CachedStatements(), 1u);
  const char* select = "select 'MAET' into %d4 and 'EMAN' into %s from 'TSOR' where ('XDNI' = %d4 or 'XDNI' = %d4) and 'SREJ' = 7";
  for (int32_t i : {3, 1, 2}) {
    int32_t team = 0;
    char name[8] = "";
    // No player has index 99, so the or picks player i alone. The arguments change on every run,
    // while the literal 7 and the bracketed text come from the kept statement.
    ASSERT_EQ(TDB_Execute(nullptr, select, &team, name, i, 99), TDB_OK);
    EXPECT_EQ(team, 10 * i);
    EXPECT_STREQ(name, "Kid");
  }
  int32_t team = 0;
  // A string literal is constant and cannot serve as the target of an into, so a kept text still
  // refuses it. Too few arguments are refused in the same way on the next line.
  EXPECT_EQ(TDB_Execute(nullptr, select, &team, "no buffer", 1, 99), TDB_BAD_ARGUMENT);  // types still checked
  EXPECT_EQ(TDB_Execute(nullptr, select, &team), TDB_BAD_ARGUMENT);
  // A text shaped by its arguments is parsed every time.
  const uint32_t kept = TDB_CachedStatements();
  // Here the argument names the field to compare. With INDX the row of player 2 matches, team 20;
  // with TDB_NO_CODE the condition drops out and player 1, team 10, comes first.
  for (TdbCode field : {INDX, TDB_NO_CODE}) {
    TdbResult result{};
    ASSERT_EQ(TDB_Execute(&result, "select 'MAET' into %d4 from 'TSOR' where %r4 = 2", &team, field), TDB_OK);
    EXPECT_EQ(team, field == INDX ? 20 : 10);  // a disabled comparison matches the first row
  }
  EXPECT_EQ(TDB_CachedStatements(), kept);
  // The cache is bounded.
  for (int i = 0; i < 600; ++i)
    TDB_Execute(nullptr, "select 'MAET' into %d4 from 'TSOR' where 'XDNI' = " + std::to_string(i), &team);
  // Each number written into the text makes a different statement, so 600 distinct texts were
  // offered for at most 256 places.
  EXPECT_LE(TDB_CachedStatements(), 256u);
}

TEST_F(TdbExecute, AKeptFetchTextReadsTheTableOfEachCursorItRunsOn) {
  // The same text fetches by field code from cursors over tables that hold the
  // field at other positions, or not at all.
  Player(1, 5, 9, "Ann");
  Player(2, 5, 8, "Bob");
  Player(3, 5, 7, "Cy");
  Team(2, "Reds");
  Team(3, "Blues");
  TdbCursorHandle roster, teams;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSOR'", &roster), TDB_OK);
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'AETS'", &teams), TDB_OK);
  const char* byName = "fetch from %c 'EMAN' into %s";
  const char* byJersey = "fetch from %c 'SREJ' into %d4";
  // Both texts kept before the cursors read them.
  TdbCursorHandle none;
  char name[16] = "";
  int32_t jersey = 0;
  // The handle was never declared and the fetch fails, but the text has been parsed and kept by
  // then, before it has met any table.
  ASSERT_EQ(TDB_Execute(nullptr, byName, &none, name), TDB_NO_CURSOR);
  ASSERT_EQ(TDB_Execute(nullptr, byJersey, &none, &jersey), TDB_NO_CURSOR);
  // One fetch and what it should give. The target that a step's text does not write is expected to
  // keep its reset value, an empty name or 0.
  struct Step {
    TdbCursorHandle* handle;
    const char* text;
    int status;
    const char* name;
    int32_t jersey;
  };
  // Each cursor keeps its own position while the texts alternate. The jersey fetch on teams fails
  // for want of the field and does not use up a row: the next name read there is still Blues, the
  // second team.
  const Step steps[] = {
      {&roster, byName, TDB_OK, "Ann", 0},   {&teams, byName, TDB_OK, "Reds", 0},
      {&roster, byJersey, TDB_OK, "", 8},    {&teams, byJersey, TDB_NO_FIELD, "", 0},
      {&teams, byName, TDB_OK, "Blues", 0},  {&roster, byJersey, TDB_OK, "", 7},
      {&teams, byName, TDB_PAST_LAST, "", 0},
  };
  for (const Step& step : steps) {
    name[0] = 0;
    jersey = 0;
    // Comparing the pointers is enough, because the steps hold the very same pointers. The choice
    // matters because the two texts need targets of different types.
    const int status = step.text == byName ? TDB_Execute(nullptr, step.text, step.handle, name)
                                           : TDB_Execute(nullptr, step.text, step.handle, &jersey);
    EXPECT_EQ(status, step.status) << step.text;
    if (status != TDB_OK) continue;
    EXPECT_STREQ(name, step.name);
    EXPECT_EQ(jersey, step.jersey);
  }
}

TEST_F(TdbExecute, AKeptFetchFailsLikeAParsedOneWithoutAStatementRecord) {
  Player(1, 0, 1, "x");
  TdbCursorHandle plain;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSOR'", &plain), TDB_OK);
  int32_t index = 0;
  // Keeps the text and also reads the only row, so a later fetch that really runs must report the
  // end.
  ASSERT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &plain, &index), TDB_OK);
  TdbCursorHandle fast[3];
  int32_t values[3] = {};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(TDB_Execute(nullptr, "declare %c fastcursor for select 'XDNI' into %d4 from 'TSOR'", &fast[i], &values[i]),
              TDB_OK);
  // Being kept saves the parsing but not the statement record, and the three fastcursors hold all
  // of them.
  EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &plain, &index), TDB_NO_ROOM);
  ASSERT_EQ(TDB_CloseCursor(&fast[2]), TDB_OK);
  // With one record free again the same fetch runs and finds no second row.
  EXPECT_EQ(TDB_Execute(nullptr, "fetch from %c 'XDNI' into %d4", &plain, &index), TDB_PAST_LAST);
}

TEST_F(TdbExecute, ABufferReusedForAnotherTextRunsTheTextItNowHolds) {
  // Kept texts are looked up by the address they came at first: a caller's
  // buffer that holds a new text must run that text, not the one kept for it.
  for (int32_t i : {1, 2}) Player(i, 10 * i, i, "x");
  char text[96];
  int32_t team = 0;
  // The second round comes back to texts that were kept in the first, again at the same address
  // and with the other text in between.
  for (int round = 0; round < 2; ++round)
    for (int32_t wanted : {1, 2}) {
      // The doubled percent sign leaves a placeholder for the engine, while the wanted index is
      // written into the text as a literal.
      std::snprintf(text, sizeof text, "select 'MAET' into %%d4 from 'TSOR' where 'XDNI' = %d", wanted);
      // The view passes the buffer's own address on each run, which is what puts the lookup by
      // address to the test.
      ASSERT_EQ(TDB_Execute(nullptr, std::string_view(text), &team), TDB_OK);
      EXPECT_EQ(team, 10 * wanted) << text;
    }
}

// A join's comparison runs in its left field's kind; an index on the right
// field must not change the rows (it orders them in its own kind).
TEST_F(TdbExecute, AJoinAcrossSignednessGivesTheSameRowsWithAnIndexOnEitherSide) {
  MakeTable(TDB_Code("AAAA"), {FieldSpec(TDB_FIELD_UNSIGNED, TDB_Code("UN03"), 3)}, 4);
  MakeTable(TDB_Code("BBBB"), {FieldSpec(TDB_FIELD_SIGNED, TDB_Code("KEY1"), 16)}, 4);
  ASSERT_EQ(TDB_Execute(nullptr, "insert into 'AAAA' set 'UN03' = %d4", 2), TDB_OK);
  for (int32_t key : {-1, 5}) ASSERT_EQ(TDB_Execute(nullptr, "insert into 'BBBB' set 'KEY1' = %d4", key), TDB_OK);
  // The left value is 2 and the right ones are -1 and 5. With the unsigned field on the left, 2 <=
  // 0xFFFFFFFF and 2 <= 5 give two rows; with the sides swapped, -1 >= 2 fails and only 5 >= 2 is
  // left.
  const struct {
    const char* on;
    int32_t rows;  // unsigned: -1 is 0xFFFFFFFF; signed: 2 is above -1
  } cases[] = {
      {"'AAAA'.'UN03' <= 'BBBB'.'KEY1'", 2},
      {"'BBBB'.'KEY1' >= 'AAAA'.'UN03'", 1},
      {"'AAAA'.'UN03' > 'BBBB'.'KEY1'", 0},
      {"'BBBB'.'KEY1' < 'AAAA'.'UN03'", 1},
  };
  // The first pass has no index and sets the reference; the others must give the same row counts,
  // whichever field is indexed and in either direction.
  const char* const indexes[] = {nullptr, "create %i index on 'BBBB' order by 'BBBB'.'KEY1'",
                                 "create %i index on 'BBBB' order by 'BBBB'.'KEY1' desc",
                                 "create %i index on 'AAAA' order by 'AAAA'.'UN03'"};
  for (const char* index : indexes) {
    if (index) {
      ASSERT_EQ(TDB_Execute(nullptr, index, int32_t(TDB_Code("I001"))), TDB_OK) << index;
    }
    for (const auto& c : cases) {
      TdbCursorHandle handle;
      TdbResult result{};
      const std::string text = std::string("declare %c cursor for select * from 'AAAA' inner join 'BBBB' on ") + c.on;
      const int status = TDB_Execute(&result, text, &handle);
      EXPECT_EQ(status, c.rows ? TDB_OK : TDB_NO_ROW) << text << (index ? index : "");
      EXPECT_EQ(result.rows, c.rows) << text << " " << (index ? index : "no index");
      if (status == TDB_OK) TDB_CloseCursor(&handle);
    }
    if (index) {
      // The drop needs the table the index belongs to, which is read from the index's own text.
      // Dropping it here means that no pass sees more than one index.
      const TdbCode table = std::string(index).find("'BBBB'") != std::string::npos ? TDB_Code("BBBB") : TDB_Code("AAAA");
      ASSERT_EQ(TDB_DropIndex(0, table, TDB_Code("I001")), TDB_OK);
    }
  }
}

}  // namespace

namespace {

// A text with more value items than half the statement pools (a roster row's
// insert): it is kept after its first run, and each later run from the kept
// record stores its own values.
TEST_F(TdbExecute, AnInsertFillingMoreThanHalfThePoolsIsKept) {
  // Each field takes one value item in the insert, so this number sets how much of the pools the
  // text needs.
  constexpr int FIELDS = 70;
  std::vector<TdbField> fields;
  std::string text = "insert into 'WIDE' set ";
  for (int i = 0; i < FIELDS; ++i) {
    char code[5];
    // Codes run from F000 to F069: four characters and the zero byte fill the buffer exactly.
    std::snprintf(code, sizeof code, "F%03d", i);
    fields.push_back(FieldSpec(TDB_FIELD_SIGNED, TDB_Code(code), 8));
    text += std::string(i ? " and '" : "'") + code + "' = %d1";
  }
  MakeTable(TDB_Code("WIDE"), fields, 4);
  std::vector<TdbArg> first, second;
  for (int i = 0; i < FIELDS; ++i) {
    // With 70 fields the values are 0 to 69 and their negatives, which fit the signed 8-bit
    // fields. A larger FIELDS would still stay within range through the remainder.
    first.push_back(TdbArg(int32_t(i % 100)));
    second.push_back(TdbArg(int32_t(-(i % 100))));
  }
  TdbResult result{};
  const uint32_t kept = TDB_CachedStatements();
  ASSERT_EQ(TDB_ExecuteArgs(&result, text, first), TDB_OK);
  EXPECT_EQ(TDB_CachedStatements(), kept + 1);
  ASSERT_EQ(TDB_ExecuteArgs(&result, text, second), TDB_OK);
  // An unchanged count shows that the second run used the kept text and did not add it again.
  EXPECT_EQ(TDB_CachedStatements(), kept + 1);
  // Samples fields 0, 23, 46 and 69, near both ends and in between.
  for (int i = 0; i < FIELDS; i += 23) {
    char select[64];
    std::snprintf(select, sizeof select, "select sum('F%03d') into %%d4 from 'WIDE'", i);
    int32_t sum = -1;
    ASSERT_EQ(TDB_Execute(nullptr, select, &sum), TDB_OK);
    // The two rows hold opposite values, so they cancel out. Had the second run stored the first
    // run's values again, field 23 would give 46; field 0 gives 0 either way.
    EXPECT_EQ(sum, 0) << "field " << i << ": " << i % 100 << " and " << -(i % 100);
  }
}

}  // namespace
