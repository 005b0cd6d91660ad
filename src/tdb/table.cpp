/*
 * Creates, grows, empties and frees tables, hands out their rows and reads field values out of
 * packed records. A table is one block holding its header and its fields sorted by code, with a
 * separate block for the rows and, for packed images, a heap of texts. Rows are used in order up
 * to rowsUsed; a deleted row stays in place with its deletion bit set and its first 16 bits
 * linking to the next free row. New tables join their slot's list last, once nothing more can
 * fail. Releasing the rows goes through TDB_EmptyTable or TDB_FreeTable, which deal with the
 * indexes before the rows go.
 */
#include "tdb/table.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/change_callbacks.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/result_list.h"
#include "tdb/status.h"

namespace {

// Records beyond this size are refused: no table of the game comes near it, and it
// keeps every size computation far from overflow.
constexpr uint64_t MAX_RECORD_BITS = 8ull * 65536;

// Texts and binaries must be whole bytes, at most 65536 of them; integers stop at 32 bits because
// TDB_ReadField hands numbers out as four bytes. The field's code is checked by TDB_NewTable.
bool validFieldSpec(const TdbField& spec) {
  switch (spec.type) {
    case TDB_FIELD_TEXT:
    case TDB_FIELD_BINARY:
      return spec.width > 0 && spec.width % 8 == 0 && spec.width <= MAX_RECORD_BITS;
    case TDB_FIELD_SIGNED:
    case TDB_FIELD_UNSIGNED:
      return spec.width >= 1 && spec.width <= 32;
    case TDB_FIELD_FLOAT:
      return spec.width == 32;
    default:
      return false;  // heap texts need a string heap, which only packed images carry
  }
}

// Lays out the fields (sorted by code) in four groups, each in code order: width
// 32, width 16, other whole bytes, the rest. Returns the total bits.
uint64_t layOutFields(TdbField* fields, uint8_t count) {
  // Only the width picks the group, so a four-byte text sits among the 32-bit numbers. Placing
  // wide groups first aligns them without padding: widths 5, 8, 16 and 32 get offsets 56, 48, 32
  // and 0, for a total of 61 bits.
  auto groupOf = [](uint32_t width) { return width == 32 ? 0 : width == 16 ? 1 : width % 8 == 0 ? 2 : 3; };
  uint64_t offset = 0;
  for (int group = 0; group < 4; ++group)
    for (uint8_t i = 0; i < count; ++i)
      if (groupOf(fields[i].width) == group) {
        fields[i].bitOffset = uint32_t(offset);
        offset += fields[i].width;
      }
  return offset;
}

size_t tableBlockSize(uint8_t fieldCount) { return sizeof(TdbTable) + fieldCount * sizeof(TdbField); }

// Widened before multiplying: 65535 rows of the largest records come to about 4 GB, more than 32
// bits hold.
size_t rowBytes(const TdbTable* table, uint32_t rows) { return size_t(rows) * table->recordSize; }

uint32_t readBigEndian(const uint8_t* bytes, int count) {
  uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Decodes length characters with a code tree stored at the start of the heap, reading bits from
// the most significant down. Each tree entry is two bytes: the next node, then a character that is
// 0 while the walk must go on. From node 3 a 0 bit leads to entry 6, whose character is heap[13]
// and whose next node is heap[12]. The target must have room for length + 1 bytes.
int decodeCompressed(const TdbTable* table, uint32_t start, uint32_t length, char* target) {
  const uint8_t* heap = table->heap;
  uint64_t bit = uint64_t(start) * 8;
  const uint64_t endBit = uint64_t(table->heapSize) * 8;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t node = 0;
    for (;;) {
      // Every step uses up one bit, so this bound also ends a walk through a tree that loops back
      // on itself.
      if (bit >= endBit) return TDB_BAD_ARGUMENT;
      const uint32_t next = (heap[bit / 8] >> (7 - bit % 8)) & 1;
      ++bit;
      const uint32_t entry = 2 * node + next;
      if (2 * entry + 1 >= table->heapSize) return TDB_BAD_ARGUMENT;
      const uint8_t character = heap[2 * entry + 1];
      if (character) {
        target[i] = char(character);
        break;
      }
      node = heap[2 * entry];
    }
  }
  target[length] = 0;
  return TDB_OK;
}

}  // namespace

