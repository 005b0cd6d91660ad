/*
 * Rebuilds a table from its stored byte form and writes a live table back out in a matching form.
 * TDB_LoadTable takes a decoded header and pulls the rest from a TdbImageSource in one pass: field
 * descriptors, rows, heap, then index definitions. Each part is checked against the ones before
 * it, and a failure frees the half-built table. TDB_CopyTableImage and TDB_PutTableImage are the
 * in-memory pair, so a change to the order or width of a written item needs the same change in the
 * reader. A loaded table joins its slot's list only when the caller appends it.
 */
#include "tdb/table_image.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "platform/runtime/byte_cursor.h"
#include "tdb/byte_sink.h"
#include "tdb/change_callbacks.h"
#include "tdb/condition.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

constexpr uint32_t MAX_RECORD_SIZE = 65536;
// Text and binary operands of an index condition.
constexpr uint32_t MAX_OPERAND_BYTES = 4096;

// Logs the reason and gives back the one status for malformed images, so a check can refuse in a
// single return. The offset is where the source stands now, usually just past the item refused.
int refuse(const TdbImageSource& source, TdbCode code, const char* why) {
  PRINT_print(PRINT_GENERAL, "TDB_LoadTable - %s, table %s at offset %zu: %s\n", source.name, TDB_CodeText(code).text,
              source.Position(), why);
  return TDB_CHECK_MISMATCH;
}

// Bounds a descriptor by the record so that later field reads stay inside it. The sum is taken in
// 64 bits because an offset near the 32-bit limit would wrap. In an 8-byte record, offset 40 with
// width 24 ends at bit 64 and fits, while width 32 ends at 72 and is refused.
bool fieldFits(const TdbField& field, const TdbTableHeader& header) {
  const uint64_t recordBits = uint64_t(header.recordSize) * 8;
  switch (field.type) {
    case TDB_FIELD_TEXT:
    case TDB_FIELD_BINARY:
      // Text and binary fields must start and end on whole bytes; number fields may start at any
      // bit.
      if (field.width == 0 || field.width % 8 || field.bitOffset % 8) return false;
      break;
    case TDB_FIELD_SIGNED:
    case TDB_FIELD_UNSIGNED:
      if (field.width < 1 || field.width > 32) return false;
      break;
    case TDB_FIELD_FLOAT:
      if (field.width != 32) return false;
      break;
    case TDB_FIELD_HEAP_TEXT8:
    case TDB_FIELD_HEAP_TEXT16:
    case TDB_FIELD_HEAP_TEXT32:
      // The record holds only a 32-bit heap offset for these types, so they make sense only in a
      // table flagged as having a heap.
      if (field.width != 32 || !(header.flags & (TDB_FLAG_HEAP | TDB_FLAG_COMPRESSED))) return false;
      break;
    default:
      return false;
  }
  return uint64_t(field.bitOffset) + field.width <= recordBits;
}

// Runs before anything is allocated, so the sizes and counts used later for allocations and row
// addresses are already bounded.
int checkHeader(const TdbImageSource& source, TdbCode code, const TdbTableHeader& header) {
  if (header.recordSize < 4 || header.recordSize > MAX_RECORD_SIZE || header.recordSize % 4)
    return refuse(source, code, "record size");
  // The first 16 bits of a deleted row hold the link to the next free row, so the marker bit has
  // to lie beyond them.
  if (header.deletedBit < 16 || header.deletedBit >= header.recordSize * 8) return refuse(source, code, "deleted-marker bit");
  if (header.fieldCount > TDB_MAX_FIELDS) return refuse(source, code, "field count");
  // Deleted rows may not exceed used rows, or LiveRows would wrap below zero.
  if (header.rowsUsed > header.capacity || header.deletedRows > header.rowsUsed)
    return refuse(source, code, "row counts beyond the capacity");
  if (header.freeHead != TDB_ROW_NONE && header.freeHead >= header.rowsUsed) return refuse(source, code, "free-list head");
  if (uint64_t(header.capacity) * header.recordSize > TDB_MAX_IMAGE_BLOCK || header.heapSize > TDB_MAX_IMAGE_BLOCK)
    return refuse(source, code, "rows or heap too large");
  return TDB_OK;
}

