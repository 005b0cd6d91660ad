/*
 * Checks table storage from the bottom up: codes, bit fields in a record, the layout of fields,
 * rows and their reuse, slots, pools, memory and change callbacks. A value is converted to its
 * field's type, written as bits at the field's offset and read back the same way. Most tests use a
 * fixture that has slot 1 current, so slot 0 in their calls leads there; the engine tests start
 * and stop the engine themselves and choose the memory hooks before the start. The memory ledger
 * is shared, so a limit set on allocations has to be lifted again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/memory/heap.h"
#include "tdb/bits.h"
#include "tdb/change_callbacks.h"
#include "tdb/code.h"
#include "tdb/execute.h"
#include "tdb/pool.h"
#include "tdb_fixture.h"

namespace {


TEST(TdbCode, WrittenNamesAreStoredBackwards) {
  // The first letter written goes into the highest byte: T, S, O, R are 0x54, 0x53, 0x4F, 0x52. A
  // little-endian machine stores the lowest byte first, so memory reads "ROST".
  EXPECT_EQ(TDB_Code("TSOR"), 0x54534F52u);
  EXPECT_EQ(TDB_Code("KSTL"), TDB_StoredCode("LTSK"));
  const TdbCode code = TDB_Code("TSOR");
  char stored[4];
  std::memcpy(stored, &code, 4);
  EXPECT_EQ(std::string(stored, 4), "ROST");
  EXPECT_STREQ(TDB_CodeText(TDB_Code("TRTS")).text, "STRT");
}

TEST(TdbBits, FieldsReadAndWriteOnlyTheirBits) {
  struct Case {
    uint32_t offset, width;
    bool isSigned;
    uint32_t written, read;
  };
  // A signed read copies the field's top bit upwards. 0x2AB is 683 and has the top one of its ten
  // bits set, so it reads as 683 - 1024 = -341, which is 0xFFFFFEAB; a signed field of one bit
  // holding 1 reads as -1.
  const Case cases[] = {
      {0, 4, true, 0b1000, 0xFFFFFFF8u},  // a signed 4-bit field holding 0b1000 is -8
      {0, 4, false, 0b1000, 8},
      {28, 10, false, 0x2AB, 0x2AB},      // crosses the first word boundary
      {28, 10, true, 0x2AB, 0xFFFFFEABu},
      {32, 32, false, 0xDEADBEEF, 0xDEADBEEF},
      {61, 3, false, 0xF, 0x7},           // only the low width bits are written
      {5, 1, true, 1, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    uint8_t record[12];
    // The background has both ones and zeros, so a neighbouring bit that is wrongly set shows as
    // well as one wrongly cleared.
    std::memset(record, 0xA5, sizeof record);
    uint8_t expected[12];
    std::memcpy(expected, record, sizeof record);
    TDB_WriteBits(record, c.offset, c.width, c.written);
    EXPECT_EQ(TDB_ReadBits(record, c.offset, c.width, c.isSigned), c.read) << c.offset << "/" << c.width;
    for (uint32_t bit = 0; bit < 96; ++bit) {
      if (bit >= c.offset && bit < c.offset + c.width) continue;
      // Bit n of a record is bit n % 8 of byte n / 8, counted from the lowest, which is the
      // numbering the offsets use.
      EXPECT_EQ((record[bit / 8] >> (bit % 8)) & 1, (expected[bit / 8] >> (bit % 8)) & 1) << "bit " << bit;
    }
  }
}

TEST(TdbBits, TheLastWordOfARecordIsReadAlone) {
  // A four-byte record on the heap: touching a second word would overrun it.
  auto record = std::make_unique<uint8_t[]>(4);
  std::memset(record.get(), 0, 4);
  TDB_WriteBits(record.get(), 28, 4, 0xF);
  EXPECT_EQ(TDB_ReadBits(record.get(), 28, 4, false), 0xFu);
  // Bits 28 to 31 are the upper half of byte 3, so 0xF lands there as 0xF0.
  EXPECT_EQ(record[3], 0xF0);
}

TEST(TdbBits, BytesAreCopiedWithinTheFieldAndTheBuffer) {
  uint8_t record[8];
  std::memset(record, 'x', sizeof record);
  // Bit 16 is the start of byte 2 and 32 bits are four bytes, so of the seven bytes offered just
  // ABCD is written and both ends keep their x.
  TDB_WriteBytes(record, 16, 32, "ABCDEFG", 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 8), "xxABCDxx");
  // A buffer shorter than the field gets as many bytes as fit, with no closing zero; a longer one
  // is filled up with zeros.
  char small[2];
  TDB_ReadBytes(record, 16, 32, small, sizeof small);
  EXPECT_EQ(std::string(small, 2), "AB");
  char large[6];
  TDB_ReadBytes(record, 16, 32, large, sizeof large);
  EXPECT_EQ(std::string(large, 6), std::string("ABCD\0\0", 6));
}

using TdbStorage = TdbTest;

TEST_F(TdbStorage, FieldsAreLaidOutByWidthGroupsInCodeOrder) {
  struct Case {
    std::vector<TdbField> fields;
    // Listed by rising code, the order in which the table keeps its fields, whatever order they
    // were passed in.
    std::vector<uint32_t> offsetsByCode;
    // In the first case the 32-bit field takes offset 0, then come 16 bits at 32, 8 at 48, 5 at 56
    // and 3 at 61, ending at 64. The deleted bit no longer fits in 8 bytes, so the record grows to
    // 12. With a last field of 2 bits the fields end at 63 and the deleted bit takes that place.
    // It is the record's last bit: 12 * 8 - 1 = 95.
    uint32_t recordSize, deletedBit;
  };
  const Case cases[] = {
      {{FieldSpec(3, 200, 5), FieldSpec(2, 201, 32), FieldSpec(3, 202, 16), FieldSpec(2, 203, 8), FieldSpec(3, 204, 3)},
       {56, 0, 32, 48, 61}, 12, 95},
      {{FieldSpec(3, 200, 5), FieldSpec(2, 201, 32), FieldSpec(3, 202, 16), FieldSpec(2, 203, 8), FieldSpec(3, 204, 2)},
       {56, 0, 32, 48, 61}, 8, 63},
      // Given out of order: the layout follows the codes, not the input.
      {{FieldSpec(0, 300, 24), FieldSpec(3, 250, 16), FieldSpec(4, 280, 32), FieldSpec(3, 200, 1)},
       {72, 32, 0, 48}, 12, 95},
      {{}, {}, 4, 31},
      {{FieldSpec(3, 200, 1)}, {0}, 4, 31},  // at least 16 bits, for the free-list link
  };
  // A code is a number, so ++code below gives each case a table of its own.
  TdbCode code = TDB_Code("0BAT");
  for (const Case& c : cases) {
    TdbTable* table = MakeTable(++code, c.fields, 1);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->recordSize, c.recordSize);
    EXPECT_EQ(table->deletedBit, c.deletedBit);
    EXPECT_EQ(table->flags, uint32_t(TDB_FLAG_CREATED));
    ASSERT_EQ(table->fieldCount, c.offsetsByCode.size());
    for (size_t i = 0; i < c.offsetsByCode.size(); ++i) EXPECT_EQ(table->fields[i].bitOffset, c.offsetsByCode[i]) << i;
    for (size_t i = 1; i < c.offsetsByCode.size(); ++i) EXPECT_LT(table->fields[i - 1].code, table->fields[i].code);
  }
}

TEST_F(TdbStorage, TablesWithBadFieldsAreRefused) {
  std::vector<TdbField> tooMany;
  // Makes 128 fields, one too many. With 127 at most, a field's position stays below 128, where
  // codes begin.
  for (TdbCode code = 128; code < 256; ++code) tooMany.push_back(FieldSpec(3, code, 1));
  EXPECT_EQ(TDB_CreateTable(0, TABLE, tooMany, 1), TDB_TOO_MANY_FIELDS);
  tooMany.pop_back();
  EXPECT_EQ(TDB_CreateTable(0, TABLE, tooMany, 1), TDB_OK);  // 127 fields
  EXPECT_EQ(TDB_CreateTable(0, TABLE, {}, 1), TDB_TABLE_EXISTS);
  // An integer of 33 bits is wider than the 32-bit word that values pass through, and 12 bits of
  // text are not whole bytes.
  const std::vector<TdbField> refused[] = {
      {FieldSpec(3, 127, 8)},  // a code below 128 is a position, never a field's code
      {FieldSpec(2, 200, 33)},
      {FieldSpec(4, 200, 16)},
      {FieldSpec(0, 200, 12)},
      {FieldSpec(13, 200, 32)},  // heap texts live only in packed images
  };
  // The same table code serves all the cases: had one of them left a table behind, the next would
  // get TDB_TABLE_EXISTS instead.
  for (const auto& fields : refused) EXPECT_EQ(TDB_CreateTable(0, TDB_Code("DAB_"), fields, 1), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_CreateTable(0, 0, {}, 1), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_CreateTable(77, TDB_Code("DAB_"), {}, 1), TDB_NO_SLOT);
}

TEST_F(TdbStorage, FieldReferencesArePositionsBelow128AndCodesAbove) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(3, 300, 8), FieldSpec(3, 400, 8), FieldSpec(3, 500, 8), FieldSpec(3, 600, 8)}, 1);
  // The table has four fields, so 3 is the last position and 4 lies past the end. From 128 on the
  // number is searched as a code: 500 is the third field, position 2.
  EXPECT_EQ(TDB_FindField(table, 3), 3);
  EXPECT_EQ(TDB_FindField(table, 4), TDB_FIELD_NONE);
  EXPECT_EQ(TDB_FindField(table, 200), TDB_FIELD_NONE);
  EXPECT_EQ(TDB_FindField(table, 500), 2);
  EXPECT_EQ(TDB_FindField(table, 600), 3);
  EXPECT_EQ(TDB_FindField(table, 650), TDB_FIELD_NONE);
  // A first field coded 0xFFFF is never found by its code.
  TdbTable* odd = MakeTable(TDB_Code("DDO_"), {FieldSpec(3, 0xFFFF, 8), FieldSpec(3, 0x10000, 8)}, 1);
  EXPECT_EQ(TDB_FindField(odd, 0xFFFF), TDB_FIELD_NONE);
  EXPECT_EQ(TDB_FindField(odd, 0x10000), 1);
  // The field that cannot be found by its code is still reached by its position.
  EXPECT_EQ(TDB_FindField(odd, 0), 0);
}

TEST_F(TdbStorage, DeletedRowsAreReusedLastDeletedFirstThenTheEnd) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 16)}, 8);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(Insert(table, {IntValue(200, i)}), i);
  ASSERT_EQ(TDB_DeleteRow(table, 1), TDB_OK);
  ASSERT_EQ(TDB_DeleteRow(table, 3), TDB_OK);
  // The free list gives back the latest deletion first: 3 is at its head and leads on to 1. The
  // inserts below therefore take 3, then 1, and with the list empty the new row 4 at the end.
  EXPECT_EQ(table->freeHead, 3);
  EXPECT_EQ(table->LiveRows(), 2u);
  EXPECT_TRUE(table->flags & TDB_FLAG_CHANGED);
  EXPECT_EQ(Insert(table, {IntValue(200, 10)}), 3);
  EXPECT_EQ(Insert(table, {IntValue(200, 11)}), 1);
  EXPECT_EQ(Insert(table, {IntValue(200, 12)}), 4);
  EXPECT_EQ(ReadInt(table, 1, 200), 11);
  EXPECT_EQ(table->freeHead, TDB_ROW_NONE);
  EXPECT_EQ(TDB_DeleteRow(table, 1), TDB_OK);
  EXPECT_EQ(TDB_DeleteRow(table, 1), TDB_BAD_ARGUMENT);  // already deleted
  EXPECT_EQ(TDB_DeleteRow(table, 7), TDB_BAD_ARGUMENT);  // never used
}

TEST_F(TdbStorage, MergedRowsTakeTheEndBeforeTheFreeList) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 16)}, 3);
  for (int32_t i = 0; i < 2; ++i) Insert(table, {IntValue(200, i)});
  ASSERT_EQ(TDB_DeleteRow(table, 0), TDB_OK);
  uint16_t row = 0;
  // Two of three rows were used and row 0 is free. An ordinary insert would take row 0 first; this
  // call takes the unused row 2 and turns to the free list after that.
  ASSERT_EQ(TDB_TakeMergeRow(table, &row), TDB_OK);
  EXPECT_EQ(row, 2);
  ASSERT_EQ(TDB_TakeMergeRow(table, &row), TDB_OK);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(TDB_TakeMergeRow(table, &row), TDB_TABLE_FULL);
}

TEST_F(TdbStorage, AFullTableRefusesAnInsert) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 16)}, 1);
  Insert(table, {IntValue(200, 1)});
  uint16_t row = 0;
  EXPECT_EQ(TDB_InsertRowValues(table, std::vector{IntValue(200, 2)}, &row), TDB_TABLE_FULL);
  // On failure the row number is overwritten, so the 0 it started with cannot be taken for row 0.
  EXPECT_EQ(row, TDB_ROW_NONE);
  EXPECT_EQ(table->rowsUsed, 1);
}

TEST_F(TdbStorage, OnDemandStorageGoesWithTheLastRowAndComesBack) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 16)}, 4);
  // With this flag the storage of an empty table is given up. initialCapacity remembers the size,
  // and the next insert allocates that many rows again.
  table->flags |= TDB_FLAG_ON_DEMAND;
  ASSERT_EQ(TDB_ClearTable(0, TABLE), TDB_OK);
  EXPECT_EQ(table->rows, nullptr);
  EXPECT_EQ(table->capacity, 0);
  EXPECT_EQ(table->initialCapacity, 4);
  EXPECT_EQ(Insert(table, {IntValue(200, 1)}), 0);
  EXPECT_EQ(table->capacity, 4);
  EXPECT_EQ(Insert(table, {IntValue(200, 2)}), 1);
  ASSERT_EQ(TDB_DeleteRow(table, 0), TDB_OK);
  // One live row is enough to keep the storage. When the last goes, rowsUsed and the free list are
  // reset too, as the deleted rows they refer to are gone; the next insert starts at row 0.
  EXPECT_NE(table->rows, nullptr);
  ASSERT_EQ(TDB_DeleteRow(table, 1), TDB_OK);
  EXPECT_EQ(table->rows, nullptr);
  EXPECT_EQ(table->capacity, 0);
  EXPECT_EQ(table->rowsUsed, 0);
  EXPECT_EQ(table->freeHead, TDB_ROW_NONE);
  EXPECT_EQ(Insert(table, {IntValue(200, 3)}), 0);
  EXPECT_EQ(table->capacity, 4);
}

TEST_F(TdbStorage, ValuesAreConvertedToTheFieldsTypes) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 8), FieldSpec(4, 201, 32), FieldSpec(0, 202, 32),
                                      FieldSpec(1, 203, 16), FieldSpec(3, 204, 4)}, 2);
  // Values are fitted to their fields and not refused for size: the integer 5 becomes 5.0, "XYZ"
  // is cut to the two bytes that 16 bits hold, and 6.9 loses its fraction.
  const uint16_t row = Insert(table, {IntValue(200, 300), IntValue(201, 5), TextValue(202, "AB"),
                                      TextValue(203, "XYZ"), FloatValue(204, 6.9f)});
  EXPECT_EQ(ReadInt(table, row, 200), 44);  // the low 8 bits of 300
  float real = 0;
  TDB_ReadField(table, table->fields[1], table->Record(row), &real, sizeof real);
  EXPECT_EQ(real, 5.0f);
  // Four letters and a closing zero need five bytes. The same read into four is refused at the end
  // of this block, while the next field is read without a zero and fits exactly in two.
  char text[5];
  ASSERT_EQ(TDB_ReadField(table, table->fields[2], table->Record(row), text, sizeof text), TDB_OK);
  EXPECT_EQ(std::string(text, 5), std::string("AB\0\0\0", 5));
  char bytes[2];
  ASSERT_EQ(TDB_ReadField(table, table->fields[3], table->Record(row), bytes, sizeof bytes), TDB_OK);
  EXPECT_EQ(std::string(bytes, 2), "XY");
  EXPECT_EQ(ReadInt(table, row, 204), 6);
  EXPECT_EQ(TDB_ReadField(table, table->fields[2], table->Record(row), text, 4), TDB_BAD_ARGUMENT);

  uint16_t refused = 0;
  // Text and integers are not converted into each other in either direction. A refused insert must
  // leave no row behind, which the count of live rows confirms.
  EXPECT_EQ(TDB_InsertRowValues(table, std::vector{TextValue(200, "no")}, &refused), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_InsertRowValues(table, std::vector{IntValue(202, 1)}, &refused), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_InsertRowValues(table, std::vector{IntValue(999, 1)}, &refused), TDB_NO_FIELD);
  EXPECT_EQ(table->LiveRows(), 1u);
}

TEST_F(TdbStorage, FloatsSaturateAtTheRangeOfIntegerFields) {
  constexpr TdbCode U16 = 300, S8 = 301, U4 = 302, S32 = 303;
  TdbTable* table = MakeTable(TABLE, {FieldSpec(3, U16, 16), FieldSpec(2, S8, 8), FieldSpec(3, U4, 4),
                                      FieldSpec(2, S32, 32)}, 8);
  // An integer that is too large keeps its low bits, but a float is held at the nearest limit:
  // 70000.5 gives 65535 in 16 unsigned bits and -300 gives -128 in 8 signed ones. Within the range
  // the fraction is dropped towards zero, so -7.9 gives -7, and NaN is stored as 0.
  const struct {
    TdbCode field;
    float value;
    int32_t stored;
  } cases[] = {
      {U16, -1.5f, 0},     {U16, 70000.5f, 65535}, {U16, 12.9f, 12},     {S8, 200.7f, 127},
      {S8, -300.0f, -128}, {S8, -7.9f, -7},        {U4, 99.0f, 15},      {S32, 3e9f, INT32_MAX},
      {S32, -3e9f, INT32_MIN}, {U16, NAN, 0},
  };
  for (const auto& c : cases) {
    const uint16_t row = Insert(table, {FloatValue(c.field, c.value)});
    EXPECT_EQ(ReadInt(table, row, c.field), c.stored) << c.value;
    // There are ten cases and room for eight rows, so each row is given back before the next case.
    ASSERT_EQ(TDB_DeleteRow(table, row), TDB_OK);
  }
}

TEST_F(TdbStorage, AnUpdateWritesOnlyWhatDiffers) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 8), FieldSpec(2, 201, 8)}, 2);
  const uint16_t row = Insert(table, {IntValue(200, 1), IntValue(201, 2)});
  // The insert has set this flag, so it is cleared first; otherwise the last check could not tell
  // whether an update had set it.
  table->flags &= ~uint32_t(TDB_FLAG_CHANGED);
  bool written = true;
  ASSERT_EQ(TDB_UpdateRowValues(table, row, std::vector{IntValue(200, 1)}, &written), TDB_OK);
  EXPECT_FALSE(written);
  ASSERT_EQ(TDB_UpdateRowValues(table, row, std::vector{IntValue(200, 7)}, &written), TDB_OK);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadInt(table, row, 200), 7);
  EXPECT_EQ(ReadInt(table, row, 201), 2);
  EXPECT_FALSE(table->flags & TDB_FLAG_CHANGED);  // updates leave the changed flag alone
}

TEST_F(TdbStorage, PackedTablesAreReadOnly) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 8)}, 2);
  const uint16_t row = Insert(table, {IntValue(200, 1)});
  // Each flag alone has to be enough, so it is set and cleared again within its own pass.
  for (uint32_t packed : {uint32_t(TDB_FLAG_HEAP), uint32_t(TDB_FLAG_COMPRESSED)}) {
    table->flags |= packed;
    uint16_t inserted = 0;
    bool written = false;
    EXPECT_EQ(TDB_InsertRowValues(table, std::vector{IntValue(200, 2)}, &inserted), TDB_READ_ONLY);
    EXPECT_EQ(TDB_UpdateRowValues(table, row, std::vector{IntValue(200, 2)}, &written), TDB_READ_ONLY);
    EXPECT_EQ(TDB_DeleteRow(table, row), TDB_READ_ONLY);
    // 10 is more than the present capacity, so the refusal comes from the flag and not from the
    // number.
    EXPECT_EQ(TDB_ReserveRows(0, TABLE, 10), TDB_READ_ONLY);
    EXPECT_EQ(TDB_ClearTable(0, TABLE), TDB_READ_ONLY);
    EXPECT_EQ(TDB_BeginChange(table), TDB_READ_ONLY);
    table->flags &= ~packed;
  }
}

TEST_F(TdbStorage, ABusyTableRefusesASecondChange) {
  TdbTable* table = MakeTable(TABLE, {}, 1);
  ASSERT_EQ(TDB_BeginChange(table), TDB_OK);
  EXPECT_EQ(TDB_BeginChange(table), TDB_TABLE_BUSY);
  // Each successful begin needs its end, or the table stays busy for later changes.
  TDB_EndChange(table);
  EXPECT_EQ(TDB_BeginChange(table), TDB_OK);
}

TEST_F(TdbStorage, ReservingRowsGrowsTheCapacityAndKeepsTheRows) {
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 16)}, 2);
  Insert(table, {IntValue(200, 41)});
  Insert(table, {IntValue(200, 42)});
  // Asking for the present capacity is an error, not a call without effect; the number has to be
  // higher.
  EXPECT_EQ(TDB_ReserveRows(0, TABLE, 2), TDB_BAD_ARGUMENT);
  // With no allocation left the table cannot grow, and it must keep its old rows and capacity.
  // Setting -1 below lifts the limit.
  ledger.allocationsLeft = 0;
  EXPECT_EQ(TDB_ReserveRows(0, TABLE, 100), TDB_NO_ROOM);
  EXPECT_EQ(table->capacity, 2);
  ledger.allocationsLeft = -1;
  ASSERT_EQ(TDB_ReserveRows(0, TABLE, 100), TDB_OK);
  EXPECT_EQ(table->capacity, 100);
  EXPECT_EQ(table->initialCapacity, 100);
  EXPECT_EQ(ReadInt(table, 1, 200), 42);
  EXPECT_EQ(Insert(table, {IntValue(200, 43)}), 2);
  ASSERT_EQ(TDB_ClearTable(0, TABLE), TDB_OK);
  EXPECT_EQ(table->capacity, 0);
  EXPECT_EQ(table->rowsUsed, 0);
  EXPECT_EQ(table->initialCapacity, 100);
}

TEST_F(TdbStorage, ATableWithoutRoomForItsRowsIsNotCreated) {
  ledger.allocationsLeft = 1;  // the table record, not its rows
  EXPECT_EQ(TDB_CreateTable(0, TABLE, std::vector{FieldSpec(2, 200, 16)}, 50), TDB_NO_ROOM);
  ledger.allocationsLeft = -1;
  // The table record was already allocated when the rows failed, so it has to be undone and the
  // code must not stay in the slot.
  EXPECT_EQ(Table(TABLE), nullptr);
  EXPECT_EQ(TDB_DropTable(0, TABLE), TDB_NO_TABLE);
}

TEST_F(TdbStorage, DroppedTablesLeaveTheSlot) {
  MakeTable(TABLE, {FieldSpec(2, 200, 16)}, 2);
  MakeTable(TDB_Code("2BAT"), {}, 0);
  ASSERT_EQ(TDB_DropTable(0, TABLE), TDB_OK);
  EXPECT_EQ(Table(TABLE), nullptr);
  EXPECT_NE(Table(TDB_Code("2BAT")), nullptr);
  EXPECT_EQ(TDB_DropTable(9, TABLE), TDB_NO_SLOT);
}

TEST_F(TdbStorage, SlotsOpenOnceAndCloseOnce) {
  EXPECT_EQ(TDB_OpenSlot(255, 0), TDB_OK);
  EXPECT_EQ(TDB_OpenSlot(255, 0), TDB_SLOT_EXISTS);
  // 0 in a call means the slot chosen by the stack, so it cannot be the number of a slot.
  EXPECT_EQ(TDB_OpenSlot(0, 0), TDB_BAD_ARGUMENT);
  EXPECT_EQ(TDB_CreateTable(255, TABLE, {}, 4), TDB_OK);
  // A slot may be closed while it still holds a table.
  EXPECT_EQ(TDB_CloseSlot(255), TDB_OK);
  EXPECT_EQ(TDB_CloseSlot(255), TDB_NO_SLOT);
}

TEST_F(TdbStorage, TheSlotStackRoutesTablesToSlots) {
  constexpr TdbCode SCHEDULE = TDB_Code("HCSL");
  ASSERT_EQ(TDB_OpenSlot(255, 0), TDB_OK);
  ASSERT_EQ(TDB_OpenSlot(2, 0), TDB_OK);
  // The two arrays run in parallel and end with TDB_NO_CODE: the first entry sends SCHEDULE to
  // slot 255, and tables not listed go to the pushed slot 2.
  const TdbCode codes[] = {SCHEDULE, TDB_NO_CODE};
  const int32_t slots[] = {255, -1};
  EXPECT_EQ(TDB_PushCurrentSlot(7, codes, slots), TDB_NO_SLOT);
  ASSERT_EQ(TDB_PushCurrentSlot(2, codes, slots), TDB_OK);
  EXPECT_EQ(TDB_GetCurrentSlot(), 2);
  EXPECT_EQ(TDB_RouteSlot(0, SCHEDULE)->id, 255);
  EXPECT_EQ(TDB_RouteSlot(0, TABLE)->id, 2);
  // A slot given by number is used as it stands; the routing applies just to slot 0.
  EXPECT_EQ(TDB_RouteSlot(1, SCHEDULE)->id, 1);
  ASSERT_EQ(TDB_PopCurrentSlot(), TDB_OK);  // one pop removes both entries
  EXPECT_EQ(TDB_GetCurrentSlot(), 1);
  EXPECT_EQ(TDB_RouteSlot(0, SCHEDULE)->id, 1);
  ASSERT_EQ(TDB_PopCurrentSlot(), TDB_OK);
  EXPECT_EQ(TDB_GetCurrentSlot(), 0);
  // With the stack empty, slot 0 leads nowhere, so the route is null and creating a table there
  // fails.
  EXPECT_EQ(TDB_RouteSlot(0, TABLE), nullptr);
  EXPECT_EQ(TDB_CreateTable(0, TABLE, {}, 1), TDB_NO_SLOT);
  EXPECT_EQ(TDB_PopCurrentSlot(), TDB_NO_SLOT);
  // The stack was emptied above, so exactly this many pushes fit before it is full.
  for (int i = 0; i < TDB_SLOT_STACK_SIZE; ++i) ASSERT_EQ(TDB_PushCurrentSlot(1, nullptr, nullptr), TDB_OK);
  EXPECT_EQ(TDB_PushCurrentSlot(1, nullptr, nullptr), TDB_NO_ROOM);
}

TEST_F(TdbStorage, PoolsReuseGivenBackElementsAndStopWithoutGrowth) {
  TdbPool pool;
  // The size of 10 is raised to 16 for each element. There are two elements and no growth, so the
  // third take fails until one is given back.
  ASSERT_EQ(TDB_PoolCreate(&pool, nullptr, 10, 2, 0), TDB_OK);
  EXPECT_EQ(pool.elementSize, 16u);
  void *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(TDB_PoolTake(&pool, &a), TDB_OK);
  ASSERT_EQ(TDB_PoolTake(&pool, &b), TDB_OK);
  EXPECT_EQ(TDB_PoolTake(&pool, &c), TDB_NO_ROOM);
  TDB_PoolGiveBack(&pool, a);
  ASSERT_EQ(TDB_PoolTake(&pool, &c), TDB_OK);
  EXPECT_EQ(c, a);
  TDB_PoolDestroy(&pool);
  // One element at first and growth by three: seven takes need 1 + 3 + 3, so the pool has to grow
  // twice.
  ASSERT_EQ(TDB_PoolCreate(&pool, nullptr, 8, 1, 3), TDB_OK);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(TDB_PoolTake(&pool, &a), TDB_OK);
  TDB_PoolDestroy(&pool);
}

TEST(TdbEngine, InitFailsCleanlyWithoutRoomForItsPools) {
  ledger = MemoryLedger{};
  ASSERT_EQ(TDB_SetMemoryHooks(LedgerHooks()), TDB_OK);
  // Two allocations succeed and the next fails part of the way through the start, so the engine
  // has to free both again, which the empty ledger shows.
  ledger.allocationsLeft = 2;
  EXPECT_EQ(TDB_Init(nullptr), TDB_NO_ROOM);
  EXPECT_FALSE(TDB_IsRunning());
  EXPECT_TRUE(ledger.live.empty());
  ledger.allocationsLeft = -1;
  ASSERT_EQ(TDB_Init(nullptr), TDB_OK);
  EXPECT_EQ(TDB_SetMemoryHooks(TDB_DefaultMemoryHooks()), TDB_BAD_ARGUMENT);  // not while running
  TDB_Shutdown();
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(TDB_SetMemoryHooks(TDB_DefaultMemoryHooks()), TDB_OK);
}

TEST(TdbEngine, TheGameHeapHoldsEveryBlockOfTheEngine) {
  ASSERT_EQ(TDB_UseGameHeap(), TDB_OK);
  // Taken before the start, so the equal figure after the shutdown covers the blocks of the start
  // as well as those of the slot, the pools and the table.
  const int32_t freeBefore = MEM_totalfree(0);
  ASSERT_EQ(TDB_Init(nullptr), TDB_OK);
  EXPECT_EQ(TDB_UseGameHeap(), TDB_BAD_ARGUMENT);  // not while running
  ASSERT_EQ(TDB_OpenSlot(1, 0), TDB_OK);
  ASSERT_EQ(TDB_PushCurrentSlot(1, nullptr, nullptr), TDB_OK);
  ASSERT_EQ(TDB_CreateStatementPools(3, 127, 80, 6, 30), TDB_OK);
  ASSERT_EQ(TDB_CreateTable(0, TABLE, std::vector{FieldSpec(3, 200, 32)}, 2), TDB_OK);
  // The sizes run from 3 to 42 and each is above the last, so each call is a real growth, which a
  // row count equal to the capacity would not be.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(TDB_ReserveRows(0, TABLE, uint16_t(3 + i)), TDB_OK);  // moves its rows
  ASSERT_EQ(TDB_Execute(nullptr, "insert into 'TSET' set %r4 = 7", 200), TDB_OK);
  TdbTable* table = nullptr;
  ASSERT_EQ(TDB_LookupTable(0, TABLE, &table), TDB_OK);
  EXPECT_TRUE(MEM_isheapmemory(table));
  EXPECT_TRUE(MEM_isheapmemory(table->rows));
  EXPECT_LT(MEM_totalfree(0), freeBefore);
  int32_t value = 0;
  ASSERT_EQ(TDB_Execute(nullptr, "select %r4 into %d4 from 'TSET'", 200, &value), TDB_OK);
  EXPECT_EQ(value, 7);
  TDB_Shutdown();
  EXPECT_EQ(MEM_totalfree(0), freeBefore);  // every block given back
  EXPECT_EQ(TDB_SetMemoryHooks(TDB_DefaultMemoryHooks()), TDB_OK);
}

// Keeps copies of the texts, so a record stays readable after the callback's value lists are gone.
// A side that was not given keeps -1 and an empty text.
struct ChangeRecord {
  int operation;
  int32_t oldValue, newValue;
  std::string oldText, newText;
};
// The callback is a plain function without a context argument, so it can hand its records to the
// test just through a global.
std::vector<ChangeRecord> changes;

void recordChange(int32_t slotId, TdbCode table, int operation, const TdbValue* oldValues,
                  const TdbValue* newValues) {
  EXPECT_EQ(slotId, 1);
  EXPECT_EQ(table, TABLE);
  ChangeRecord change{operation, -1, -1, "", ""};
  if (oldValues) {
    EXPECT_EQ(oldValues[0].fieldCode, 200u);
    // The list follows the table's fields and ends with TDB_NO_CODE; two fields put that end at
    // index 2.
    EXPECT_EQ(oldValues[2].fieldCode, TDB_NO_CODE);
    change.oldValue = int32_t(oldValues[0].word);
    change.oldText = static_cast<const char*>(oldValues[1].address);
  }
  // An insert comes without old values and a delete without new ones, so either pointer may be
  // null.
  if (newValues) {
    change.newValue = int32_t(newValues[0].word);
    change.newText = static_cast<const char*>(newValues[1].address);
  }
  changes.push_back(change);
}

// Adding the same function twice is refused, so filling the table's places takes different ones.
void otherCallback(int32_t, TdbCode, int, const TdbValue*, const TdbValue*) {}
void thirdCallback(int32_t, TdbCode, int, const TdbValue*, const TdbValue*) {}
void fourthCallback(int32_t, TdbCode, int, const TdbValue*, const TdbValue*) {}

TEST_F(TdbStorage, ChangeCallbacksSeeTheValuesBeforeAndAfter) {
  changes.clear();  // a repeated run starts from none
  TdbTable* table = MakeTable(TABLE, {FieldSpec(2, 200, 8), FieldSpec(0, 201, 32)}, 4);
  ASSERT_EQ(TDB_AddChangeCallback(0, TABLE, recordChange, 0), TDB_OK);
  EXPECT_EQ(TDB_AddChangeCallback(0, TABLE, recordChange, 0), TDB_CALLBACK_REGISTERED);
  // -3 differs from the -1 that marks a missing side, so the two cannot be confused in the checks.
  const uint16_t row = Insert(table, {IntValue(200, -3), TextValue(201, "WXYZ")});
  bool written = false;
  ASSERT_EQ(TDB_UpdateRowValues(table, row, std::vector{IntValue(200, 9), TextValue(201, "Q")}, &written), TDB_OK);
  ASSERT_EQ(TDB_DeleteRow(table, row), TDB_OK);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].operation, TDB_CHANGE_INSERT);
  EXPECT_EQ(changes[0].oldValue, -1);
  EXPECT_EQ(changes[0].newValue, -3);
  EXPECT_EQ(changes[0].newText, "WXYZ");  // four letters and the list's own zero byte
  EXPECT_EQ(changes[1].operation, TDB_CHANGE_UPDATE);
  EXPECT_EQ(changes[1].oldValue, -3);
  EXPECT_EQ(changes[1].newValue, 9);
  EXPECT_EQ(changes[1].newText, "Q");
  EXPECT_EQ(changes[2].operation, TDB_CHANGE_DELETE);
  EXPECT_EQ(changes[2].oldValue, 9);
  EXPECT_EQ(changes[2].newValue, -1);

  EXPECT_EQ(TDB_AddChangeCallback(0, TABLE, otherCallback, 0), TDB_OK);
  EXPECT_EQ(TDB_AddChangeCallback(0, TABLE, thirdCallback, 0), TDB_OK);
  // recordChange and the two above take up the table's three places.
  EXPECT_EQ(TDB_AddChangeCallback(0, TABLE, fourthCallback, 0), TDB_NO_ROOM);
  ASSERT_EQ(TDB_ClearChangeCallbacks(0, TABLE), TDB_OK);
  Insert(table, {IntValue(200, 1)});
  // The insert after the clearing reaches no callback, so the count stays at 3, and the places are
  // free for new ones.
  EXPECT_EQ(changes.size(), 3u);
  EXPECT_EQ(TDB_AddChangeCallback(0, TABLE, fourthCallback, 0), TDB_OK);
}

}  // namespace
