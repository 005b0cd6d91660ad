// The reader of database images. Layout, little-endian:
//   0  'D' 'B' 0 8 0, 3 bytes and two u32 words not checked
//   16 u32 table count n, u32 CRC of bytes 0..19
//   24 n × {u32 code, u32 offset}, u32 CRC of the directory
//   28 + 8n: the table region; each offset counts from its start and the tables
//      read must stand in ascending order (the reader never seeks back).
// Table at its offset: u32 flags, u32 record size, u32 deleted-marker bit, u32
// heap size, u16 capacity, u16 rows used, u16 deleted rows, u16 free-list head,
// u8 field count, u8 index count, 6 bytes not read, u32 CRC of those 32 bytes;
// then the body (table_image.h: descriptors, rows unless flags 0x08 and 0x10 are
// both set, the string heap padded to 8 bytes when flag 0x20 or 0x40 is set, the
// index definitions) and a u32 CRC of the body, padding counted as zero bytes.
// Every check is CRC-32/MPEG-2 from 0xFFFFFFFF; the check words are in no CRC.
#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "platform/runtime/byte_cursor.h"
#include "tdb/byte_sink.h"
#include "tdb/crc.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/image.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/row_change.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_image.h"

namespace {

// Directories beyond this many tables are refused before anything is allocated.
constexpr uint32_t MAX_TABLES = 4096;

// Gives one status for all refusals, so a table count or offset out of bounds looks the same to
// the caller as a failed CRC; only the printed reason tells them apart.
int refuse(const TdbImageReader& reader, const char* why) {
  PRINT_print(PRINT_GENERAL, "TDB_LoadImageFromStream - %s at offset %llu: %s\n", reader.name,
              static_cast<unsigned long long>(reader.position), why);
  return TDB_CHECK_MISMATCH;
}

// A read through the callback that no check counts (the check words themselves).
int readDirect(TdbImageReader* reader, void* destination, uint32_t count) {
  uint32_t got = 0;
  const int status = reader->ops->read(&reader->context, destination, count, &got);
  if (status != TDB_OK) return status;
  // A callback may deliver fewer bytes and still return TDB_OK, so the count decides. The position
  // moves only after a full read, which makes the printed offset the start of the failed one.
  if (got != count) {
    PRINT_print(PRINT_GENERAL, "TDB_ReadChecked - %s: %u of %u bytes at offset %llu\n", reader->name, got, count,
                static_cast<unsigned long long>(reader->position));
    return TDB_SHORT_READ;
  }
  reader->position += count;
  return TDB_OK;
}

// The expected value is passed as a copy and the word is read around the CRC registers; through
// TDB_ReadChecked it would alter the register it is compared with.
int readCheckWord(TdbImageReader* reader, uint32_t expected, const char* what) {
  uint8_t bytes[4];
  const int status = readDirect(reader, bytes, 4);
  if (status != TDB_OK) return status;
  return ByteCursor(bytes, 4).le32() == expected ? TDB_OK : refuse(*reader, what);
}

// The callback takes a 32-bit count, so long distances go in parts of at most 0x40000000:
// 0x90000000 becomes two full parts and one of 0x10000000. A distance of 0 makes no call.
int skipForward(TdbImageReader* reader, uint64_t count) {
  while (count) {
    const uint32_t part = uint32_t(std::min<uint64_t>(count, 0x40000000u));
    const int status = reader->ops->skip(&reader->context, part);
    if (status != TDB_OK) return status;
    reader->position += part;
    count -= part;
  }
  return TDB_OK;
}

// Lets TDB_LoadTable pull a table body from the stream. Its reads pass through TDB_ReadChecked, so
// the body's CRC builds up during loading and loadTable can compare it right afterwards. The
// reader is borrowed and must outlive the source.
class StreamSource : public TdbImageSource {
 public:
  explicit StreamSource(TdbImageReader* reader) : reader(reader) { name = reader->name; }
  int Read(void* destination, size_t count) override {
    // A count beyond 32 bits is refused rather than cut down; 0x100000004 would otherwise read
    // just 4 bytes.
    return count > 0xFFFFFFFFu ? int(TDB_SHORT_READ) : TDB_ReadChecked(reader, destination, uint32_t(count));
  }
  int SkipPadding(size_t count) override {
    const int status = skipForward(reader, count);
    static const uint8_t zeros[8] = {};
    // The padding is skipped unread, so its real bytes cannot affect the check: a skip of 3 feeds
    // three zero bytes. The array is enough because padding to a multiple of 8 takes at most 7.
    reader->tableCrc = TDB_Crc(reader->tableCrc, zeros, std::min<size_t>(count, sizeof zeros));
    return status;
  }
  size_t Position() const override { return size_t(reader->position); }

