#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tdb/bits.h"
#include "tdb/change_callbacks.h"
#include "tdb/crc.h"
#include "tdb/cursor.h"
#include "tdb/execute.h"
#include "tdb/image.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/table_image.h"
#include "index_trees.h"
#include "tdb_fixture.h"
#include "tdbgen/image_writer.h"

namespace {

constexpr TdbCode OTHER = TDB_Code("RHTO");
constexpr int32_t SOURCE = 7;  // where images are made
constexpr int32_t TARGET = 1;  // the fixture's current slot, where they are loaded

// Offsets in an image of one table.
constexpr size_t TABLE_START = 36;
constexpr size_t BODY_START = TABLE_START + 36;

uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

void setWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

void setHalf(std::vector<uint8_t>& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, 2); }

// Recomputes every check of an image of one table after a test changed it.
void reseal(std::vector<uint8_t>& bytes) {
  setWord(bytes, 20, TDB_Crc(TDB_CRC_START, bytes.data(), 20));
  setWord(bytes, 32, TDB_Crc(TDB_CRC_START, bytes.data() + 24, 8));
  setWord(bytes, TABLE_START + 32, TDB_Crc(TDB_CRC_START, bytes.data() + TABLE_START, 32));
  setWord(bytes, bytes.size() - 4, TDB_Crc(TDB_CRC_START, bytes.data() + BODY_START, bytes.size() - 4 - BODY_START));
}

class TdbImages : public TdbTest {
 protected:
  void SetUp() override {
    TdbTest::SetUp();
    ASSERT_EQ(TDB_OpenSlot(SOURCE, 0), TDB_OK);
  }

  // A table of the source slot: KEY s32, VALUE u16, NAME text of 8 bytes.
  static TdbTable* SourceTable(TdbCode code, uint16_t capacity) {
    const std::vector<TdbField> fields = {FieldSpec(TDB_FIELD_SIGNED, KEY, 32), FieldSpec(TDB_FIELD_UNSIGNED, VALUE, 16),
                                          FieldSpec(TDB_FIELD_TEXT, NAME, 64)};
    EXPECT_EQ(TDB_CreateTable(SOURCE, code, fields, capacity), TDB_OK);
    TdbTable* table = nullptr;
    TDB_LookupTable(SOURCE, code, &table);
    return table;
  }

  // The standard test table: five rows, the third deleted, a unique index on KEY
  // and an index on NAME over the rows whose VALUE is 1.
  static TdbTable* Standard(TdbCode code = TABLE) {
    TdbTable* table = SourceTable(code, 8);
    for (int32_t i = 0; i < 5; ++i)
      Insert(table, {IntValue(KEY, 10 * i), IntValue(VALUE, i % 2), TextValue(NAME, i % 2 ? "odd" : "even")});
    EXPECT_EQ(TDB_DeleteRow(table, 2), TDB_OK);
    EXPECT_EQ(TDB_Execute(nullptr, "use %r4 create %i unique index on %r4 order by '_YEK'", SOURCE, TDB_Code("1001"), code),
              TDB_OK);
    EXPECT_EQ(TDB_Execute(nullptr, "use %r4 create %i index on %r4 where 'EULV' = 1 order by 'EMAN' desc", SOURCE,
                          TDB_Code("2001"), code),
              TDB_OK);
    return table;
  }

  static int Load(const std::vector<uint8_t>& bytes, int mode = TDB_LOAD_REPLACE, const TdbCode* codes = nullptr) {
    const TdbMemoryImage image{bytes.data(), bytes.size()};
    const TdbFileOps ops = TDB_MemoryFileOps(&image);
    return TDB_LoadImageFromStream(TARGET, codes, "test.tdb", mode, &ops);
  }

  static std::vector<uint8_t> TableImage(int32_t slot, TdbCode code) {
    uint32_t size = 0;
    EXPECT_EQ(TDB_CopyTableImage(slot, code, nullptr, 0, &size), TDB_OK);
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(TDB_CopyTableImage(slot, code, bytes.data(), bytes.size(), &size), TDB_OK);
    return bytes;
  }