// A null slot gives null, as does a code that no table of the slot has.
TdbTable* TDB_FindTable(const TdbSlot* slot, TdbCode code) {
  for (TdbTable* table = slot ? slot->firstTable : nullptr; table; table = table->next)
    if (table->code == code) return table;
  return nullptr;
}

// The fields lie directly behind the header in the same block, so one release frees both. The
// table is not in the slot's list until TDB_AppendTable.
int TDB_AllocateTable(TdbSlot* slot, uint8_t fieldCount, TdbTable** table, const char* caller) {
  void* block = nullptr;
  const int status = TDB_Allocate(slot->context, tableBlockSize(fieldCount), &block, caller);
  *table = static_cast<TdbTable*>(block);
  if (status != TDB_OK) return status;
  (*table)->slot = slot;
  (*table)->fields = reinterpret_cast<TdbField*>(*table + 1);
  (*table)->fieldCount = fieldCount;
  (*table)->freeHead = TDB_ROW_NONE;
  return TDB_OK;
}

void TDB_AppendTable(TdbTable* table) {
  TdbTable** link = &table->slot->firstTable;
  while (*link) link = &(*link)->next;
  *link = table;
  table->next = nullptr;
}

// A reference up to TDB_MAX_FIELDS is a position, anything above it a field code, which is why
// TDB_NewTable refuses codes below 128. The binary search needs the fields in ascending code
// order.
uint8_t TDB_FindField(const TdbTable* table, uint32_t reference) {
  if (reference <= TDB_MAX_FIELDS) return reference < table->fieldCount ? uint8_t(reference) : TDB_FIELD_NONE;
  // A first field with code 0xFFFF stands outside the ascending order and would mislead the
  // search, so it is left out; it can still be reached by position 0.
  int low = (table->fieldCount > 0 && table->fields[0].code == 0xFFFF) ? 1 : 0;
  int high = int(table->fieldCount) - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const TdbCode code = table->fields[middle].code;
    if (code == reference) return uint8_t(middle);
    if (code < reference)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return TDB_FIELD_NONE;
}

// The range test comes first, so the deletion bit of a row beyond rowsUsed is not looked at.
bool TDB_IsRowLive(const TdbTable* table, uint16_t row) {
  return row < table->rowsUsed && !TDB_IsRowDeleted(table, row);
}

// Reads a text stored as a big-endian length of 1, 2 or 4 bytes followed by its characters. Once
// targetSize is not 0, the target holds a terminated string on every return, empty on failure.
int TDB_ReadHeapText(const TdbTable* table, uint32_t type, uint32_t offset, char* target,
                     size_t targetSize) {
  if (targetSize == 0) return TDB_BAD_ARGUMENT;
  target[0] = 0;
  // This offset stands for a field without a text, which reads as an empty string and is no
  // failure.
  if (offset == 0xFFFFFFFFu) return TDB_OK;
  const int lengthBytes = type == TDB_FIELD_HEAP_TEXT8 ? 1 : type == TDB_FIELD_HEAP_TEXT16 ? 2 : 4;
  // The offset is compared before the subtraction, which would otherwise wrap around for an offset
  // beyond the heap.
  if (!table->heap || offset >= table->heapSize || table->heapSize - offset < uint32_t(lengthBytes)) {
    PRINT_print(PRINT_GENERAL, "TDB_ReadHeapText - offset %u outside the heap of %s\n", offset,
                TDB_CodeText(table->code).text);
    return TDB_BAD_ARGUMENT;
  }
  uint32_t length = readBigEndian(table->heap + offset, lengthBytes);
  const uint32_t start = offset + uint32_t(lengthBytes);
  // For a compressed text the length counts decoded characters. Capping it before the size check
  // means a 256-byte target is enough for any of them.
  if (table->flags & TDB_FLAG_COMPRESSED) length = std::min<uint32_t>(length, 255);
  if (size_t(length) + 1 > targetSize) {
    PRINT_print(PRINT_GENERAL, "TDB_ReadHeapText - text of %u bytes for a target of %zu\n",
                length, targetSize);
    return TDB_BAD_ARGUMENT;
  }
  int status = TDB_OK;
  if (table->flags & TDB_FLAG_COMPRESSED) {
    status = decodeCompressed(table, start, length, target);
  } else if (length > table->heapSize - start) {
    status = TDB_BAD_ARGUMENT;
  } else {
    std::memcpy(target, table->heap + start, length);
    target[length] = 0;
  }
  if (status != TDB_OK) {
    // Decoding may have stopped halfway, so the partial text is dropped.
    target[0] = 0;
    PRINT_print(PRINT_GENERAL, "TDB_ReadHeapText - text at %u runs past the heap of %s\n", offset,
                TDB_CodeText(table->code).text);
  }
  return status;
}