// Each link of the free list names a deleted row below the high-water mark, and
// no row twice, so rows taken from it are never live already.
bool freeListSound(const TdbTable* table) {
  // One bit for each possible 16-bit row number, 8192 bytes on the stack.
  uint8_t seen[65536 / 8] = {};
  uint16_t row = table->freeHead;
  // Walks exactly deletedRows links, so a circular list cannot loop forever. With head 5, two
  // deleted rows and row 5 linking to 2, it visits 5 and then 2. A table without storage has no
  // deleted rows here, so its null row pointer is never read.
  for (uint32_t i = 0; i < table->deletedRows; ++i) {
    if (row >= table->rowsUsed || !TDB_IsRowDeleted(table, row) || (seen[row / 8] >> (row % 8) & 1)) return false;
    seen[row / 8] |= uint8_t(1 << (row % 8));
    row = uint16_t(TDB_ReadBits(table->Record(row), 0, 16, false));
  }
  return true;
}

// Once status holds a failure, further calls read nothing and return 0. Callers can therefore
// chain several reads and test status once before using the values.
uint32_t readWord(TdbImageSource& source, int* status) {
  uint8_t b[4] = {};
  if (*status == TDB_OK) *status = source.Read(b, 4);
  return ByteCursor(b, 4).le32();
}

// One operand of a stored index condition as the parser would give it; a text or
// binary operand's bytes follow the node and land in space.
int readOperand(TdbImageSource& source, TdbTable* table, const uint32_t* words, bool isRight, char* space,
                TdbOperand* operand) {
  const uint32_t kind = words[0], length = words[1], value = words[2];
  switch (kind) {
    case TDB_OPERAND_TEXT:
    case TDB_OPERAND_BINARY: {
      // Checked before the read because space holds MAX_OPERAND_BYTES plus one byte; a text of
      // 4096 bytes still leaves room for the closing zero.
      if (length > MAX_OPERAND_BYTES) return refuse(source, table->code, "index condition operand too long");
      const int status = source.Read(space, length);
      if (status != TDB_OK) return status;
      space[length] = 0;
      *operand = TDB_BinaryOperand(space, length);
      // Text and binary share one constructor, so the stored kind is put back afterwards.
      operand->kind = kind;
      return TDB_OK;
    }
    case TDB_OPERAND_SIGNED:
    case TDB_OPERAND_UNSIGNED:
    case TDB_OPERAND_FLOAT:
      *operand = TDB_NumberOperand(kind, value);
      return TDB_OK;
    case TDB_OPERAND_FIELD:
      *operand = TDB_FieldOperand(table->code, value);
      return TDB_OK;
    case TDB_OPERAND_RANGE:
    case TDB_OPERAND_RANGE + 1:
    case TDB_OPERAND_RANGE_LAST:
      // The two value words: the upper bound, then the lower bound.
      operand->kind = kind;
      operand->range = TdbRange{value, words[3]};
      return TDB_OK;
    case TDB_OPERAND_NONE:
      // Only the right side may be absent; a missing left operand falls through to the refusal.
      if (!isRight) break;
      *operand = TdbOperand{};
      return TDB_OK;
    default:
      break;
  }
  return refuse(source, table->code, "index condition operand of an unknown kind");
}