  static std::vector<int32_t> Keys(int32_t slot, TdbCode code) {
    TdbTable* table = nullptr;
    TDB_LookupTable(slot, code, &table);
    std::vector<int32_t> keys;
    for (uint16_t row = 0; table && row < table->rowsUsed; ++row)
      if (TDB_IsRowLive(table, row)) keys.push_back(ReadInt(table, row, KEY));
    return keys;
  }
};

TEST(TdbCrc, IsCrc32Mpeg2) {
  EXPECT_EQ(TDB_Crc(TDB_CRC_START, "123456789", 9), 0x0376E6E7u);
  EXPECT_EQ(TDB_Crc(TDB_CRC_START, "", 0), 0xFFFFFFFFu);
}

TEST(TdbCrc, AnyLengthAndAnySplitGiveTheBitwiseRegister) {
  // Four lanes of 64 bytes, sixteen or eight bytes at a time, a tail byte by
  // byte, and a register carried between calls: every length and split against
  // the register run one bit at a time.
  auto bitwise = [](uint32_t crc, const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      crc ^= uint32_t(bytes[i]) << 24;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
  };
  uint8_t bytes[300];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i * 167 + 13);
  for (size_t size = 0; size <= sizeof bytes; ++size)
    for (size_t split = 0; split <= size; ++split)
      ASSERT_EQ(TDB_Crc(TDB_Crc(TDB_CRC_START, bytes, split), bytes + split, size - split),
                bitwise(TDB_CRC_START, bytes, size))
          << size << " split at " << split;
}

TEST(TdbCrc, LongRunsGiveTheBitwiseRegister) {
  // Runs long enough for the widest folding (256 bytes a step), every length to
  // a few steps past it, whole and split, against the register run bit by bit.
  std::vector<uint8_t> bytes(1300);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 89 + (i >> 5) + 7);
  std::vector<uint32_t> expected{TDB_CRC_START};
  for (uint8_t byte : bytes) {
    uint32_t crc = expected.back() ^ uint32_t(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    expected.push_back(crc);
  }
  for (size_t size = 0; size <= bytes.size(); ++size) {
    ASSERT_EQ(TDB_Crc(TDB_CRC_START, bytes.data(), size), expected[size]) << size;
    for (size_t split : {size_t(1), size_t(17), size / 3}) {
      if (split > size) continue;
      ASSERT_EQ(TDB_Crc(TDB_Crc(TDB_CRC_START, bytes.data(), split), bytes.data() + split, size - split), expected[size])
          << size << " split at " << split;
    }
  }
}

TEST_F(TdbImages, AnImageLoadsWithItsRowsFreeListAndIndexes) {
  Standard();
  const std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
  ASSERT_EQ(Load(bytes), TDB_OK);
  const TdbTable* table = Table(TABLE);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(Keys(TARGET, TABLE), (std::vector<int32_t>{0, 10, 30, 40}));
  EXPECT_EQ(table->deletedRows, 1);
  EXPECT_EQ(table->freeHead, 2);
  EXPECT_EQ(table->flags & TDB_FLAG_BUSY, 0u);
  uint32_t count = 0;
  ASSERT_EQ(TDB_ListIndexes(0, TABLE, nullptr, &count), TDB_OK);
  EXPECT_EQ(count, 2u);
  // The conditional index holds the odd rows, found by its condition.
  TdbCursorHandle handle;
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "declare %c cursor for select * from 'TSET' where 'EULV' = 1 order by 'EMAN' desc", &handle),
            TDB_OK);
  EXPECT_EQ(result.rows, 2);
  EXPECT_EQ(TDB_FindCursor(handle.cursorId)->type, TDB_CURSOR_INDEX);
  EXPECT_EQ(TDB_Execute(nullptr, "insert into 'TSET' set '_YEK' = 30"), TDB_DUPLICATE_KEY);
}