 private:
  TdbImageReader* reader;
};

// Looks at the whole list before anything is freed, so that one table in use keeps the entire slot
// intact.
bool dropsAll(const TdbSlot* slot) {
  for (const TdbTable* table = slot->firstTable; table; table = table->next)
    if (TDB_TableHasCursors(table)) return false;
  return true;
}

// Reads one table at the reader's position and puts it into the slot by mode.
int loadTable(TdbImageReader* reader, TdbSlot* slot, TdbCode code, int mode) {
  reader->tableCrc = TDB_CRC_START;
  uint8_t headerBytes[32];
  int status = readDirect(reader, headerBytes, sizeof headerBytes);
  if (status != TDB_OK) return status;
  reader->tableCrc = TDB_Crc(reader->tableCrc, headerBytes, sizeof headerBytes);
  if ((status = readCheckWord(reader, reader->tableCrc, "table header check")) != TDB_OK) return status;
  // The body has a check word of its own. Carrying the header's CRC into it would make that
  // comparison fail.
  reader->tableCrc = TDB_CRC_START;
  ByteCursor cursor(headerBytes, sizeof headerBytes);
  TdbTableHeader header{};
  TDB_DecodeTableHeader(cursor, true, &header);

  TdbTable* existing = TDB_FindTable(slot, code);
  if (existing && mode == TDB_LOAD_ADD) {
    PRINT_print(PRINT_GENERAL, "TDB_LoadImageFromStream - %s: table %s exists\n", reader->name, TDB_CodeText(code).text);
    return TDB_TABLE_EXISTS;
  }
  // Matters mainly for loads with a code list, because a full replace has already emptied the slot
  // before any table is read.
  if (existing && mode == TDB_LOAD_REPLACE && TDB_TableHasCursors(existing)) return TDB_TABLE_IN_USE;
  // False when the slot lacks the table, so both merge modes then add it as a new one.
  const bool merging = existing && (mode == TDB_LOAD_MERGE || mode == TDB_LOAD_EMPTY_AND_MERGE);
  StreamSource source(reader);
  TdbTable* table = nullptr;
  if ((status = TDB_LoadTable(source, slot, code, header, true, !merging, &table)) != TDB_OK) return status;
  // The table is kept only once its body check holds.
  if ((status = readCheckWord(reader, reader->tableCrc, "table body check")) != TDB_OK) {
    TDB_FreeTable(table);
    return status;
  }
  if (!merging) {
    // The old table is freed only now that its replacement has passed the body check, so a damaged
    // body leaves it in place.
    if (existing) TDB_FreeTable(existing);
    TDB_AppendTable(table);
    return TDB_OK;
  }
  // Existing rows are deleted only after the image table has been read and checked. The image
  // table is a temporary here and is freed whether or not the merge succeeds.
  if (mode == TDB_LOAD_EMPTY_AND_MERGE) status = TDB_DeleteEveryRow(existing);
  if (status == TDB_OK) status = TDB_MergeTable(existing, table);
  TDB_FreeTable(table);
  return status;
}

// Reads the header, the directory and the tables marked; the caller opens and closes.
int readImage(TdbImageReader* reader, TdbSlot* slot, const TdbCode* codes, int mode) {
  reader->headerCrc = reader->tableCrc = TDB_CRC_START;
  uint8_t header[16];
  int status = TDB_ReadChecked(reader, header, sizeof header);
  if (status != TDB_OK) return status;
  if (header[0] != 'D' || header[1] != 'B') return TDB_NOT_IMAGE;
  if (header[2] != 0 || header[3] != 8 || header[4] != 0) return TDB_BAD_VERSION;
  uint8_t countBytes[4];
  if ((status = TDB_ReadChecked(reader, countBytes, 4)) != TDB_OK) return status;
  const uint32_t count = ByteCursor(countBytes, 4).le32();
  // Covers the 20 bytes of the two reads above, both of which fed the header register. The count
  // is not used until this holds.
  if ((status = readCheckWord(reader, reader->headerCrc, "header check")) != TDB_OK) return status;
  // Also bounds the allocation below: 4096 entries of 8 bytes make 32768 bytes.
  if (count > MAX_TABLES) return refuse(*reader, "table count");
  reader->headerCrc = TDB_CRC_START;

  uint8_t* directory = nullptr;
  const size_t directoryBytes = size_t(count) * 8;
  if (count && (status = TDB_AllocateArray(TDB_Engine().context, directoryBytes, &directory, "TDB_LoadImageFromStream")) != TDB_OK)
    return status;
  if (count) status = TDB_ReadChecked(reader, directory, uint32_t(directoryBytes));
  if (status == TDB_OK) status = readCheckWord(reader, reader->headerCrc, "directory check");
  reader->headerCrc = TDB_CRC_START;
  // Has to follow the directory check, because from here on TDB_ReadChecked feeds the table
  // register instead.
  reader->inTables = true;
  // Table offsets count from here. With three tables the region starts at 28 + 24 = 52, so offset
  // 100 means byte 152 of the image.
  const uint64_t region = reader->position;
  ByteCursor entries(directory, directoryBytes);
  auto entryCode = [&](uint32_t i) {
    TdbCode code;
    std::memcpy(&code, directory + size_t(i) * 8, 4);
    return code;
  };
  // Looks up all listed codes before loading any table, so a missing one fails the call while the
  // slot's tables are still as they were.
  for (const TdbCode* listed = codes; status == TDB_OK && listed && *listed != TDB_NO_CODE; ++listed) {
    uint32_t i = 0;
    while (i < count && entryCode(i) != *listed) ++i;
    if (i == count) {
      PRINT_print(PRINT_GENERAL, "TDB_LoadImageFromStream - %s has no table %s\n", reader->name, TDB_CodeText(*listed).text);
      status = TDB_NO_TABLE;
    }
  }
  for (uint32_t i = 0; i < count && status == TDB_OK; ++i) {
    const TdbCode code = entries.le32();
    const uint32_t offset = entries.le32();
    // A null list marks every table, whereas a list that begins with TDB_NO_CODE marks none.
    bool marked = !codes;
    for (const TdbCode* listed = codes; listed && *listed != TDB_NO_CODE && !marked; ++listed) marked = *listed == code;
    if (!marked) continue;
    const uint64_t at = region + offset;
    // The stream only moves forward, and the unsigned subtraction below would wrap to a huge skip.
    // If one table ended at byte 400, the next one marked must start at 400 or later; tables not
    // marked are not tested.
    if (at < reader->position) {
      status = refuse(*reader, "table offsets out of order");
      break;
    }
    if ((status = skipForward(reader, at - reader->position)) == TDB_OK) status = loadTable(reader, slot, code, mode);
  }
  // Failures after the allocation set status instead of returning, so that they all pass through
  // this release.
  TDB_Release(TDB_Engine().context, directory, directoryBytes);
  return status;
}

// The callbacks over an image in memory: state[0] is the read position.
int memoryOpen(TdbFileContext* context, uint32_t, const char*, uint32_t) {
  context->state[0] = 0;
  return context->user ? TDB_OK : TDB_BAD_ARGUMENT;
}

int memoryClose(TdbFileContext*) { return TDB_OK; }

int memoryRead(TdbFileContext* context, void* destination, uint32_t count, uint32_t* bytesRead) {
  const auto* image = static_cast<const TdbMemoryImage*>(context->user);
  const uint64_t at = context->state[0];
  // Near the end fewer bytes arrive and the status is still TDB_OK: at position 90 of 100, a
  // request for 32 copies 10. Turning that into TDB_SHORT_READ is left to readDirect.
  const size_t left = at < image->size ? image->size - size_t(at) : 0;
  const size_t taken = std::min<size_t>(count, left);
  if (taken) std::memcpy(destination, static_cast<const uint8_t*>(image->data) + at, taken);
  context->state[0] += taken;
  *bytesRead = uint32_t(taken);
  return TDB_OK;
}

int memoryWrite(TdbFileContext*, const void*, uint32_t, uint32_t* bytesWritten) {
  *bytesWritten = 0;
  return TDB_BAD_ARGUMENT;
}

int memorySkip(TdbFileContext* context, uint32_t count) {
  const auto* image = static_cast<const TdbMemoryImage*>(context->user);
  // Skipping exactly to the end is allowed. Going past it is refused and leaves the position where
  // it was.
  if (context->state[0] + count > image->size) return TDB_SHORT_READ;
  context->state[0] += count;
  return TDB_OK;
}

int memorySpare(TdbFileContext*) { return TDB_OK; }

int indexRow(TdbTable* table, uint16_t row) {
  for (TdbIndex* index = table->firstIndex; index; index = index->next) {
    const int status = TDB_AddIndexEntry(index, row);
    if (status != TDB_OK) {
      // Takes the row back out of the indexes that had accepted it, stopping short of the one that
      // refused, so that the row is not left in only some of them.
      for (TdbIndex* added = table->firstIndex; added != index; added = added->next) TDB_RemoveRowEntry(added, row);
      return status;
    }
  }
  return TDB_OK;
}

// Adds the live rows from first on to every index.
int indexRowsFrom(TdbTable* table, uint16_t first) {
  for (uint32_t row = first; row < table->rowsUsed; ++row) {
    if (TDB_IsRowDeleted(table, uint16_t(row))) continue;
    const int status = indexRow(table, uint16_t(row));
    if (status != TDB_OK) return status;
  }
  return TDB_OK;
}

}  // namespace