// Reads one index definition; builds the index when asked.
int readIndex(TdbImageSource& source, TdbTable* table, bool build) {
  // Four bytes of index code, then key count, duplicates flag, condition flag and a byte that is
  // not used.
  uint8_t head[8];
  int status = source.Read(head, sizeof head);
  if (status != TDB_OK) return status;
  TdbCode code;
  std::memcpy(&code, head, 4);
  const uint8_t keyCount = head[4], duplicates = head[5], hasCondition = head[6];
  if (code == 0 || keyCount == 0 || duplicates > 1 || hasCondition > 1)
    return refuse(source, table->code, "index definition");
  TdbKeySpec keys[255];
  for (uint8_t k = 0; k < keyCount && status == TDB_OK; ++k) {
    const uint32_t position = readWord(source, &status);
    const uint32_t ascending = readWord(source, &status);
    if (status != TDB_OK) break;
    // Compared as full words before narrowing to 8 bits; otherwise position 256 would turn into 0
    // and pass as the first field.
    if ((position >= table->fieldCount && position != TDB_KEY_ROW_NUMBER) || ascending > 1)
      return refuse(source, table->code, "index key out of range");
    keys[k] = TdbKeySpec{uint8_t(position), uint8_t(ascending)};
  }
  if (status != TDB_OK) return status;
  TdbExprNode parsed{};
  // Declared outside the condition block so that the operand bytes still exist when the condition
  // is compiled below.
  char leftBytes[MAX_OPERAND_BYTES + 1], rightBytes[MAX_OPERAND_BYTES + 1];
  if (hasCondition) {
    // Four words for the left operand, four for the right, then the operator and its extra word.
    // The bytes of text or binary operands come after all ten, left before right.
    uint32_t words[10];
    for (uint32_t& word : words) word = readWord(source, &status);
    if (status != TDB_OK) return status;
    // Any operator of the operator table; its group bits are kept as they are.
    if (TDB_OperatorRow(words[8]) >= TDB_OPERATOR_ROWS) return refuse(source, table->code, "index condition operator");
    if ((status = readOperand(source, table, words, false, leftBytes, &parsed.left)) != TDB_OK ||
        (status = readOperand(source, table, words + 4, true, rightBytes, &parsed.right)) != TDB_OK)
      return status;
    parsed.op = words[8];
    parsed.extra = words[9];
  }
  // By now the whole definition has been read and checked, so even without building, the source
  // stands at the next one.
  if (!build) return TDB_OK;
  for (const TdbIndex* other = table->firstIndex; other; other = other->next)
    if (other->code == code) return TDB_INDEX_EXISTS;
  TdbExprNode* condition = nullptr;
  TdbTable* const tables[1] = {table};
  if (hasCondition && (status = TDB_CompileCondition(&parsed, &condition, tables, true)) != TDB_OK) return status;
  TdbIndex* index = nullptr;
  if ((status = TDB_NewIndex(table, code, std::span(keys, keyCount), condition, !duplicates, &index)) != TDB_OK)
    return status;
  // The index is filled before it is linked, so a failure can destroy it without the table ever
  // listing a partly filled index.
  if ((status = TDB_IndexAllRows(index)) != TDB_OK) {
    TDB_DestroyIndex(index);
    return status;
  }
  TDB_LinkIndex(index);
  return TDB_OK;
}

// Writes the four words that readOperand expects: kind, length, value and a second value.
void writeOperand(const TdbTable* table, const TdbOperand& operand, TdbByteSink& sink) {
  const bool bytes = operand.kind == TDB_OPERAND_TEXT || operand.kind == TDB_OPERAND_BINARY;
  sink.le32(operand.kind);
  sink.le32(bytes ? operand.length : 0);
  if (operand.kind == TDB_OPERAND_FIELD) {
    // The condition in memory refers to a field by position; the image stores the field's code
    // instead.
    sink.le32(table->fields[operand.field.field].code);
    sink.le32(table->code);
  } else if (operand.kind >= TDB_OPERAND_RANGE && operand.kind <= TDB_OPERAND_RANGE_LAST) {
    sink.le32(operand.range.upper);
    sink.le32(operand.range.lower);
  } else {
    // For text and binary the value word is 0, since the memory address would mean nothing in an
    // image; writeOperandBytes adds the content later.
    sink.le32(bytes ? 0 : operand.word);
    sink.le32(0);
  }
}

// Writes no closing zero; readOperand adds it after reading.
void writeOperandBytes(const TdbOperand& operand, TdbByteSink& sink) {
  if (operand.kind == TDB_OPERAND_TEXT || operand.kind == TDB_OPERAND_BINARY) sink.write(operand.address, operand.length);
}

// A source over a table image in memory.
class SpanSource : public TdbImageSource {
 public:
  // Keeps a reference to the caller's cursor, so reading continues where the header ended, and the
  // cursor must outlive the source.
  explicit SpanSource(ByteCursor& cursor) : cursor(cursor) { name = "table image"; }
  int Read(void* destination, size_t count) override { return cursor.read(destination, count) ? TDB_OK : TDB_SHORT_READ; }
  int SkipPadding(size_t count) override { return cursor.skip(count) ? TDB_OK : TDB_SHORT_READ; }
  size_t Position() const override { return cursor.position(); }

 private:
  ByteCursor& cursor;
};

}  // namespace

