/*
 * Gives each test a fresh engine whose memory calls go through one shared ledger. SetUp clears the
 * ledger and installs the hooks before the engine starts, so blocks are recorded from the first
 * one on. TearDown shuts the engine down before it looks for blocks left over, and puts the
 * default hooks back last. The ledger is a single global, so tests in one process must run one
 * after another.
 */
#pragma once
// A running table database for a test: the engine started over hooks that keep a
// ledger of every block (so a test can make allocations fail, and every test
// checks that each block came back with the size it was taken with), slot 1 open
// and current, and the statement pools the database manager makes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "tdb/code.h"
#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/row_change.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table.h"

struct MemoryLedger {
  std::map<void*, size_t> live;
  long allocationsLeft = -1;  // -1: no limit
  // Once set it stays set, so a mismatch in the middle of a test still shows at TearDown.
  bool sizeMismatch = false;

  // With allocationsLeft at 2, two calls pass and count it down to 0, and later ones are refused
  // until a test changes it. A negative value is left alone.
  bool Refuse() {
    if (allocationsLeft == 0) return true;
    if (allocationsLeft > 0) --allocationsLeft;
    return false;
  }
};

inline MemoryLedger ledger;

inline TdbMemoryHooks LedgerHooks() {
  TdbMemoryHooks hooks = TDB_DefaultMemoryHooks();
  hooks.allocate = [](void*, size_t size, void** block) {
    if (ledger.Refuse()) return int(TDB_NO_ROOM);
    *block = std::malloc(size ? size : 1);
    // Records the size asked for: a request for 0 bytes is kept as 0, though malloc gets 1 because
    // malloc(0) may return null.
    ledger.live[*block] = size;
    return int(TDB_OK);
  };
  hooks.resize = [](void*, void* block, size_t oldSize, size_t newSize, void** resized) {
    // A refused resize returns before anything is touched, so the old block and its entry stay
    // valid.
    if (ledger.Refuse()) return int(TDB_NO_ROOM);
    if (ledger.live[block] != oldSize) ledger.sizeMismatch = true;
    // The old entry must go first: realloc may return the same address, and erasing afterwards
    // would lose the live block.
    ledger.live.erase(block);
    *resized = std::realloc(block, newSize ? newSize : 1);
    ledger.live[*resized] = newSize;
    return int(TDB_OK);
  };
  hooks.release = [](void*, void* block, size_t size) {
    auto found = ledger.live.find(block);
    // A block the ledger does not know counts as a mismatch too, null included.
    if (found == ledger.live.end() || found->second != size) ledger.sizeMismatch = true;
    if (found != ledger.live.end()) ledger.live.erase(found);
    std::free(block);
  };
  return hooks;
}

// Table and field codes the tests share.
constexpr TdbCode TABLE = TDB_Code("TSET");
constexpr TdbCode KEY = TDB_Code("_YEK");
constexpr TdbCode NAME = TDB_Code("EMAN");
constexpr TdbCode VALUE = TDB_Code("EULV");
constexpr TdbCode ROSTER = TDB_Code("TSOR");

inline TdbField FieldSpec(uint32_t type, TdbCode code, uint32_t width) { return {type, 0xFFFFFFFFu, code, width}; }

inline TdbValueItem IntValue(TdbCode field, int32_t value) {
  TdbValueItem item{};
  item.fieldCode = field;
  item.value = TDB_SignedOperand(value);
  return item;
}

inline TdbValueItem FloatValue(TdbCode field, float value) {
  TdbValueItem item{};
  item.fieldCode = field;
  item.value = TDB_FloatOperand(value);
  return item;
}

inline TdbValueItem TextValue(TdbCode field, const char* text) {
  TdbValueItem item{};
  item.fieldCode = field;
  item.value = TDB_TextOperand(text);
  return item;
}

class TdbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ledger = MemoryLedger{};
    ASSERT_EQ(TDB_SetMemoryHooks(LedgerHooks()), TDB_OK);
    ASSERT_EQ(TDB_Init(nullptr), TDB_OK);
    ASSERT_EQ(TDB_OpenSlot(1, 0), TDB_OK);
    ASSERT_EQ(TDB_PushCurrentSlot(1, nullptr, nullptr), TDB_OK);
    ASSERT_EQ(TDB_CreateStatementPools(3, 127, 80, 6, 30), TDB_OK);
  }

  void TearDown() override {
    TDB_Shutdown();
    EXPECT_TRUE(ledger.live.empty()) << ledger.live.size() << " blocks never given back";
    EXPECT_FALSE(ledger.sizeMismatch) << "a block was given back with another size";
    TDB_SetMemoryHooks(TDB_DefaultMemoryHooks());
  }

  static TdbTable* Table(TdbCode code) {
    TdbTable* table = nullptr;
    TDB_LookupTable(0, code, &table);
    return table;
  }

  // Returns a value, so it uses EXPECT: the ASSERT macros only work in functions that return void.
  static TdbTable* MakeTable(TdbCode code, const std::vector<TdbField>& fields, uint16_t capacity) {
    EXPECT_EQ(TDB_CreateTable(0, code, fields, capacity), TDB_OK);
    return Table(code);
  }

  static uint16_t Insert(TdbTable* table, const std::vector<TdbValueItem>& values) {
    uint16_t row = TDB_ROW_NONE;
    EXPECT_EQ(TDB_InsertRowValues(table, values, &row), TDB_OK);
    return row;
  }

  static int32_t ReadInt(const TdbTable* table, uint16_t row, TdbCode field) {
    int32_t value = 0;
    const uint8_t position = TDB_FindField(table, field);
    EXPECT_NE(position, TDB_FIELD_NONE);
    TDB_ReadField(table, table->fields[position], table->Record(row), &value, sizeof value);
    return value;
  }
};
