/*
 * Serialises the tables of one engine slot into a byte vector: a head with the table count, a
 * directory of code and offset pairs, then the tables themselves. The head, the directory and each
 * table's header and body are each followed by a CRC of their own. WriteImage fills the directory
 * and the table region side by side in one walk of the slot's list and joins them at the end.
 * Field definitions, rows and heap are copied as they lie in memory.
 */
#include "tdbgen/image_writer.h"

#include "tdb/byte_sink.h"
#include "tdb/crc.h"
#include "tdb/engine.h"
#include "tdb/table.h"
#include "tdb/table_image.h"

namespace tdbgen {

namespace {

// Appends what write puts into a TdbByteSink: a counting pass sizes the room,
// the second pass fills it.
template <typename Write>
void append(std::vector<uint8_t>& out, Write write) {
  TdbByteSink counting;
  // The callback runs twice, so it must produce the same bytes both times and change nothing else.
  write(counting);
  const size_t start = out.size();
  out.resize(start + counting.size());
  TdbByteSink sink(out.data() + start, counting.size());
  write(sink);
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  append(out, [&](TdbByteSink& sink) { sink.le32(value); });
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
  append(out, [&](TdbByteSink& sink) {
    sink.le32(table->flags & ~uint32_t(TDB_FLAG_BUSY));
    sink.le32(table->recordSize);
    sink.le32(table->deletedBit);
    sink.le32(hasHeap(table) ? table->heapSize : 0);
    sink.le16(carriesNoRows(table) ? table->initialCapacity : table->capacity);
    sink.le16(table->rowsUsed);
    sink.le16(table->deletedRows);
    sink.le16(table->freeHead);
    sink.u8(table->fieldCount);
    sink.u8(TDB_ImageIndexCount(table));
    sink.zeros(6);
  });
  put32(out, crcOf(out, start, out.size()));

  const size_t body = out.size();
  const auto* fields = reinterpret_cast<const uint8_t*>(table->fields);
  out.insert(out.end(), fields, fields + sizeof(TdbField) * table->fieldCount);
  if (!carriesNoRows(table)) out.insert(out.end(), table->rows, table->rows + size_t(table->capacity) * table->recordSize);
  if (hasHeap(table) && table->heapSize) {
    out.insert(out.end(), table->heap, table->heap + table->heapSize);
    // Zeros bring the heap to a multiple of 8: 13 bytes get 3 more, 16 get none. The header still
    // carries the unpadded size.
    if (table->heapSize % 8) out.insert(out.end(), 8 - table->heapSize % 8, 0);
  }
  append(out, [&](TdbByteSink& sink) { TDB_WriteIndexDefinitions(table, sink); });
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
  // The sum is taken before put32 appends, so it covers the 16 head bytes and the count, 20 bytes
  // in all.
  put32(out, crcOf(out, 0, out.size()));
  // The directory's offsets are known once the tables are written.
  std::vector<uint8_t> region;
  std::vector<uint8_t> directory;
  for (const TdbTable* table = slot->firstTable; table; table = table->next) {
    put32(directory, table->code);
    // Offsets count from the start of the region, not of the image, so the first table has 0. The
    // size must be read before writeTable extends the region.
    put32(directory, uint32_t(region.size()));
    writeTable(table, region);
  }
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, directory.empty() ? TDB_CRC_START : TDB_Crc(TDB_CRC_START, directory.data(), directory.size()));
  out.insert(out.end(), region.begin(), region.end());
  return out;
}

}  // namespace tdbgen