// The source must already stand just behind the header. On success the caller owns a table that is
// not yet in the slot's list; on failure built stays null.
int TDB_LoadTable(TdbImageSource& source, TdbSlot* slot, TdbCode code, const TdbTableHeader& header,
                       bool withHeap, bool buildIndexes, TdbTable** built) {
  *built = nullptr;
  int status = checkHeader(source, code, header);
  if (status != TDB_OK) return status;
  const bool noData = (header.flags & TDB_FLAG_ON_DEMAND) && (header.flags & TDB_FLAG_NO_DATA);
  if (noData && header.rowsUsed) return refuse(source, code, "rows used without row data");
  TdbTable* table = nullptr;
  if ((status = TDB_AllocateTable(slot, header.fieldCount, &table, "TDB_LoadTable")) != TDB_OK) return status;
  table->code = code;
  table->recordSize = header.recordSize;
  table->deletedBit = header.deletedBit;
  // The busy flag describes a change under way when the image was made, not this new table.
  table->flags = header.flags & ~uint32_t(TDB_FLAG_BUSY);
  table->initialCapacity = header.capacity;
  // An on-demand table without data starts with no storage; initialCapacity keeps the size from
  // the header.
  table->capacity = noData ? 0 : header.capacity;
  table->rowsUsed = header.rowsUsed;
  table->deletedRows = header.deletedRows;
  table->freeHead = header.freeHead;
  // From here on, every early return goes through this so the table is freed. Row and heap blocks
  // are attached to the table before they are read into, so a short read releases them too.
  auto fail = [&](int failure) {
    TDB_FreeTable(table);
    return failure;
  };
  for (uint8_t i = 0; i < header.fieldCount; ++i) {
    uint8_t bytes[16];
    if ((status = source.Read(bytes, sizeof bytes)) != TDB_OK) return fail(status);
    TdbField& field = table->fields[i];
    std::memcpy(&field, bytes, sizeof bytes);
    if (!fieldFits(field, header)) return fail(refuse(source, code, "field descriptor outside the record"));
    // Keeps the ascending order of codes that TdbTable promises for its fields.
    if (i > 0 && field.code < table->fields[i - 1].code) return fail(refuse(source, code, "field codes out of order"));
  }
  if (table->capacity) {
    void* rows = nullptr;
    // Read over whole; a short read frees the table.
    if ((status = TDB_AllocateUncleared(slot->context, size_t(table->capacity) * table->recordSize, &rows,
                                        "TDB_LoadTable")) != TDB_OK)
      return fail(status);
    table->rows = static_cast<uint8_t*>(rows);
    if ((status = source.Read(table->rows, size_t(table->capacity) * table->recordSize)) != TDB_OK) return fail(status);
  }
  // Has to wait until the rows are loaded, because the links are stored inside the deleted rows.
  if (!freeListSound(table)) return fail(refuse(source, code, "free list"));
  if (withHeap && (header.flags & (TDB_FLAG_HEAP | TDB_FLAG_COMPRESSED)) && header.heapSize) {
    void* heap = nullptr;
    if ((status = TDB_AllocateUncleared(slot->context, header.heapSize, &heap, "TDB_LoadTable")) != TDB_OK)
      return fail(status);
    table->heap = static_cast<uint8_t*>(heap);
    table->heapSize = header.heapSize;
    if ((status = source.Read(table->heap, header.heapSize)) != TDB_OK) return fail(status);
    // The heap is padded to a multiple of 8 bytes: a heap of 13 bytes is followed by 3 to skip.
    if (header.heapSize % 8 && (status = source.SkipPadding(8 - header.heapSize % 8)) != TDB_OK) return fail(status);
  }
  // Indexes come last because building one goes over the loaded rows.
  for (uint8_t i = 0; i < header.indexCount; ++i)
    if ((status = readIndex(source, table, buildIndexes)) != TDB_OK) return fail(status);
  *built = table;
  return TDB_OK;
}

// Consumes 22 bytes, or 26 with the heap size. It does not report a short input; the caller has to
// test the cursor afterwards.
void TDB_DecodeTableHeader(ByteCursor& cursor, bool withHeapSize, TdbTableHeader* header) {
  header->flags = cursor.le32();
  header->recordSize = cursor.le32();
  header->deletedBit = cursor.le32();
  header->heapSize = withHeapSize ? cursor.le32() : 0;
  header->capacity = cursor.le16();
  header->rowsUsed = cursor.le16();
  header->deletedRows = cursor.le16();
  header->freeHead = cursor.le16();
  header->fieldCount = cursor.u8();
  header->indexCount = cursor.u8();
}

// Must leave out the same indexes as TDB_WriteIndexDefinitions, since the reader relies on this
// count to know how many definitions follow.
uint8_t TDB_ImageIndexCount(const TdbTable* table) {
  uint8_t count = 0;
  for (const TdbIndex* index = table->firstIndex; index; index = index->next)
    if (!index->temporary) ++count;
  return count;
}