int TDB_ReadChecked(TdbImageReader* reader, void* destination, uint32_t count) {
  const int status = readDirect(reader, destination, count);
  // A failed read leaves both registers unchanged.
  if (status != TDB_OK) return status;
  if (reader->inTables)
    reader->tableCrc = TDB_Crc(reader->tableCrc, destination, count);
  else
    reader->headerCrc = TDB_Crc(reader->headerCrc, destination, count);
  return TDB_OK;
}

// Checks room and layout, then copies in one of three ways. An empty table with enough capacity
// takes the image's rows as one block, free list included. An image with deleted rows, or one too
// long for the unused tail, goes in row by row. Otherwise the block is appended after the rows in
// use.
int TDB_MergeTable(TdbTable* existing, const TdbTable* image) {
  if (existing->IsReadOnly() || image->IsReadOnly()) return TDB_READ_ONLY;
  const uint32_t live = image->LiveRows();
  // An on-demand table may have no row space yet and would fail the room test below, so it first
  // grows to its initial capacity. An image without live rows does not trigger this.
  if (live && (existing->flags & TDB_FLAG_ON_DEMAND) && existing->capacity == 0 && existing->initialCapacity) {
    const uint16_t initial = existing->initialCapacity;
    const int status = TDB_GrowTable(existing, initial);
    if (status != TDB_OK) return status;
  }
  // Room is the deleted rows plus the unused tail: with capacity 100, 98 rows used and 3 deleted
  // there is space for 5, so an image with 6 live rows is refused.
  if (uint32_t(existing->deletedRows) + existing->capacity - existing->rowsUsed < live) return TDB_TABLE_FULL;
  // Records are copied as raw bytes, so both tables must agree on the place of each field and of
  // the deleted marker. Comparing the field counts first keeps the memcmp within both arrays.
  if (existing->fieldCount != image->fieldCount || existing->recordSize != image->recordSize ||
      existing->deletedBit != image->deletedBit ||
      std::memcmp(existing->fields, image->fields, sizeof(TdbField) * image->fieldCount) != 0) {
    PRINT_print(PRINT_GENERAL, "TDB_MergeTable - %s: the image's layout differs\n", TDB_CodeText(existing->code).text);
    return TDB_LAYOUT_DIFFERS;
  }
  if (image->rowsUsed == 0) return TDB_OK;
  existing->flags |= TDB_FLAG_CHANGED;
  const size_t recordSize = existing->recordSize;
  // The rows keep their numbers in this copy, so the image's free-list head and deleted count stay
  // valid as they are.
  if (existing->rowsUsed == 0 && existing->capacity >= image->rowsUsed) {
    std::memcpy(existing->rows, image->rows, recordSize * image->rowsUsed);
    existing->rowsUsed = image->rowsUsed;
    existing->deletedRows = image->deletedRows;
    existing->freeHead = image->freeHead;
    return indexRowsFrom(existing, 0);
  }
  if (image->deletedRows || existing->capacity - existing->rowsUsed < image->rowsUsed) {
    uint32_t taken = 0;
    // Ends once all live rows are in, so deleted records after the last live one are not visited.
    for (uint16_t from = 0; from < image->rowsUsed && taken < live; ++from) {
      uint16_t row = TDB_ROW_NONE;
      int status = TDB_TakeMergeRow(existing, &row);
      if (status != TDB_OK) return status;
      std::memcpy(existing->Record(row), image->Record(from), recordSize);
      // The deleted marker is part of the record and came over with the bytes, so it can be tested
      // on the copy. Such a row goes straight back to the free list and does not count as taken.
      if (TDB_IsRowDeleted(existing, row)) {
        TDB_PushFreeRow(existing, row);
        continue;
      }
      if ((status = indexRow(existing, row)) != TDB_OK) {
        // The indexes hold no entry for this row any more, as indexRow has undone its own, so the
        // row can be freed. Rows merged earlier stay.
        TDB_PushFreeRow(existing, row);
        return status;
      }
      ++taken;
    }
    return TDB_OK;
  }
  // The image has no deleted rows here, so the existing free list needs no change. Only the new
  // rows are indexed: 10 rows added to 40 are rows 40 to 49.
  const uint16_t first = existing->rowsUsed;
  std::memcpy(existing->Record(first), image->rows, recordSize * image->rowsUsed);
  existing->rowsUsed = uint16_t(first + image->rowsUsed);
  return indexRowsFrom(existing, first);
}