TEST_F(TdbImages, LoadedIndexesHaveTheTreesOfAddingTheRowsOneByOne) {
  // Equal keys land by the tree's shape at each insert (below the root: before
  // the older equal entries; at the root: after it), so a faster build must
  // give the very tree that adding the live rows one at a time in row order gives.
  constexpr TdbCode UNSIGNED = TDB_Code("SNSU"), REAL = TDB_Code("TLFR"), ID = TDB_Code("__DI");
  const char* const definitions[] = {
      "index on %r4 order by '_YEK'",
      "index on %r4 order by '_YEK' desc",
      "index on %r4 order by 'SNSU' desc",
      "index on %r4 order by 'TLFR'",
      "index on %r4 order by 'EMAN'",
      "index on %r4 order by '_YEK' and 'SNSU' desc",
      "index on %r4 where 'SNSU' = 1 order by '_YEK'",
      "unique index on %r4 order by '__DI'",
      "unique index on %r4 order by '__DI' desc",
  };
  const char* const names[] = {"", "a", "ab", "b", "zz"};
  const float reals[] = {-2.5f, 0.0f, 1.0f, 7.25f, std::numeric_limits<float>::quiet_NaN()};
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const std::vector<TdbField> fields = {FieldSpec(TDB_FIELD_SIGNED, KEY, 7), FieldSpec(TDB_FIELD_UNSIGNED, UNSIGNED, 3),
                                          FieldSpec(TDB_FIELD_FLOAT, REAL, 32), FieldSpec(TDB_FIELD_TEXT, NAME, 24),
                                          FieldSpec(TDB_FIELD_UNSIGNED, ID, 16)};
    ASSERT_EQ(TDB_CreateTable(SOURCE, TABLE, fields, 600), TDB_OK);
    TdbTable* source = nullptr;
    TDB_LookupTable(SOURCE, TABLE, &source);
    std::mt19937 random(seed);
    // Seed 1 keeps a few keys only, seed 4 many; ids come shuffled or in order.
    const uint32_t spread = seed == 1 ? 3 : seed == 4 ? 60 : 9;
    const uint32_t rows = 200 + random() % 400;
    for (uint32_t i = 0; i < rows; ++i) {
      const uint32_t id = seed % 2 ? (i * 7919u) % 65521u : i;
      Insert(source, {IntValue(KEY, int32_t(random() % spread) - int32_t(spread / 2)),
                      IntValue(UNSIGNED, int32_t(random() % 5)), FloatValue(REAL, reals[random() % 5]),
                      TextValue(NAME, names[random() % 5]), IntValue(ID, int32_t(id))});
    }
    for (uint32_t i = 0; i < rows / 8; ++i) TDB_DeleteRow(source, uint16_t(random() % rows));
    for (size_t d = 0; d < std::size(definitions); ++d)
      ASSERT_EQ(TDB_Execute(nullptr, (std::string("use %r4 create %i ") + definitions[d]).c_str(), SOURCE,
                            TDB_Code("1000") + int32_t(d), TABLE),
                TDB_OK)
          << definitions[d];
    ASSERT_EQ(Load(tdbgen::WriteImage(SOURCE)), TDB_OK);
    TdbTable* table = Table(TABLE);
    ASSERT_NE(table, nullptr);
    size_t checked = 0;
    for (TdbIndex* built = table->firstIndex; built; built = built->next, ++checked)
      ExpectTreeOfAddingRowsOneByOne(built, definitions[checked]);
    EXPECT_EQ(checked, std::size(definitions));
    ASSERT_EQ(TDB_DropTable(SOURCE, TABLE), TDB_OK);
  }
}

TEST_F(TdbImages, AUniqueIndexOverEqualKeysRefusesTheTable) {
  // The image's one index is made unique after the fact: the duplicate is met
  // at the root (rows 0 and 1) or below it (rows 5 and 9), and either way the
  // table is refused with nothing left allocated.
  for (int root : {1, 0}) {
    TdbTable* source = SourceTable(TABLE, 16);
    for (int32_t i = 0; i < 10; ++i)
      Insert(source, {IntValue(KEY, root ? (i < 2 ? 5 : 10 + i) : (i == 5 || i == 9 ? 3 : 20 + i))});
    ASSERT_EQ(TDB_Execute(nullptr, "use %r4 create %i index on %r4 order by '_YEK'", SOURCE, TDB_Code("1001"), TABLE),
              TDB_OK);
    std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
    // The definition's last word is its one key's direction; its duplicates byte
    // stands 11 bytes before it.
    const size_t duplicates = bytes.size() - 4 - 16 + 5;
    ASSERT_EQ(bytes[duplicates], 1);
    bytes[duplicates] = 0;
    reseal(bytes);
    EXPECT_EQ(Load(bytes), TDB_DUPLICATE_KEY) << root;
    EXPECT_EQ(Table(TABLE), nullptr);
    ASSERT_EQ(TDB_DropTable(SOURCE, TABLE), TDB_OK);
  }
}

