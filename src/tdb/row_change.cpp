/*
 * Changes one row at a time while keeping the record, the table's indexes, the cursors and the
 * change callbacks in step. Each change first checks the table and its arguments, then captures
 * the old values if there are any, alters record and indexes, captures the new values if there are
 * any, and notifies. An insert or update that an index refuses is undone before the status is
 * returned. The busy mark is the caller's part: TDB_BeginChange and TDB_EndChange enclose a run of
 * changes, as TDB_DeleteEveryRow does.
 */
#include "tdb/row_change.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/change_callbacks.h"
#include "tdb/compare.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/result_list.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// An array on the stack while it is small, from the memory hooks beyond.
template <typename T, size_t Local>
class Scratch {
 public:
  // To be called once per object, before data is used. Exactly Local elements still fit on the
  // stack; one more goes to the memory hooks.
  int Reserve(void* context, size_t count) {
    size = count;
    if (count <= Local) {
      data = local;
      return TDB_OK;
    }
    this->context = context;
    return TDB_AllocateArray(context, count, &data, "TDB_UpdateRowValues");
  }
  // Only a block from the hooks is released, with the context and size it was reserved with, so
  // early returns need no cleanup of their own.
  ~Scratch() {
    if (data && data != local) TDB_Release(context, data, size * sizeof(T));
  }
  T* data = nullptr;

 private:
  T local[Local];
  size_t size = 0;
  void* context = nullptr;
};

// What an update did to one index. The two flags let a failed update undo just the steps that were
// carried out.
struct IndexStep {
  TdbIndex* index;
  TdbIndexEntry* oldEntry;
  bool removed;
  bool added;
};

bool isBytes(uint32_t type) { return type == TDB_FIELD_TEXT || type == TDB_FIELD_BINARY; }

// Resolves each value's field and checks that the value fits it.
int checkValues(const TdbTable* table, std::span<const TdbValueItem> values, const char* caller) {
  for (const TdbValueItem& value : values) {
    const uint8_t position = TDB_FindField(table, value.fieldCode);
    if (position == TDB_FIELD_NONE) {
      PRINT_print(PRINT_GENERAL, "%s - no field %s in table %s\n", caller, TDB_CodeText(value.fieldCode).text,
                  TDB_CodeText(table->code).text);
      return TDB_NO_FIELD;
    }
    const TdbField& field = table->fields[position];
    const bool valueIsBytes = value.value.kind == TDB_OPERAND_TEXT || value.value.kind == TDB_OPERAND_BINARY;
    // Field types beyond TDB_FIELD_FLOAT take no value here. Texts and binaries may go into each
    // other's fields, and any number kind into any number field.
    const bool fits = field.type > TDB_FIELD_FLOAT ? false
                      : isBytes(field.type)        ? valueIsBytes
                                                   : TDB_IsNumberKind(value.value.kind);
    if (!fits) {
      PRINT_print(PRINT_GENERAL, "%s - a value of kind %u cannot go into field %s of type %u\n", caller,
                  value.value.kind, TDB_CodeText(field.code).text, field.type);
      return TDB_BAD_ARGUMENT;
    }
  }
  return TDB_OK;
}

// Only for values that checkValues has passed: an unknown field would give TDB_FIELD_NONE as the
// array position.
const TdbField& fieldOf(const TdbTable* table, const TdbValueItem& value) {
  return table->fields[TDB_FindField(table, value.fieldCode)];
}

// A number in the representation of the field's type.
uint32_t numberFor(const TdbField& field, const TdbOperand& value) {
  const bool valueIsFloat = value.kind == TDB_OPERAND_FLOAT;
  // A float field stores the bits of a float, so an integer 3 is converted to 3.0 first.
  if (field.type == TDB_FIELD_FLOAT)
    return valueIsFloat ? value.word : TDB_FloatToWord(float(TDB_NumberValue(value.kind, value.word)));
  if (!valueIsFloat) return value.word;
  // A float saturates at the field's range instead of wrapping: -1.5 into an
  // unsigned field is 0, 70000.5 into 16 bits 65,535.
  return TDB_TruncateToField(TDB_WordToFloat(value.word), field.type == TDB_FIELD_SIGNED, field.width);
}