int TDB_ReadField(const TdbTable* table, const TdbField& field, const uint8_t* record,
                  void* target, size_t targetSize) {
  switch (field.type) {
    case TDB_FIELD_HEAP_TEXT8:
    case TDB_FIELD_HEAP_TEXT16:
    case TDB_FIELD_HEAP_TEXT32:
      return TDB_ReadHeapText(table, field.type, TDB_ReadBits(record, field.bitOffset, 32, false),
                              static_cast<char*>(target), targetSize);
    case TDB_FIELD_TEXT:
      // A text needs one byte more than its field: 80 bits take a target of 11 bytes.
      if (targetSize < field.width / 8 + 1) return TDB_BAD_ARGUMENT;
      TDB_ReadBytes(record, field.bitOffset, field.width, target, field.width / 8 + 1);
      return TDB_OK;
    case TDB_FIELD_BINARY:
      if (targetSize < field.width / 8) return TDB_BAD_ARGUMENT;
      TDB_ReadBytes(record, field.bitOffset, field.width, target, field.width / 8);
      return TDB_OK;
    default: {
      // Numbers and floats fill four bytes whatever the field's width, so even a 3-bit field needs
      // a four-byte target.
      if (targetSize < 4) return TDB_BAD_ARGUMENT;
      const uint32_t value =
          TDB_ReadBits(record, field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED);
      std::memcpy(target, &value, 4);
      return TDB_OK;
    }
  }
}

// Checks the specs, lays out the record and links the new table into the slot. The specs end at
// the first TDB_NO_CODE or at the end of the span. On any failure created stays null and what was
// allocated is released.
int TDB_NewTable(TdbSlot* slot, TdbCode code, std::span<const TdbField> specs, uint16_t capacity,
                 TdbTable** created) {
  *created = nullptr;
  size_t count = 0;
  while (count < specs.size() && specs[count].code != TDB_NO_CODE) ++count;
  // Must come before the count is narrowed to uint8_t for the allocation.
  if (count > TDB_MAX_FIELDS) {
    PRINT_print(PRINT_GENERAL, "TDB_CreateTable - %zu fields, at most 127\n", count);
    return TDB_TOO_MANY_FIELDS;
  }
  for (size_t i = 0; i < count; ++i)
    if (specs[i].code < 128 || !validFieldSpec(specs[i])) {
      PRINT_print(PRINT_GENERAL, "TDB_CreateTable - field %zu: code %u, type %u, width %u refused\n",
                  i, specs[i].code, specs[i].type, specs[i].width);
      return TDB_BAD_ARGUMENT;
    }
  if (code == 0) return TDB_BAD_ARGUMENT;
  if (TDB_FindTable(slot, code)) return TDB_TABLE_EXISTS;

  TdbTable* table = nullptr;
  int status = TDB_AllocateTable(slot, uint8_t(count), &table, "TDB_CreateTable");
  if (status != TDB_OK) return status;
  std::copy(specs.begin(), specs.begin() + count, table->fields);
  // Both layOutFields and the search in TDB_FindField rely on this order.
  std::stable_sort(table->fields, table->fields + count,
                   [](const TdbField& a, const TdbField& b) { return a.code < b.code; });
  // At least 16 bits, because a deleted row keeps its free list link in the first 16 bits of the
  // record.
  uint64_t bits = std::max<uint64_t>(layOutFields(table->fields, table->fieldCount), 16);
  if (bits > MAX_RECORD_BITS) {
    TDB_Release(slot->context, table, tableBlockSize(table->fieldCount));
    return TDB_BAD_ARGUMENT;
  }
  table->code = code;
  // The record always has a bit to spare behind the fields, and its last bit marks deletion. 61
  // bits give 8 bytes and deleted bit 63; 64 bits fill two words exactly, so a third is added: 12
  // bytes and deleted bit 95.
  table->recordSize = uint32_t(4 * (bits / 32 + 1));
  table->deletedBit = uint32_t(bits | 31);
  table->flags = TDB_FLAG_CREATED;
  table->capacity = table->initialCapacity = capacity;
  table->freeHead = TDB_ROW_NONE;
  if (capacity) {
    void* block = nullptr;
    status = TDB_Allocate(slot->context, rowBytes(table, capacity), &block, "TDB_CreateTable");
    if (status != TDB_OK) {
      TDB_Release(slot->context, table, tableBlockSize(table->fieldCount));
      return status;
    }
    table->rows = static_cast<uint8_t*>(block);
  }
  TDB_AppendTable(table);
  *created = table;
  return TDB_OK;
}