TEST_F(TdbImages, HeaderFaultsAreFoundBeforeTheTables) {
  Standard();
  const std::vector<uint8_t> good = tdbgen::WriteImage(SOURCE);
  const struct {
    size_t offset;
    uint8_t value;
    int status;
  } cases[] = {
      {3, 7, TDB_BAD_VERSION},       // version 7: before the table count is read
      {2, 1, TDB_BAD_VERSION},
      {1, 'X', TDB_NOT_IMAGE},
      {17, 1, TDB_CHECK_MISMATCH},   // the table count, under the header check
      {25, 1, TDB_CHECK_MISMATCH},   // the directory, under its check
      {8, 0xEE, TDB_OK},             // bytes 5 to 15 are not checked
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.offset] = c.value;
    if (c.offset >= 5 && c.offset < 16) setWord(bytes, 20, TDB_Crc(TDB_CRC_START, bytes.data(), 20));
    EXPECT_EQ(Load(bytes), c.status) << "byte " << c.offset;
  }
}

TEST_F(TdbImages, ATableFailingItsBodyCheckIsDroppedAndTheOnesBeforeStay) {
  Standard(TDB_Code("AAAA"));
  Standard(TABLE);
  std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
  // Flip one bit of the second table's first field descriptor.
  const size_t second = 16 + 8 + 2 * 8 + 4 + word(bytes, 24 + 8 + 4);
  bytes[second + 36 + 4] ^= 0x01;
  EXPECT_EQ(Load(bytes), TDB_CHECK_MISMATCH);
  EXPECT_NE(Table(TDB_Code("AAAA")), nullptr);
  EXPECT_EQ(Table(TABLE), nullptr);
}

TEST_F(TdbImages, LoadModes) {
  Standard();
  const std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
  ASSERT_EQ(Load(bytes), TDB_OK);
  EXPECT_EQ(Load(bytes, TDB_LOAD_ADD), TDB_TABLE_EXISTS);
  EXPECT_EQ(Load(bytes, 4), TDB_BAD_ARGUMENT);
  const TdbCode missing[] = {TDB_Code("ZZZZ"), TDB_NO_CODE};
  EXPECT_EQ(Load(bytes, TDB_LOAD_REPLACE, missing), TDB_NO_TABLE);
  // Mode 0 without a list replaces every table of the slot, unless a cursor reads one.
  MakeTable(OTHER, {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 2);
  {
    TdbCursorHandle handle;
    EXPECT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'RHTO'", &handle), TDB_NO_ROW);
    EXPECT_EQ(Load(bytes), TDB_TABLE_IN_USE);
    EXPECT_NE(Table(OTHER), nullptr);
  }
  ASSERT_EQ(Load(bytes), TDB_OK);
  EXPECT_EQ(Table(OTHER), nullptr);
  // With a list only the tables named are read, and the others stay.
  MakeTable(OTHER, {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 2);
  const TdbCode listed[] = {TABLE, TDB_NO_CODE};
  ASSERT_EQ(Load(bytes, TDB_LOAD_REPLACE, listed), TDB_OK);
  EXPECT_NE(Table(OTHER), nullptr);
}

TEST_F(TdbImages, MergingTakesTheImagesLiveRowsAndKeepsRowNumbers) {
  Standard();
  const std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
  TdbTable* table = nullptr;
  ASSERT_EQ(TDB_Execute(nullptr, "use %r4 create %i index on 'TSET' order by '_YEK'", SOURCE, TDB_Code("3001")), TDB_OK);
  // The existing table: two rows and a hole.
  ASSERT_EQ(TDB_CreateTable(TARGET, TABLE,
                            std::vector{FieldSpec(TDB_FIELD_SIGNED, KEY, 32), FieldSpec(TDB_FIELD_UNSIGNED, VALUE, 16),
                                        FieldSpec(TDB_FIELD_TEXT, NAME, 64)},
                            8),
            TDB_OK);
  table = Table(TABLE);
  ASSERT_EQ(TDB_Execute(nullptr, "create %i index on 'TSET' order by '_YEK'", TDB_Code("1001")), TDB_OK);
  for (int32_t key : {1, 2, 3}) Insert(table, {IntValue(KEY, key)});
  ASSERT_EQ(TDB_DeleteRow(table, 1), TDB_OK);
  ASSERT_EQ(Load(bytes, TDB_LOAD_MERGE), TDB_OK);
  EXPECT_EQ(ReadInt(table, 0, KEY), 1);
  EXPECT_EQ(ReadInt(table, 2, KEY), 3);
  EXPECT_EQ(table->LiveRows(), 6u);
  std::vector<int32_t> keys = Keys(TARGET, TABLE);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<int32_t>{0, 1, 3, 10, 30, 40}));
  EXPECT_EQ(table->firstIndex->entryCount, 6u);  // the existing table keeps its own index
  EXPECT_EQ(table->firstIndex->next, nullptr);
  // Full: 19. Empty and merge: the old rows go through the ordinary delete.
  EXPECT_EQ(Load(bytes, TDB_LOAD_MERGE), TDB_TABLE_FULL);
  ASSERT_EQ(Load(bytes, TDB_LOAD_EMPTY_AND_MERGE), TDB_OK);
  EXPECT_EQ(Keys(TARGET, TABLE), (std::vector<int32_t>{0, 10, 30, 40}));
  // Another layout: 24.
  ASSERT_EQ(TDB_DropTable(TARGET, TABLE), TDB_OK);
  MakeTable(TABLE, {FieldSpec(TDB_FIELD_SIGNED, KEY, 32)}, 8);
  EXPECT_EQ(Load(bytes, TDB_LOAD_MERGE), TDB_LAYOUT_DIFFERS);
}

