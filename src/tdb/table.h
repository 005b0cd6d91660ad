#pragma once
// Tables: arrays of fixed-size, bit-packed records with typed fields, the rows
// taken and given back through a free list of deleted rows, and the string heap
// of packed (read-only) tables.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tdb/code.h"

struct TdbSlot;
struct TdbIndex;
struct TdbValue;

enum TdbFieldType : uint32_t {
  TDB_FIELD_TEXT = 0,
  TDB_FIELD_BINARY = 1,
  TDB_FIELD_SIGNED = 2,
  TDB_FIELD_UNSIGNED = 3,
  TDB_FIELD_FLOAT = 4,
  // Offsets into the string heap; the text's length stands in 1, 2 or 4 bytes.
  TDB_FIELD_HEAP_TEXT8 = 13,
  TDB_FIELD_HEAP_TEXT16 = 14,
  TDB_FIELD_HEAP_TEXT32 = 15,
};

enum TdbTableFlag : uint32_t {
  TDB_FLAG_BUSY = 0x01,        // a change is under way
  TDB_FLAG_CREATED = 0x02,     // created at run time
  TDB_FLAG_CHANGED = 0x04,     // a row was inserted or deleted
  TDB_FLAG_ON_DEMAND = 0x08,   // storage taken on the first insert, released with the last row
  TDB_FLAG_NO_DATA = 0x10,     // with 0x08: the image carries no rows
  TDB_FLAG_HEAP = 0x20,        // packed: string heap
  TDB_FLAG_COMPRESSED = 0x40,  // packed: string heap with compressed texts
};

// A field descriptor; the same four words specify a field for TDB_CreateTable
// (bit offset -1 there, assigned by the layout).
struct TdbField {
  uint32_t type;
  uint32_t bitOffset;
  TdbCode code;
  uint32_t width;
};
static_assert(sizeof(TdbField) == 16, "field descriptors are four 32-bit words");

constexpr bool TDB_IsNumberType(uint32_t type) { return type >= TDB_FIELD_SIGNED && type <= TDB_FIELD_FLOAT; }
constexpr bool TDB_IsHeapTextType(uint32_t type) {
  return type >= TDB_FIELD_HEAP_TEXT8 && type <= TDB_FIELD_HEAP_TEXT32;
}

// Called after a change with the slot id, table code, operation (0 insert,
// 1 delete, 2 update) and the old and new field values (null where none).
using TdbChangeCallback = void (*)(int32_t slotId, TdbCode table, int operation,
                                   const TdbValue* oldValues,
                                   const TdbValue* newValues);

constexpr uint16_t TDB_ROW_NONE = 0xFFFF;
constexpr uint8_t TDB_FIELD_NONE = 255;
constexpr uint8_t TDB_MAX_FIELDS = 127;
constexpr int TDB_CALLBACK_SLOTS = 3;

struct TdbTable {
  TdbSlot* slot;
  TdbTable* next;
  TdbIndex* firstIndex;
  // The old- and new-values lists of the change callbacks, one block.
  TdbValue* oldValues;
  TdbValue* newValues;
  size_t valueListsSize;
  uint8_t* rows;
  uint8_t* heap;
  TdbCode code;
  uint32_t recordSize;
  uint32_t deletedBit;
  uint32_t flags;
  uint32_t heapSize;
  TdbChangeCallback callbacks[TDB_CALLBACK_SLOTS];
  uint16_t initialCapacity;
  uint16_t capacity;
  uint16_t rowsUsed;
  uint16_t deletedRows;
  uint16_t freeHead;
  uint8_t fieldCount;
  TdbField* fields;  // sorted by ascending code, stored after the table in its block

  uint32_t LiveRows() const { return uint32_t(rowsUsed) - deletedRows; }
  uint8_t* Record(uint16_t row) const { return rows + size_t(row) * recordSize; }
  bool IsReadOnly() const { return flags & (TDB_FLAG_HEAP | TDB_FLAG_COMPRESSED); }
};