int TDB_LoadImageFromStream(int32_t slotId, const TdbCode* codes, const char* name, int mode, const TdbFileOps* ops) {
  TdbSlot* slot = TDB_FindSlot(slotId);
  if (!slot) return TDB_NO_SLOT;
  // The write and spare callbacks are not required, since loading does not call them.
  if (!ops || !ops->open || !ops->close || !ops->read || !ops->skip) return TDB_BAD_ARGUMENT;
  if (mode < TDB_LOAD_REPLACE || mode > TDB_LOAD_EMPTY_AND_MERGE) {
    PRINT_print(PRINT_GENERAL, "TDB_LoadImageFromStream - unknown mode %d\n", mode);
    return TDB_BAD_ARGUMENT;
  }
  TdbImageReader reader{};
  reader.ops = ops;
  reader.name = name ? name : "";
  reader.context.user = ops->user;
  int status = ops->open(&reader.context, 0, reader.name, 1);
  if (status != TDB_OK) return status;
  // Waits until the open has succeeded, so an image that cannot be opened costs the slot nothing.
  // From here on each way out must close the context.
  if (mode == TDB_LOAD_REPLACE && !codes) {
    if (!dropsAll(slot)) {
      ops->close(&reader.context);
      return TDB_TABLE_IN_USE;
    }
    while (slot->firstTable) TDB_FreeTable(slot->firstTable);
  }
  status = readImage(&reader, slot, codes, mode);
  // Closes after a failed load as well. The load's own error takes precedence, and a close error
  // is returned only when the load succeeded.
  const int closed = ops->close(&reader.context);
  return status != TDB_OK ? status : closed;
}

int TDB_LoadImage(int32_t slotId, const char* name, int mode, const TdbFileOps* ops) {
  const int status = TDB_LoadImageFromStream(slotId, nullptr, name, mode, ops);
  // The state is reset after a failed load too; an unknown id has no slot to reset.
  if (TdbSlot* slot = TDB_FindSlot(slotId)) slot->state = 0;
  return status;
}

TdbFileOps TDB_MemoryFileOps(const TdbMemoryImage* image) {
  // The const is dropped only to fit the void pointer, and the callbacks cast it back. Just the
  // pointer is stored, so the image record and its data must outlive the load.
  return TdbFileOps{memoryOpen, memoryClose, memoryRead, memoryWrite, memorySkip, memorySpare, const_cast<TdbMemoryImage*>(image)};
}
