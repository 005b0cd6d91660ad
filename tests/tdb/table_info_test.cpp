/*
 * Checks the calls that report on tables: listing codes, finding a free code, describing fields,
 * reading capacity and counting rows, and the rule that an open cursor keeps its table from being
 * dropped. The engine comes from the fixture, and slot 0 in these calls stands for the slot the
 * fixture opened and made current, slot 1. Each test makes its own tables, so row counts and free
 * codes start from an empty slot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tdb/condition.h"
#include "tdb/cursor.h"
#include "tdb/execute.h"
#include "tdb/table_info.h"
#include "tdb_fixture.h"

namespace {


using TdbTableInfo = TdbTest;

TEST(TdbStatusCodes, HaveTheEngineInterfacesNumbers) {
  // The numbers are written out as literals, so a status inserted or moved among the others shifts
  // a value and fails here.
  const std::pair<int, int> cases[] = {
      {TDB_OK, 0},           {TDB_TOO_MANY_TABLES, 1}, {TDB_NO_ROOM, 2},        {TDB_BAD_ARGUMENT, 3},
      {TDB_SLOT_EXISTS, 4},  {TDB_NO_SLOT, 5},         {TDB_TABLE_EXISTS, 6},   {TDB_NO_TABLE, 7},
      {TDB_NO_FIELD, 9},     {TDB_INDEX_EXISTS, 12},   {TDB_NO_INDEX, 13},      {TDB_CALLBACK_REGISTERED, 14},
      {TDB_TABLE_IN_USE, 16}, {TDB_NO_CURSOR, 17},     {TDB_DUPLICATE_KEY, 18}, {TDB_TABLE_FULL, 19},
      {TDB_BEFORE_FIRST, 20}, {TDB_PAST_LAST, 21},     {TDB_NO_ROW, 23},        {TDB_LAYOUT_DIFFERS, 24},
      {TDB_TABLE_BUSY, 30},  {TDB_SHORT_READ, 36},     {TDB_BAD_VERSION, 37},   {TDB_CHECK_MISMATCH, 43},
      {TDB_NOT_IMAGE, 44},   {TDB_TOO_MANY_FIELDS, 47}, {TDB_READ_ONLY, 49},
  };
  for (const auto& [status, number] : cases) EXPECT_EQ(status, number);
}

TEST_F(TdbTableInfo, ListTablesStoresWhatTheCountAllowsAndCountsEveryTable) {
  for (TdbCode code : {TDB_StoredCode("AAAA"), TDB_StoredCode("BBBB"), TDB_StoredCode("CCCC"), TDB_StoredCode("DDDD"),
                       TDB_StoredCode("EEEE")})
    MakeTable(code, {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 2);
  TdbCode codes[2] = {};
  // The count goes in as the room in the array and comes back as the number of tables: 2 goes in,
  // two codes are stored, and 5 comes out.
  uint32_t count = 2;
  ASSERT_EQ(TDB_ListTables(0, codes, &count), TDB_OK);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(codes[0], TDB_StoredCode("AAAA"));
  EXPECT_EQ(codes[1], TDB_StoredCode("BBBB"));
  EXPECT_EQ(TDB_ListTables(0, codes, nullptr), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_ListTables(9, codes, &count), TDB_NO_SLOT);
}

TEST_F(TdbTableInfo, FreeCodesStartAt256) {
  TdbCode code = 0;
  ASSERT_EQ(TDB_GetFreeTableCode(0, &code), TDB_OK);
  EXPECT_EQ(code, 256u);
  // Taking 256 moves the next free code on to 257.
  MakeTable(256, {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 2);
  ASSERT_EQ(TDB_GetFreeTableCode(0, &code), TDB_OK);
  EXPECT_EQ(code, 257u);
  EXPECT_EQ(TDB_GetFreeTableCode(0, nullptr), TDB_BAD_ARGUMENT);
}

TEST_F(TdbTableInfo, DescribeFieldsGivesTheCreateSpecifications) {
  TdbTable* table = MakeTable(TDB_Code("TSET"), {FieldSpec(TDB_FIELD_TEXT, NAME, 64), FieldSpec(TDB_FIELD_SIGNED, KEY, 12)}, 3);
  table->fields[0].type = TDB_FIELD_HEAP_TEXT16;  // a heap text is described as a text
  TdbField items[1] = {};
  uint32_t count = 1;
  ASSERT_EQ(TDB_DescribeFields(0, TDB_Code("TSET"), items, &count), TDB_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(items[0].type, uint32_t(TDB_FIELD_TEXT));
  // The offset comes back as the value FieldSpec passed in, not as a place in the record.
  EXPECT_EQ(items[0].bitOffset, 0xFFFFFFFFu);
  EXPECT_EQ(items[0].code, NAME);
  EXPECT_EQ(items[0].width, 64u);
  // Puts back the type the table was created with before later calls and the shutdown work on it.
  table->fields[0].type = TDB_FIELD_TEXT;
  uint16_t capacity = 0;
  ASSERT_EQ(TDB_GetTableCapacity(0, TDB_Code("TSET"), &capacity), TDB_OK);
  EXPECT_EQ(capacity, 3);
  EXPECT_EQ(TDB_GetTableCapacity(0, TDB_Code("XXXX"), &capacity), TDB_NO_TABLE);
  EXPECT_EQ(TDB_ReserveRows(0, TDB_Code("TSET"), 3), TDB_BAD_ARGUMENT);  // the current capacity
}

TEST_F(TdbTableInfo, CountRowsCountsLiveRowsThatMatch) {
  TdbTable* table = MakeTable(TDB_Code("TSET"), {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 4);
  for (int32_t key : {1, 2, 3}) Insert(table, {IntValue(KEY, key)});
  ASSERT_EQ(TDB_DeleteRow(table, 1), TDB_OK);
  uint16_t count = 0;
  // Without a condition every live row counts. Three of four places were filled and one row
  // deleted, so 2 shows that unused and deleted places are both skipped.
  ASSERT_EQ(TDB_CountRows(0, TDB_Code("TSET"), nullptr, &count), TDB_OK);
  EXPECT_EQ(count, 2);
  TdbExprNode condition{};
  condition.op = TDB_OP_GREATER;
  condition.left = TDB_FieldOperand(TDB_Code("TSET"), KEY);
  condition.right = TDB_SignedOperand(2);
  ASSERT_EQ(TDB_CountRows(0, TDB_Code("TSET"), &condition, &count), TDB_OK);
  EXPECT_EQ(count, 1);
  // No key is above 9, and that is still TDB_OK with a count of 0, not TDB_NO_ROW.
  condition.right = TDB_SignedOperand(9);
  ASSERT_EQ(TDB_CountRows(0, TDB_Code("TSET"), &condition, &count), TDB_OK);
  EXPECT_EQ(count, 0);
}

TEST_F(TdbTableInfo, ATableReadByACursorIsDroppedOnlyOnceItCloses) {
  MakeTable(TDB_Code("TSET"), {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 4);
  TdbCursorHandle handle;
  // The table is empty, so the declare finds no row, yet the cursor is open and holds the table.
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSET' where '_YEK' = 1", &handle), TDB_NO_ROW);
  EXPECT_EQ(TDB_DropTable(0, TDB_Code("TSET")), TDB_TABLE_IN_USE);
  ASSERT_EQ(TDB_CloseCursor(&handle), TDB_OK);
  EXPECT_EQ(TDB_DropTable(0, TDB_Code("TSET")), TDB_OK);
  EXPECT_EQ(TDB_CloseSlot(1), TDB_OK);
  EXPECT_EQ(TDB_CloseSlot(1), TDB_NO_SLOT);
}

}  // namespace
