// The table database's hot paths: reading a packed field, keeping an index
// current under inserts and deletes, and parsing a statement.
#include <benchmark/benchmark.h>

#include <vector>

#include "tdb/bits.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/row_change.h"
#include "tdb/statement.h"
#include "tdb/table.h"

namespace {

// Three timed loops run here, each on input built so that no pass depends on what an earlier one
// left behind. The first needs only a byte array. The other two create an Engine first, whose
// constructor starts the library and its statement pools and whose destructor shuts it down when
// the benchmark returns.
constexpr TdbCode TABLE = TDB_Code("TSET");
constexpr TdbCode KEY = TDB_Code("_YEK");
constexpr TdbCode VALUE = TDB_Code("EULV");

struct Engine {
  Engine() {
    TDB_Init(nullptr);
    TDB_OpenSlot(1, 0);
    TDB_PushCurrentSlot(1, nullptr, nullptr);
    TDB_CreateStatementPools(3, 127, 80, 6, 30);
  }
  ~Engine() { TDB_Shutdown(); }
};

void BM_ReadCrossingField(benchmark::State& state) {
  // The highest bit read is 28 + 31 + 10 - 1 = 68, well inside these 128 bits.
  uint8_t record[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  uint32_t offset = 0;
  for (auto _ : state) {
    // Start bits run from 28 to 59. A read at 28 covers bits 28 to 37 and so crosses the 32-bit
    // boundary, while one at 40 crosses none.
    benchmark::DoNotOptimize(TDB_ReadBits(record, 28 + (offset & 31), 10, true));
    ++offset;
  }
}
BENCHMARK(BM_ReadCrossingField);

void BM_IndexedInsertAndDelete(benchmark::State& state) {
  Engine engine;
  const TdbField fields[] = {{2, 0xFFFFFFFFu, KEY, 16}, {3, 0xFFFFFFFFu, VALUE, 16}};
  TDB_CreateTable(0, TABLE, fields, 4096);
  TdbTable* table = nullptr;
  TDB_LookupTable(0, TABLE, &table);
  TdbSortKey keys[] = {{TABLE, KEY, 0, 0}};
  TDB_CreateIndex(0, TABLE, TDB_Code("1001"), keys, nullptr, false);
  const auto rows = uint16_t(state.range(0));
  uint32_t seed = 1;
  std::vector<uint16_t> inserted(rows);
  for (auto _ : state) {
    for (uint16_t i = 0; i < rows; ++i) {
      seed = seed * 1103515245u + 12345u;
      TdbValueItem values[2] = {};
      values[0].fieldCode = KEY;
      // The top 12 bits give keys from 0 to 4095, which fit the 16-bit field and can repeat.
      values[0].value = TDB_SignedOperand(int32_t(seed >> 20));
      values[1].fieldCode = VALUE;
      values[1].value = TDB_UnsignedOperand(i);
      TDB_InsertRowValues(table, values, &inserted[i]);
    }
    // Emptying the table keeps it at 1,024 rows or fewer.
    for (uint16_t row : inserted) TDB_DeleteRow(table, row);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_IndexedInsertAndDelete)->Arg(64)->Arg(1024);

void BM_ParseStatement(benchmark::State& state) {
  Engine engine;
  int32_t team = 0;
  const TdbArg args[] = {&team, 17};
  for (auto _ : state) {
    TdbStatement* statement = nullptr;
    TDB_ParseStatement("select 'TSOR'.'MAET' into %d4 from 'TSOR' where 'TSOR'.'XDNI' = %d4 and 'TSOR'.'SREJ' > 0\n",
                       args, &statement);
    TDB_FinishStatement(statement);
  }
}
BENCHMARK(BM_ParseStatement);

}  // namespace