int TDB_CreateTable(int32_t slotId, TdbCode code, std::span<const TdbField> specs,
                    uint16_t capacity) {
  TdbSlot* slot = TDB_RouteSlot(slotId, code);
  if (!slot) return TDB_NO_SLOT;
  TdbTable* created = nullptr;
  return TDB_NewTable(slot, code, specs, capacity, &created);
}

// Takes a zeroed row, from the free list first and then from the unused rows at the end. What was
// done is noted in taking, so that TDB_GiveBackRow can undo it.
int TDB_TakeRow(TdbTable* table, TdbRowTaking* taking) {
  *taking = TdbRowTaking{TDB_ROW_NONE, false, false};
  // TDB_EmptyTable leaves an on-demand table without rows but keeps initialCapacity, from which
  // the storage is taken again here.
  if ((table->flags & TDB_FLAG_ON_DEMAND) && table->capacity == 0 && table->initialCapacity) {
    void* block = nullptr;
    const int status = TDB_Allocate(table->slot->context, rowBytes(table, table->initialCapacity),
                                    &block, "TDB_TakeRow");
    if (status != TDB_OK) return status;
    table->rows = static_cast<uint8_t*>(block);
    table->capacity = table->initialCapacity;
    taking->storageTaken = true;
  }
  uint16_t row;
  if (table->deletedRows) {
    row = table->freeHead;
    // The head is checked before its link is followed: a row that is not deleted holds field
    // values there, not a link.
    if (row >= table->rowsUsed || !TDB_IsRowDeleted(table, row)) {
      PRINT_print(PRINT_GENERAL, "TDB_TakeRow - free list of %s is broken at row %u\n",
                  TDB_CodeText(table->code).text, row);
      return TDB_BAD_ARGUMENT;
    }
    // The link has to be read before the record is cleared below. With freeHead 2 and row 2
    // linking to 4, row 2 is taken and 4 becomes the head.
    table->freeHead = uint16_t(TDB_ReadBits(table->Record(row), 0, 16, false));
    --table->deletedRows;
    taking->fromFreeList = true;
  } else if (table->rowsUsed < table->capacity) {
    row = table->rowsUsed++;
  } else {
    return TDB_TABLE_FULL;
  }
  std::memset(table->Record(row), 0, table->recordSize);
  taking->row = row;
  return TDB_OK;
}

// Undoes one TDB_TakeRow. A row that came from the end is given back by lowering rowsUsed, so it
// must still be the last used row: undo before another row is taken.
void TDB_GiveBackRow(TdbTable* table, const TdbRowTaking& taking) {
  if (taking.fromFreeList) {
    TDB_PushFreeRow(table, taking.row);
  } else {
    std::memset(table->Record(taking.row), 0, table->recordSize);
    --table->rowsUsed;
  }
  if (taking.storageTaken && table->LiveRows() == 0) TDB_EmptyTable(table);
}

// Prefers unused rows at the end to the free list, the reverse of TDB_TakeRow. It takes no
// on-demand storage, so a table with capacity 0 reports TDB_TABLE_FULL.
int TDB_TakeMergeRow(TdbTable* table, uint16_t* row) {
  if (table->rowsUsed < table->capacity) {
    *row = table->rowsUsed++;
  } else if (table->deletedRows && table->freeHead < table->rowsUsed) {
    *row = table->freeHead;
    table->freeHead = uint16_t(TDB_ReadBits(table->Record(*row), 0, 16, false));
    --table->deletedRows;
  } else {
    return TDB_TABLE_FULL;
  }
  std::memset(table->Record(*row), 0, table->recordSize);
  return TDB_OK;
}

