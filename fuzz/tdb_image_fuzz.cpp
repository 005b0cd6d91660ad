// Feeds database images to the image reader in every load mode, then copies
// each table that loaded out as a table image, puts it back in another slot and
// reads it through a cursor, and finally gives the input itself to the table
// image reader.
#include <cstddef>
#include <cstdint>

#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/execute.h"
#include "tdb/image.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table_image.h"
#include "tdb/table_info.h"

namespace {

constexpr int32_t LOADED = 1;
constexpr int32_t COPIES = 2;
constexpr size_t MAX_COPY = 1u << 20;

void readThroughCursor(TdbCode code) {
  TdbCursorHandle handle;
  if (TDB_Execute(nullptr, "use %r4 declare %c cursor for select * from %r4", COPIES, &handle, code) != TDB_OK) return;
  for (int fetched = 0; fetched < 64 && TDB_Execute(nullptr, "fetch from %c", &handle) == TDB_OK; ++fetched) {
  }
  int32_t count = 0;
  TDB_Execute(nullptr, "use %r4 select count(*) into %d4 from %r4", COPIES, &count, code);
}

void copyEveryTable() {
  TdbCode codes[16];
  uint32_t count = 16;
  if (TDB_ListTables(LOADED, codes, &count) != TDB_OK) return;
  for (uint32_t i = 0; i < count && i < 16; ++i) {
    static uint8_t buffer[MAX_COPY];
    uint32_t size = 0;
    if (TDB_CopyTableImage(LOADED, codes[i], buffer, sizeof buffer, &size) != TDB_OK) continue;
    if (TDB_PutTableImage(COPIES, codes[i], buffer, size, true) == TDB_OK) readThroughCursor(codes[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    return TDB_Init(nullptr) == TDB_OK && TDB_CreateStatementPools(3, 127, 80, 6, 30) == TDB_OK;
  }();
  if (!started) return 0;
  TDB_OpenSlot(LOADED, 0);
  TDB_OpenSlot(COPIES, 0);
  const TdbMemoryImage image{data, size};
  const TdbFileOps ops = TDB_MemoryFileOps(&image);
  if (TDB_LoadImage(LOADED, "fuzz.tdb", TDB_LOAD_REPLACE, &ops) == TDB_OK) {
    copyEveryTable();
    TDB_LoadImage(LOADED, "fuzz.tdb", TDB_LOAD_MERGE, &ops);
    TDB_LoadImage(LOADED, "fuzz.tdb", TDB_LOAD_EMPTY_AND_MERGE, &ops);
  }
  TDB_PutTableImage(COPIES, TDB_Code("ZZUF"), data, size, true);
  TDB_CloseSlot(LOADED);
  TDB_CloseSlot(COPIES);
  return 0;
}