TEST_F(TdbImages, HeapsArePaddedToEightBytes) {
  // A packed table with one heap text; heaps of 13 and 16 bytes make images of one size.
  std::vector<size_t> sizes;
  for (uint32_t heapSize : {13u, 16u}) {
    TdbTable* table = SourceTable(TABLE, 1);
    TdbField& name = table->fields[TDB_FindField(table, NAME)];
    name.type = TDB_FIELD_HEAP_TEXT8;  // NAME becomes an offset into the heap
    name.width = 32;
    void* heap = nullptr;
    ASSERT_EQ(TDB_Allocate(table->slot->context, heapSize, &heap, "test"), TDB_OK);
    std::memset(heap, 0, heapSize);
    std::memcpy(static_cast<uint8_t*>(heap) + 4, "\x03" "abc", 4);
    table->heap = static_cast<uint8_t*>(heap);
    table->heapSize = heapSize;
    Insert(table, {IntValue(KEY, 5), IntValue(VALUE, 1)});
    TDB_WriteBits(table->Record(0), name.bitOffset, 32, 4);
    table->flags |= TDB_FLAG_HEAP;
    const std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
    sizes.push_back(bytes.size());
    ASSERT_EQ(Load(bytes), TDB_OK);
    char text[8];
    int32_t key = 0;
    ASSERT_EQ(TDB_Execute(nullptr, "select '_YEK' into %d4 and 'EMAN' into %s from 'TSET'", &key, text), TDB_OK);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(TDB_Execute(nullptr, "delete from 'TSET'"), TDB_READ_ONLY);
    ASSERT_EQ(TDB_DropTable(SOURCE, TABLE), TDB_OK);
  }
  EXPECT_EQ(sizes[0], sizes[1]);
}

TEST_F(TdbImages, AnOnDemandTableWithoutRowsAllocatesOnItsFirstInsert) {
  TdbTable* source = SourceTable(TABLE, 6);
  source->flags |= TDB_FLAG_ON_DEMAND | TDB_FLAG_NO_DATA;
  ASSERT_EQ(Load(tdbgen::WriteImage(SOURCE)), TDB_OK);
  const TdbTable* table = Table(TABLE);
  EXPECT_EQ(table->capacity, 0);
  EXPECT_EQ(table->rows, nullptr);
  ASSERT_EQ(TDB_Execute(nullptr, "insert into 'TSET' set '_YEK' = 1"), TDB_OK);
  EXPECT_EQ(table->capacity, 6);
}

