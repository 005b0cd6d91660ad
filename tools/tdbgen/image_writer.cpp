#include "tdbgen/image_writer.h"

#include "tdb/byte_sink.h"
#include "tdb/crc.h"
#include "tdb/engine.h"
#include "tdb/table.h"
#include "tdb/table_image.h"

namespace tdbgen {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

void put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

uint32_t crcOf(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return TDB_Crc(TDB_CRC_START, bytes.data() + from, to - from);
}

bool carriesNoRows(const TdbTable* table) {
  return (table->flags & TDB_FLAG_ON_DEMAND) && (table->flags & TDB_FLAG_NO_DATA);
}

bool hasHeap(const TdbTable* table) { return table->flags & (TDB_FLAG_HEAP | TDB_FLAG_COMPRESSED); }

// The table's header, its check, its body and the body's check.
void writeTable(const TdbTable* table, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  put32(out, table->flags & ~uint32_t(TDB_FLAG_BUSY));
  put32(out, table->recordSize);
  put32(out, table->deletedBit);
  put32(out, hasHeap(table) ? table->heapSize : 0);
  put16(out, carriesNoRows(table) ? table->initialCapacity : table->capacity);
  put16(out, table->rowsUsed);
  put16(out, table->deletedRows);
  put16(out, table->freeHead);
  out.push_back(table->fieldCount);
  out.push_back(TDB_ImageIndexCount(table));
  out.insert(out.end(), 6, 0);
  put32(out, crcOf(out, start, out.size()));

  const size_t body = out.size();
  const auto* fields = reinterpret_cast<const uint8_t*>(table->fields);
  out.insert(out.end(), fields, fields + sizeof(TdbField) * table->fieldCount);
  if (!carriesNoRows(table)) out.insert(out.end(), table->rows, table->rows + size_t(table->capacity) * table->recordSize);
  if (hasHeap(table) && table->heapSize) {
    out.insert(out.end(), table->heap, table->heap + table->heapSize);
    if (table->heapSize % 8) out.insert(out.end(), 8 - table->heapSize % 8, 0);
  }
  TdbByteSink counting;
  TDB_WriteIndexDefinitions(table, counting);
  const size_t definitions = out.size();
  out.resize(definitions + counting.size());
  TdbByteSink sink(out.data() + definitions, counting.size());
  TDB_WriteIndexDefinitions(table, sink);
  put32(out, crcOf(out, body, out.size()));
}

}  // namespace

std::vector<uint8_t> WriteImage(int32_t slotId) {
  std::vector<uint8_t> out;
  const TdbSlot* slot = TDB_FindSlot(slotId);
  if (!slot) return out;
  uint32_t count = 0;
  for (const TdbTable* table = slot->firstTable; table; table = table->next) ++count;
  const uint8_t head[16] = {'D', 'B', 0, 8, 0};
  out.insert(out.end(), head, head + sizeof head);
  put32(out, count);
  put32(out, crcOf(out, 0, out.size()));
  // The directory's offsets are known once the tables are written.
  std::vector<uint8_t> region;
  std::vector<uint8_t> directory;
  for (const TdbTable* table = slot->firstTable; table; table = table->next) {
    put32(directory, table->code);
    put32(directory, uint32_t(region.size()));
    writeTable(table, region);
  }
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, directory.empty() ? TDB_CRC_START : TDB_Crc(TDB_CRC_START, directory.data(), directory.size()));
  out.insert(out.end(), region.begin(), region.end());
  return out;
}

}  // namespace tdbgen
