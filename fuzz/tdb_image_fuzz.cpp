// Feeds database images to the image reader in every load mode, reads every
// field (heap texts included) of the rows of each table that loaded, copies each
// out as a table image, puts it back in another slot and reads it the same way,
// and finally gives the input itself to the table image reader. The mutator
// mends the image's checks after most mutations, so inputs get past them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tdb/crc.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/execute.h"
#include "tdb/image.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_image.h"
#include "tdb/table_info.h"

namespace {

constexpr int32_t LOADED = 1;
constexpr int32_t COPIES = 2;
constexpr size_t MAX_COPY = 1u << 20;

constexpr int MAX_ROWS = 64;
// Items a fetch reads at once, within the statement pools' targets.
constexpr uint32_t ITEMS_PER_FETCH = 32;

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void putLe32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (8 * i));
}

// The end of a table's index definitions from its body start, or 0 when they
// run past the image.
size_t indexDefinitionsEnd(const uint8_t* data, size_t size, size_t at, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 8 > size) return 0;
    const uint8_t keys = data[at + 4], hasCondition = data[at + 6];
    at += 8 + 8 * size_t(keys);
    if (!hasCondition) continue;
    if (at + 40 > size) return 0;
    const uint32_t leftKind = le32(data + at), leftLength = le32(data + at + 4);
    const uint32_t rightKind = le32(data + at + 16), rightLength = le32(data + at + 20);
    at += 40;
    if (leftKind <= 1) at += leftLength;
    if (rightKind <= 1) at += rightLength;
  }
  return at;
}

// Recomputes the header, directory, table header and table body checks, as far
// as the image's own counts and offsets stay inside it.
void mendChecks(uint8_t* data, size_t size) {
  if (size < 24) return;
  putLe32(data + 20, TDB_Crc(TDB_CRC_START, data, 20));
  const uint64_t tables = le32(data + 16);
  const uint64_t directoryEnd = 24 + 8 * tables;
  if (directoryEnd + 4 > size) return;
  putLe32(data + directoryEnd, TDB_Crc(TDB_CRC_START, data + 24, size_t(8 * tables)));
  const uint64_t region = directoryEnd + 4;
  for (uint64_t i = 0; i < tables; ++i) {
    const uint64_t table = region + le32(data + 24 + 8 * i + 4);
    if (table + 36 > size) continue;
    uint8_t* header = data + table;
    putLe32(header + 32, TDB_Crc(TDB_CRC_START, header, 32));
    const uint32_t flags = le32(header), recordSize = le32(header + 4), heapSize = le32(header + 12);
    const uint32_t capacity = uint32_t(header[16] | header[17] << 8);
    uint64_t at = table + 36 + 16 * uint64_t(header[24]);
    if ((flags & 0x18) != 0x18) at += uint64_t(capacity) * recordSize;
    uint64_t padding = 0;
    if ((flags & 0x60) && heapSize) {
      at += heapSize;
      padding = heapSize % 8 ? 8 - heapSize % 8 : 0;
    }
    if (at + padding > size) continue;
    const size_t end = indexDefinitionsEnd(data, size, size_t(at + padding), header[25]);
    if (end == 0 || end + 4 > size) continue;
    // The padding counts as zero bytes, whatever the image holds there.
    static const uint8_t zeros[8] = {};
    uint32_t crc = TDB_Crc(TDB_CRC_START, data + table + 36, size_t(at - table - 36));
    crc = TDB_Crc(crc, zeros, size_t(padding));
    crc = TDB_Crc(crc, data + at + padding, size_t(end - at - padding));
    putLe32(data + end, crc);
  }
}

// Reads every field of the first rows of a table through a cursor, a fetch per
// row (more when the fields do not fit in one).
void readEveryItem(int32_t slot, TdbCode code) {
  TdbField fields[128];
  uint32_t fieldCount = 128;
  if (TDB_DescribeFields(slot, code, fields, &fieldCount) != TDB_OK) return;
  TdbCursorHandle handle;
  if (TDB_Execute(nullptr, "use %r4 declare %c cursor for select * from %r4", slot, &handle, code) != TDB_OK) return;
  static char bytes[1 << 17];
  int32_t signedValue = 0;
  uint32_t unsignedValue = 0;
  float real = 0;
  for (int row = 0; row < MAX_ROWS; ++row) {
    for (uint32_t first = 0; first < fieldCount || first == 0; first += ITEMS_PER_FETCH) {
      std::string text = "fetch from %c";
      std::vector<TdbArg> args{&handle};
      for (uint32_t f = first; f < fieldCount && f < first + ITEMS_PER_FETCH; ++f) {
        text += f == first ? " %r4.%r4 into " : " and %r4.%r4 into ";
        args.push_back(code);
        args.push_back(fields[f].code);
        switch (fields[f].type) {
          case TDB_FIELD_TEXT: text += "%s"; args.push_back(TdbBuffer{bytes, sizeof bytes}); break;
          case TDB_FIELD_BINARY: text += "%b"; args.push_back(TdbBuffer{bytes, sizeof bytes}); break;
          case TDB_FIELD_SIGNED: text += "%d4"; args.push_back(&signedValue); break;
          case TDB_FIELD_FLOAT: text += "%f4"; args.push_back(&real); break;
          default: text += "%u4"; args.push_back(&unsignedValue); break;
        }
      }
      handle.fetchCount = uint16_t(row);
      if (TDB_ExecuteArgs(nullptr, text, args) != TDB_OK) return;
    }
  }
  int32_t count = 0;
  TDB_Execute(nullptr, "use %r4 select count(*) into %d4 from %r4", slot, &count, code);
}

void copyEveryTable() {
  TdbCode codes[16];
  uint32_t count = 16;
  if (TDB_ListTables(LOADED, codes, &count) != TDB_OK) return;
  for (uint32_t i = 0; i < count && i < 16; ++i) {
    readEveryItem(LOADED, codes[i]);
    static uint8_t buffer[MAX_COPY];
    uint32_t size = 0;
    if (TDB_CopyTableImage(LOADED, codes[i], buffer, sizeof buffer, &size) != TDB_OK) continue;
    if (TDB_PutTableImage(COPIES, codes[i], buffer, size, true) == TDB_OK) readEveryItem(COPIES, codes[i]);
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  // One input in eight keeps its broken checks, so the refusals stay covered.
  if (seed % 8 != 0) mendChecks(data, size);
  return size;
}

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