// Texts and binaries longer than the field are cut at its width. "abc" in a field of 64 bits
// copies 3 bytes and clears the other 5, so nothing of a longer earlier text remains.
void writeValue(const TdbField& field, uint8_t* record, const TdbOperand& value) {
  if (!isBytes(field.type)) {
    TDB_WriteBits(record, field.bitOffset, field.width, numberFor(field, value));
    return;
  }
  const size_t width = field.width / 8;
  const size_t copied = std::min<size_t>(width, value.length);
  TDB_WriteBytes(record, field.bitOffset, field.width, value.address, copied);
  std::memset(record + field.bitOffset / 8 + copied, 0, width - copied);
}

bool differs(const TdbField& field, const uint8_t* record, const TdbOperand& value) {
  if (isBytes(field.type)) return true;
  // Only the bits the field can hold are compared: -1 for an 8-bit field is masked to 0xFF and
  // equals a stored 0xFF, read without sign.
  const uint32_t mask = field.width >= 32 ? 0xFFFFFFFFu : (1u << field.width) - 1;
  return (numberFor(field, value) & mask) != TDB_ReadBits(record, field.bitOffset, field.width, false);
}

// Removes the row's entries from every index it was added to (before the given one).
void removeFromIndexes(TdbTable* table, uint16_t row, const TdbIndex* upTo) {
  // The given index is left out because it refused the entry; those after it were not reached.
  for (TdbIndex* index = table->firstIndex; index && index != upTo; index = index->next)
    TDB_RemoveRowEntry(index, row);
}

}  // namespace

int TDB_BeginChange(TdbTable* table) {
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  if (table->flags & TDB_FLAG_BUSY) {
    PRINT_print(PRINT_GENERAL, "TDB_BeginChange - table %s is busy\n", TDB_CodeText(table->code).text);
    return TDB_TABLE_BUSY;
  }
  table->flags |= TDB_FLAG_BUSY;
  return TDB_OK;
}

// Clears the mark without asking who set it, so call it only after a TDB_BeginChange that returned
// TDB_OK.
void TDB_EndChange(TdbTable* table) { table->flags &= ~uint32_t(TDB_FLAG_BUSY); }

int TDB_InsertRowValues(TdbTable* table, std::span<const TdbValueItem> values, uint16_t* row) {
  *row = TDB_ROW_NONE;
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  int status = checkValues(table, values, "TDB_InsertRowValues");
  if (status != TDB_OK) return status;
  TdbRowTaking taking;
  if ((status = TDB_TakeRow(table, &taking)) != TDB_OK) return status;
  uint8_t* record = table->Record(taking.row);
  // The values go in before the index entries are added, since TDB_AddIndexEntry is given only the
  // row number and the keys come from the record.
  for (const TdbValueItem& value : values) writeValue(fieldOf(table, value), record, value.value);
  for (TdbIndex* index = table->firstIndex; index; index = index->next) {
    status = TDB_AddIndexEntry(index, taking.row);
    if (status != TDB_OK) {
      // The entries go first, so that no index still points at the row when it is given back.
      removeFromIndexes(table, taking.row, index);
      TDB_GiveBackRow(table, taking);
      return status;
    }
  }
  table->flags |= TDB_FLAG_CHANGED;
  TDB_CaptureValues(table, taking.row, false);
  TDB_NotifyChange(table, TDB_CHANGE_INSERT);
  ++TDB_Engine().rowsWritten;
  *row = taking.row;
  return TDB_OK;
}

