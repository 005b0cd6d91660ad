#pragma once
// Tables as images: the body that database images and table images share
// (field descriptors, row data, the string heap of image files, index
// definitions), read from outside bytes with every field checked before it is
// used, and the table image that copies one table out of the engine and back in.
//
// Table image (TDB_CopyTableImage, TDB_PutTableImage), little-endian:
//   0  u32 0, u32 0, u32 flags without 0x10, u32 record size, u32 deleted bit
//   20 u16 capacity, u16 rows used, u16 deleted rows, u16 free-list head
//   28 u8 field count f, u8 index count x, u16 0
//   32 f × 16-byte field descriptors {type, bit offset, code, width}
//   .. capacity × record size bytes of rows
//   .. x index definitions
// Index definition: u32 code, u8 key count k, u8 duplicates allowed, u8 1 when
// a condition follows, u8 0, k keys {u32 field position (127 the row number),
// u32 ascending}, then a condition node of ten u32 words {left kind, length,
// value, table; right kind, length, value, table; operator; spare} and the
// bytes of a text or binary left operand, then of the right one.

#include <cstddef>
#include <cstdint>

#include "tdb/code.h"

struct TdbSlot;
struct TdbTable;
class TdbByteSink;
class ByteCursor;

// The fields of a table's header as an image holds them.
struct TdbTableHeader {
  uint32_t flags;
  uint32_t recordSize;
  uint32_t deletedBit;
  uint32_t heapSize;
  uint16_t capacity;
  uint16_t rowsUsed;
  uint16_t deletedRows;
  uint16_t freeHead;
  uint8_t fieldCount;
  uint8_t indexCount;
};

constexpr size_t TDB_TABLE_IMAGE_HEADER = 32;
constexpr size_t TDB_INDEX_NODE_BYTES = 40;
// Blocks an image may ask for: rows and heap of one table.
constexpr size_t TDB_MAX_IMAGE_BLOCK = 32u << 20;

// Reads the header words from flags to the index count; the heap size stands
// after the deleted-marker bit in image files only.
void TDB_DecodeTableHeader(ByteCursor& cursor, bool withHeapSize, TdbTableHeader* header);

// Where the body of an image table comes from: the stream of an image file
// (whose reads feed the checks) or a table image in memory.
class TdbImageSource {
 public:
  virtual ~TdbImageSource() = default;
  // Exactly count bytes; 36 when fewer are left.
  virtual int Read(void* destination, size_t count) = 0;
  // Passes over padding that the checks count as zero bytes.
  virtual int SkipPadding(size_t count) = 0;
  // The position for error messages.
  virtual size_t Position() const = 0;
  const char* name = "";
};

// Builds a table of the slot from a header and the body that follows it in the
// source, not yet in the slot's list; with buildIndexes clear the index
// definitions are checked and passed over. Every count, offset, width, deleted
// bit and free-list link is checked against the record size and the rows before
// any row is read through it: 43 for what does not fit, 36 for a short source,
// 2 without memory, an index build's status. On failure nothing stays allocated.
int TDB_LoadTable(TdbImageSource& source, TdbSlot* slot, TdbCode code, const TdbTableHeader& header,
                       bool withHeap, bool buildIndexes, TdbTable** table);

// Writes the definitions of the table's indexes that are not temporary.
void TDB_WriteIndexDefinitions(const TdbTable* table, TdbByteSink& sink);
uint8_t TDB_ImageIndexCount(const TdbTable* table);

// Writes the table image into the buffer when one is given and always stores its
// size; 3 when the buffer is smaller than the image.
int TDB_CopyTableImage(int32_t slotId, TdbCode table, void* buffer, size_t bufferSize, uint32_t* size);
// Builds the table of that code from an image of size bytes. With replace a
// table of that code is dropped (16 while a cursor reads it) once the new one is
// built, and its change callbacks go over to the new one; without replace an
// existing table is left as it is (status 0).
int TDB_PutTableImage(int32_t slotId, TdbCode table, const void* image, size_t size, bool replace);