// How a row was taken, so that a failed insert can give it back exactly.
struct TdbRowTaking {
  uint16_t row;
  bool fromFreeList;
  bool storageTaken;  // an on-demand table got its storage for this row
};

TdbTable* TDB_FindTable(const TdbSlot* slot, TdbCode code);
// A zeroed table record of the slot with room for its descriptors, not yet in
// the slot's list (TDB_FreeTable gives it back).
int TDB_AllocateTable(TdbSlot* slot, uint8_t fieldCount, TdbTable** table, const char* caller);
// Appends the table at the end of its slot's list.
void TDB_AppendTable(TdbTable* table);
// A reference of 0 to 127 is a position; larger ones are codes. TDB_FIELD_NONE when absent.
uint8_t TDB_FindField(const TdbTable* table, uint32_t reference);
// The row's deleted-marker bit (bit n of a record is bit n mod 8 of byte n div 8).
inline bool TDB_IsRowDeleted(const TdbTable* table, uint16_t row) {
  return (table->Record(row)[table->deletedBit / 8] >> (table->deletedBit % 8)) & 1;
}
// Below the high-water mark and not deleted.
bool TDB_IsRowLive(const TdbTable* table, uint16_t row);

// Reads a field into target: numbers as one 32-bit word, text as width/8 bytes and
// a zero byte, binary as width/8 bytes, heap text as its characters and a zero.
// 3 when the target is too small or the heap text lies outside the heap.
int TDB_ReadField(const TdbTable* table, const TdbField& field, const uint8_t* record,
                  void* target, size_t targetSize);
// Reads a heap text (field types 13 to 15) at offset into target with its zero byte.
int TDB_ReadHeapText(const TdbTable* table, uint32_t type, uint32_t offset, char* target,
                     size_t targetSize);

// Creates a table at run time: fields laid out by width groups, flag 0x02, storage
// for capacity rows. specs end at their last element or at a code of -1.
int TDB_CreateTable(int32_t slotId, TdbCode code, std::span<const TdbField> specs,
                    uint16_t capacity);
int TDB_NewTable(TdbSlot* slot, TdbCode code, std::span<const TdbField> specs,
                 uint16_t capacity, TdbTable** created);

// Takes a row for an insert (the free list first, then the end) and zeroes it;
// 19 when the table is full.
int TDB_TakeRow(TdbTable* table, TdbRowTaking* taking);
// Gives back a row whose insert failed, leaving the table as before the take.
void TDB_GiveBackRow(TdbTable* table, const TdbRowTaking& taking);
// Takes a row for merging image rows: the end first, then the free list.
int TDB_TakeMergeRow(TdbTable* table, uint16_t* row);
// Marks a row deleted and pushes it on the free list, nothing more (merges give
// rows back so).
void TDB_PushFreeRow(TdbTable* table, uint16_t row);
// Marks a live row deleted and pushes it on the free list; an on-demand table
// whose last row goes is emptied.
void TDB_MarkRowDeleted(TdbTable* table, uint16_t row);

// A table left without live rows hands its rows out from the start again: rows
// used and deleted rows 0, no free list; the storage stays.
void TDB_RestartEmptyTable(TdbTable* table);

// Grows the capacity keeping the rows; 3 when not larger, 49 read-only, 2 no room.
int TDB_GrowTable(TdbTable* table, uint16_t rows);
// Drops every index entry and the row storage; capacity, rows used and deleted rows 0.
void TDB_EmptyTable(TdbTable* table);
// Drops the indexes, callback lists, rows and heap, unlinks the table and frees it.
void TDB_FreeTable(TdbTable* table);

int TDB_ReserveRows(int32_t slotId, TdbCode table, uint16_t rows);
int TDB_ClearTable(int32_t slotId, TdbCode table);
// 16 while an open cursor reads the table.
int TDB_DropTable(int32_t slotId, TdbCode table);