int TDB_UpdateRowValues(TdbTable* table, uint16_t row, std::span<const TdbValueItem> values, bool* written) {
  *written = false;
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  if (!TDB_IsRowLive(table, row)) return TDB_BAD_ARGUMENT;
  int status = checkValues(table, values, "TDB_UpdateRowValues");
  if (status != TDB_OK) return status;
  uint8_t* record = table->Record(row);
  // When nothing differs the call succeeds with *written false, and neither indexes nor callbacks
  // are touched.
  if (std::none_of(values.begin(), values.end(), [&](const TdbValueItem& value) {
        return differs(fieldOf(table, value), record, value.value);
      }))
    return TDB_OK;

  size_t indexCount = 0;
  for (const TdbIndex* index = table->firstIndex; index; index = index->next) ++indexCount;
  Scratch<IndexStep, 16> steps;
  Scratch<uint8_t, 2048> before;
  // Both arrays are reserved before the record changes, so a lack of memory returns with the row
  // untouched.
  if ((status = steps.Reserve(table->slot->context, indexCount)) != TDB_OK ||
      (status = before.Reserve(table->slot->context, table->recordSize)) != TDB_OK)
    return status;
  TDB_CaptureValues(table, row, true);
  std::memcpy(before.data, record, table->recordSize);
  size_t count = 0;
  // The old entries are looked up while the record still holds the keys they were added under.
  for (TdbIndex* index = table->firstIndex; index; index = index->next)
    steps.data[count++] = IndexStep{index, TDB_FindIndexEntry(index, row), false, false};

  for (const TdbValueItem& value : values) {
    const TdbField& field = fieldOf(table, value);
    if (differs(field, record, value.value)) writeValue(field, record, value.value);
  }

  uint32_t keys[255];
  for (size_t i = 0; i < count && status == TDB_OK; ++i) {
    IndexStep& step = steps.data[i];
    TdbIndex* index = step.index;
    // Judged by the new values. A row that now fails the index's condition only loses its entry,
    // one that now meets it only gains one, and one that stays with the same keys keeps its entry.
    const bool belongs = !index->condition || TDB_RowSatisfies(index->condition, table, row);
    if (step.oldEntry) {
      TDB_FillKeys(index, row, keys);
      if (belongs && TDB_SameKeys(index, keys, step.oldEntry)) continue;
      // Cursors must step away while the entry is still linked in the index.
      TDB_MoveCursorsOffEntry(index, step.oldEntry);
      TDB_RemoveIndexEntry(index, step.oldEntry);
      step.removed = true;
    }
    if (!belongs) continue;
    status = TDB_AddIndexEntry(index, row);
    step.added = status == TDB_OK;
  }

  if (status != TDB_OK) {
    // Put the row and its entries back as they were.
    for (size_t i = 0; i < count; ++i)
      if (steps.data[i].added) TDB_RemoveRowEntry(steps.data[i].index, row);
    std::memcpy(record, before.data, table->recordSize);
    for (size_t i = 0; i < count; ++i)
      if (steps.data[i].removed) TDB_AddIndexEntry(steps.data[i].index, row);
    return status;
  }
  TDB_CaptureValues(table, row, false);
  TDB_NotifyChange(table, TDB_CHANGE_UPDATE);
  ++TDB_Engine().rowsWritten;
  *written = true;
  return TDB_OK;
}

int TDB_DeleteRow(TdbTable* table, uint16_t row) {
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  if (!TDB_IsRowLive(table, row)) return TDB_BAD_ARGUMENT;
  TDB_CaptureValues(table, row, true);
  // Index entries and result lists let go of the row before it is marked deleted, so cursors can
  // still step off it in order.
  for (TdbIndex* index = table->firstIndex; index; index = index->next) TDB_RemoveRowEntry(index, row);
  TDB_RemoveRowFromResultLists(table, row);
  TDB_MarkRowDeleted(table, row);
  TDB_NotifyChange(table, TDB_CHANGE_DELETE);
  ++TDB_Engine().rowsWritten;
  return TDB_OK;
}

int TDB_DeleteEveryRow(TdbTable* table) {
  int status = TDB_BeginChange(table);
  if (status != TDB_OK) return status;
  // rowsUsed also covers rows deleted earlier, which TDB_DeleteRow would refuse with
  // TDB_BAD_ARGUMENT, so they are skipped.
  for (uint16_t row = 0; row < table->rowsUsed && status == TDB_OK; ++row) {
    if (!TDB_IsRowDeleted(table, row)) status = TDB_DeleteRow(table, row);
  }
  TDB_RestartEmptyTable(table);
  TDB_EndChange(table);
  return status;
}