TEST_F(TdbImages, ATableCopiedOutComesBackTheSame) {
  // Golden round trip: the writer's image, loaded, copies out with the same
  // descriptors, rows and index definitions it was written with.
  TdbTable* source = Standard();
  const std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
  ASSERT_EQ(Load(bytes), TDB_OK);
  const std::vector<uint8_t> copy = TableImage(TARGET, TABLE);
  const std::vector<uint8_t> body(bytes.begin() + BODY_START, bytes.end() - 4);
  ASSERT_EQ(copy.size(), TDB_TABLE_IMAGE_HEADER + body.size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), copy.begin() + TDB_TABLE_IMAGE_HEADER));
  EXPECT_EQ(word(copy, 12), source->recordSize);
  EXPECT_EQ(copy[29], 2);  // index count
  EXPECT_EQ(TableImage(SOURCE, TABLE), copy);

  // Put back under another code: an equal table with its indexes rebuilt; a
  // temporary index is not carried.
  TdbCursorHandle handle;
  ASSERT_EQ(TDB_Execute(nullptr, "declare %c cursor for select * from 'TSET' order by 'EULV'", &handle), TDB_OK);
  EXPECT_EQ(TableImage(TARGET, TABLE), copy);
  ASSERT_EQ(TDB_PutTableImage(TARGET, OTHER, copy.data(), copy.size(), true), TDB_OK);
  // The index condition names the table that owns it.
  std::vector<uint8_t> renamed = copy;
  const size_t definitions = TDB_TABLE_IMAGE_HEADER + 16 * source->fieldCount + size_t(source->capacity) * source->recordSize;
  for (size_t at = definitions; at + 4 <= renamed.size(); ++at)
    if (word(renamed, at) == TABLE) setWord(renamed, at, OTHER);
  EXPECT_EQ(TableImage(TARGET, OTHER), renamed);
  EXPECT_EQ(Table(OTHER)->firstIndex->entryCount, 4u);
  EXPECT_EQ(TDB_PutTableImage(TARGET, TABLE, copy.data(), copy.size(), true), TDB_TABLE_IN_USE);
  ASSERT_EQ(TDB_CloseCursor(&handle), TDB_OK);
  EXPECT_EQ(TDB_PutTableImage(TARGET, TABLE, copy.data(), copy.size(), false), TDB_OK);
  EXPECT_EQ(TDB_PutTableImage(9, TABLE, copy.data(), copy.size(), true), TDB_NO_SLOT);
  uint32_t size = 0;
  std::vector<uint8_t> small(copy.size() - 1);
  EXPECT_EQ(TDB_CopyTableImage(TARGET, TABLE, small.data(), small.size(), &size), TDB_BAD_ARGUMENT);
  EXPECT_EQ(size, copy.size());
}

TEST_F(TdbImages, PuttingATableBackKeepsItsChangeCallbacks) {
  Standard();
  ASSERT_EQ(Load(tdbgen::WriteImage(SOURCE)), TDB_OK);
  static int calls;
  calls = 0;
  const TdbChangeCallback callback = [](int32_t, TdbCode, int, const TdbValue*, const TdbValue*) { ++calls; };
  ASSERT_EQ(TDB_AddChangeCallback(0, TABLE, callback, 0), TDB_OK);
  const std::vector<uint8_t> copy = TableImage(TARGET, TABLE);
  ASSERT_EQ(TDB_PutTableImage(TARGET, TABLE, copy.data(), copy.size(), true), TDB_OK);
  ASSERT_EQ(TDB_Execute(nullptr, "delete from 'TSET' where '_YEK' = 0"), TDB_OK);
  EXPECT_EQ(calls, 1);
}