void TDB_WriteIndexDefinitions(const TdbTable* table, TdbByteSink& sink) {
  for (const TdbIndex* index = table->firstIndex; index; index = index->next) {
    if (index->temporary) continue;
    sink.le32(index->code);
    sink.u8(index->keyCount);
    sink.u8(index->duplicates ? 1 : 0);
    sink.u8(index->condition ? 1 : 0);
    sink.u8(0);
    for (uint8_t k = 0; k < index->keyCount; ++k) {
      sink.le32(index->keys[k].position);
      sink.le32(index->keys[k].ascending);
    }
    if (const TdbExprNode* node = index->condition) {
      writeOperand(table, node->left, sink);
      writeOperand(table, node->right, sink);
      sink.le32(node->op);
      sink.le32(node->extra);
      // Operand bytes follow the complete node, because the reader takes all ten words before any
      // text.
      writeOperandBytes(node->left, sink);
      writeOperandBytes(node->right, sink);
    }
  }
}

// A null buffer only measures: size is set and the call succeeds. The size is also set when the
// buffer is too small, so the caller can retry. Two fields, 10 rows of 16 bytes and no index need
// 32 + 32 + 160 = 224 bytes.
int TDB_CopyTableImage(int32_t slotId, TdbCode code, void* buffer, size_t bufferSize, uint32_t* size) {
  if (!size) return TDB_BAD_ARGUMENT;
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  TdbByteSink sink(buffer, bufferSize);
  sink.le32(0);
  sink.le32(0);
  // The rows are written below, so the flag for an image without rows must not be set.
  sink.le32(table->flags & ~uint32_t(TDB_FLAG_NO_DATA));
  sink.le32(table->recordSize);
  sink.le32(table->deletedBit);
  sink.le16(table->capacity);
  sink.le16(table->rowsUsed);
  sink.le16(table->deletedRows);
  sink.le16(table->freeHead);
  sink.u8(table->fieldCount);
  sink.u8(TDB_ImageIndexCount(table));
  sink.le16(0);
  sink.write(table->fields, size_t(table->fieldCount) * sizeof(TdbField));
  // Writes the full capacity, deleted and unused rows included, so row numbers and free-list links
  // stay valid.
  sink.write(table->rows, size_t(table->capacity) * table->recordSize);
  TDB_WriteIndexDefinitions(table, sink);
  *size = uint32_t(sink.size());
  if (buffer && !sink.fits()) {
    PRINT_print(PRINT_GENERAL, "TDB_CopyTableImage - %s needs %zu bytes, the buffer holds %zu\n",
                TDB_CodeText(code).text, sink.size(), bufferSize);
    return TDB_BAD_ARGUMENT;
  }
  return TDB_OK;
}

int TDB_PutTableImage(int32_t slotId, TdbCode code, const void* image, size_t size, bool replace) {
  TdbSlot* slot = TDB_RouteSlot(slotId, code);
  if (!slot) return TDB_NO_SLOT;
  if (!image || code == 0) return TDB_BAD_ARGUMENT;
  TdbTable* existing = TDB_FindTable(slot, code);
  // Without replace, an existing table is kept and the call succeeds without looking at the image.
  if (existing && !replace) return TDB_OK;
  if (existing && TDB_TableHasCursors(existing)) return TDB_TABLE_IN_USE;
  ByteCursor cursor(image, size);
  TdbTableHeader header{};
  cursor.le32();
  cursor.le32();
  TDB_DecodeTableHeader(cursor, false, &header);
  // This form carries its rows; with the flag left on, an on-demand table would be loaded with
  // capacity 0 and its rows not read.
  header.flags &= ~uint32_t(TDB_FLAG_NO_DATA);
  cursor.le16();
  SpanSource source(cursor);
  // One test covers all the header reads above, 32 bytes in total.
  if (!cursor.ok()) return refuse(source, code, "table image shorter than its header");
  TdbTable* table = nullptr;
  // The new table is loaded completely before the old one is touched, so a bad image leaves the
  // existing table as it was.
  const int status = TDB_LoadTable(source, slot, code, header, false, true, &table);
  if (status != TDB_OK) return status;
  TdbChangeCallback callbacks[TDB_CALLBACK_SLOTS] = {};
  if (existing) {
    // Callbacks belong to the old table record and are copied out before it is freed, so they
    // survive the replacement.
    std::memcpy(callbacks, existing->callbacks, sizeof callbacks);
    TDB_FreeTable(existing);
  }
  // Must come before the callbacks are added, since those are registered by slot and table code,
  // and after the old table of that code is gone.
  TDB_AppendTable(table);
  for (TdbChangeCallback callback : callbacks)
    if (callback) TDB_AddChangeCallback(slot->id, code, callback, 0);
  return TDB_OK;
}