// The row becomes the new head, so the row deleted last is reused first. The link overwrites the
// first 16 bits of field data; anything still needed from there must be read beforehand.
void TDB_PushFreeRow(TdbTable* table, uint16_t row) {
  uint8_t* record = table->Record(row);
  TDB_WriteBits(record, table->deletedBit, 1, 1);
  TDB_WriteBits(record, 0, 16, table->freeHead);
  table->freeHead = row;
  ++table->deletedRows;
}

void TDB_MarkRowDeleted(TdbTable* table, uint16_t row) {
  TDB_PushFreeRow(table, row);
  table->flags |= TDB_FLAG_CHANGED;
  // Once its last live row is gone, an on-demand table gives up its storage. Record pointers into
  // the table are invalid after such a call.
  if ((table->flags & TDB_FLAG_ON_DEMAND) && table->deletedRows == table->rowsUsed)
    TDB_EmptyTable(table);
}

// Drops the free list so that rows are handed out from 0 again, keeping storage and capacity. Old
// record contents may stay, since taking a row clears it.
void TDB_RestartEmptyTable(TdbTable* table) {
  if (table->LiveRows() != 0) return;
  table->rowsUsed = table->deletedRows = 0;
  table->freeHead = TDB_ROW_NONE;
}

// Only ever enlarges; an equal or smaller count is refused. The rows may move, so record pointers
// must be fetched again. Raising initialCapacity too lets an on-demand table come back at the new
// size after it was emptied.
int TDB_GrowTable(TdbTable* table, uint16_t rows) {
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  if (rows <= table->capacity) return TDB_BAD_ARGUMENT;
  void* grown = nullptr;
  const int status = TDB_Resize(table->slot->context, table->rows, rowBytes(table, table->capacity),
                                rowBytes(table, rows), &grown, "TDB_ReserveRows");
  if (status != TDB_OK) return status;
  table->rows = static_cast<uint8_t*>(grown);
  table->capacity = table->initialCapacity = rows;
  return TDB_OK;
}

// Indexes and result lists are dealt with before the rows they refer to are released. Capacity
// falls to 0 while initialCapacity stays: an on-demand table takes storage again with its next
// row, any other table reports TDB_TABLE_FULL until TDB_GrowTable gives it rows.
void TDB_EmptyTable(TdbTable* table) {
  for (TdbIndex* index = table->firstIndex; index; index = index->next) TDB_EmptyIndex(index);
  TDB_ForgetTableInResultLists(table);
  // The release needs the size of the block, so capacity may be reset only afterwards.
  TDB_Release(table->slot->context, table->rows, rowBytes(table, table->capacity));
  table->rows = nullptr;
  table->capacity = table->rowsUsed = table->deletedRows = 0;
  table->freeHead = TDB_ROW_NONE;
}

// Does not ask about open cursors; TDB_DropTable does that before calling it.
void TDB_FreeTable(TdbTable* table) {
  TdbSlot* slot = table->slot;
  while (table->firstIndex) TDB_DestroyIndex(table->firstIndex);
  TDB_FreeValueLists(table);
  TDB_Release(slot->context, table->rows, rowBytes(table, table->capacity));
  TDB_Release(slot->context, table->heap, table->heapSize);
  for (TdbTable** link = &slot->firstTable; *link; link = &(*link)->next)
    if (*link == table) {
      *link = table->next;
      break;
    }
  // The header goes last because the steps above read its pointers and sizes; the fields go with
  // it.
  TDB_Release(slot->context, table, tableBlockSize(table->fieldCount));
}

int TDB_ReserveRows(int32_t slotId, TdbCode code, uint16_t rows) {
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  return status != TDB_OK ? status : TDB_GrowTable(table, rows);
}

int TDB_ClearTable(int32_t slotId, TdbCode code) {
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  // With capacity 0 there is no row storage to give back.
  if (table->capacity) TDB_EmptyTable(table);
  return TDB_OK;
}

int TDB_DropTable(int32_t slotId, TdbCode code) {
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  // An open cursor still refers to the table, so the drop is refused until it is closed.
  if (TDB_TableHasCursors(table)) return TDB_TABLE_IN_USE;
  TDB_FreeTable(table);
  return TDB_OK;
}