TEST_F(TdbImages, TruncatedImagesAreRefused) {
  Standard(TDB_Code("AAAA"));
  Standard();
  const std::vector<uint8_t> bytes = tdbgen::WriteImage(SOURCE);
  for (size_t length = 0; length < bytes.size(); ++length) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
    EXPECT_NE(Load(cut), TDB_OK) << length;
    const std::vector<uint8_t> copy = TableImage(SOURCE, TABLE);
    if (length < copy.size()) {
      EXPECT_NE(TDB_PutTableImage(TARGET, OTHER, copy.data(), length, true), TDB_OK) << length;
    }
  }
}

TEST_F(TdbImages, HostileFieldsAreRefusedBeforeAnyRowIsRead) {
  Standard();
  const std::vector<uint8_t> good = tdbgen::WriteImage(SOURCE);
  TdbTable* made = nullptr;
  TDB_LookupTable(SOURCE, TABLE, &made);
  const size_t fields = BODY_START;
  const size_t rows = fields + 16 * made->fieldCount;
  const size_t indexes = rows + size_t(made->capacity) * made->recordSize;
  const struct {
    const char* what;
    size_t offset;
    uint32_t value;
    int bytes;
    int status;
  } cases[] = {
      {"record size 0", TABLE_START + 4, 0, 4, TDB_CHECK_MISMATCH},
      {"record size not a multiple of 4", TABLE_START + 4, 18, 4, TDB_CHECK_MISMATCH},
      {"deleted bit past the record", TABLE_START + 8, 8 * made->recordSize, 4, TDB_CHECK_MISMATCH},
      {"rows used past the capacity", TABLE_START + 18, 9, 2, TDB_CHECK_MISMATCH},
      {"deleted rows past rows used", TABLE_START + 20, 6, 2, TDB_CHECK_MISMATCH},
      {"free-list head past rows used", TABLE_START + 22, 5, 2, TDB_CHECK_MISMATCH},
      {"free-list head on a live row", TABLE_START + 22, 1, 2, TDB_CHECK_MISMATCH},
      {"free list shorter than its count", TABLE_START + 20, 2, 2, TDB_CHECK_MISMATCH},
      {"too many fields", TABLE_START + 24, 200, 1, TDB_CHECK_MISMATCH},
      {"capacity past the rows stored", TABLE_START + 16, 0xFFFF, 2, TDB_SHORT_READ},
      {"record size too large", TABLE_START + 4, 65536 + 4, 4, TDB_CHECK_MISMATCH},
      {"width 0", fields + 12, 0, 4, TDB_CHECK_MISMATCH},
      {"width 33", fields + 12, 33, 4, TDB_CHECK_MISMATCH},
      {"field past the record", fields + 4, 8 * made->recordSize - 8, 4, TDB_CHECK_MISMATCH},
      {"unknown type", fields, 9, 4, TDB_CHECK_MISMATCH},
      {"heap text without a heap", fields, TDB_FIELD_HEAP_TEXT8, 4, TDB_CHECK_MISMATCH},
      {"text at a bit offset", fields + 4, 3, 4, TDB_CHECK_MISMATCH},
      {"codes out of order", fields + 8, 0xFFFFFFF0u, 4, TDB_CHECK_MISMATCH},
      {"index key out of range", indexes + 8, 3, 4, TDB_CHECK_MISMATCH},
      {"index without keys", indexes + 4, 0, 1, TDB_CHECK_MISMATCH},
      {"index code 0", indexes, 0, 4, TDB_CHECK_MISMATCH},
      {"more indexes than stored", TABLE_START + 25, 3, 1, TDB_SHORT_READ},
      {"table offset past the end", 28, 1u << 30, 4, TDB_SHORT_READ},
      {"a table count too large", 16, 1u << 20, 4, TDB_CHECK_MISMATCH},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.bytes == 4) setWord(bytes, c.offset, c.value);
    if (c.bytes == 2) setHalf(bytes, c.offset, uint16_t(c.value));
    if (c.bytes == 1) bytes[c.offset] = uint8_t(c.value);
    reseal(bytes);
    EXPECT_EQ(Load(bytes), c.status) << c.what;
    EXPECT_EQ(Table(TABLE), nullptr) << c.what;
  }
  std::vector<uint8_t> bytes = good;
  reseal(bytes);
  EXPECT_EQ(Load(bytes), TDB_OK);  // the resealing itself breaks nothing
}

}  // namespace
