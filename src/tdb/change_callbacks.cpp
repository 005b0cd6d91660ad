/*
 * Keeps a table's change callbacks and hands them the row's values before and after a change. The
 * first registration allocates two value lists, which all later changes of that table reuse.
 * Around a change, TDB_CaptureValues copies the row into the old or the new list, and
 * TDB_NotifyChange then passes on the lists that apply. Each capture overwrites the list it fills.
 */
#include "tdb/change_callbacks.h"

#include "tdb/bits.h"
#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/status.h"

namespace {

// The extra byte per field holds the closing zero. fillList must advance by the same amount, or it
// would run past the list.
size_t textSpace(const TdbTable* table) {
  size_t bytes = 0;
  for (uint8_t i = 0; i < table->fieldCount; ++i) {
    const TdbField& field = table->fields[i];
    if (field.type == TDB_FIELD_TEXT || field.type == TDB_FIELD_BINARY) bytes += field.width / 8 + 1;
  }
  return bytes;
}

size_t listSize(const TdbTable* table) {
  const size_t bytes = (table->fieldCount + 1) * sizeof(TdbValue) + textSpace(table);
  // Rounding up keeps the second list aligned, since it follows the first in the same block: with
  // an alignment of 8, 50 bytes become 56.
  return (bytes + alignof(TdbValue) - 1) & ~(alignof(TdbValue) - 1);
}

int allocateValueLists(TdbTable* table) {
  const size_t size = listSize(table);
  void* block = nullptr;
  const int status = TDB_Allocate(table->slot->context, 2 * size, &block, "TDB_AddChangeCallback");
  if (status != TDB_OK) return status;
  table->oldValues = static_cast<TdbValue*>(block);
  table->newValues = reinterpret_cast<TdbValue*>(static_cast<uint8_t*>(block) + size);
  table->valueListsSize = 2 * size;
  return TDB_OK;
}

void fillList(const TdbTable* table, uint16_t row, TdbValue* list) {
  const uint8_t* record = table->Record(row);
  // The text space starts behind the closing entry, hence the + 1.
  auto* text = reinterpret_cast<uint8_t*>(list + table->fieldCount + 1);
  for (uint8_t i = 0; i < table->fieldCount; ++i) {
    const TdbField& field = table->fields[i];
    TdbValue& value = list[i];
    value = TdbValue{};
    value.fieldCode = field.code;
    if (field.type == TDB_FIELD_TEXT || field.type == TDB_FIELD_BINARY) {
      // The buffer is one byte longer than the field, so TDB_ReadBytes always zeroes that last
      // byte.
      TDB_ReadBytes(record, field.bitOffset, field.width, text, field.width / 8 + 1);
      value.address = text;
      text += field.width / 8 + 1;
    } else {
      value.word = TDB_ReadBits(record, field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED);
    }
  }
  list[table->fieldCount] = TdbValue{};
  list[table->fieldCount].fieldCode = TDB_NO_CODE;
}

}  // namespace

int TDB_AddChangeCallback(int32_t slotId, TdbCode code, TdbChangeCallback callback, uint32_t) {
  TdbTable* table = nullptr;
  int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  if (!callback) return TDB_BAD_ARGUMENT;
  int empty = -1;
  // Counting down leaves the lowest empty slot in empty, and every slot is checked for a duplicate
  // before one is filled.
  for (int i = TDB_CALLBACK_SLOTS - 1; i >= 0; --i) {
    if (table->callbacks[i] == callback) return TDB_CALLBACK_REGISTERED;
    if (!table->callbacks[i]) empty = i;
  }
  if (empty < 0) return TDB_NO_ROOM;
  if (!table->oldValues && (status = allocateValueLists(table)) != TDB_OK) return status;
  table->callbacks[empty] = callback;
  return TDB_OK;
}

int TDB_ClearChangeCallbacks(int32_t slotId, TdbCode code) {
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  for (TdbChangeCallback& callback : table->callbacks) callback = nullptr;
  return TDB_OK;
}

bool TDB_HasChangeCallbacks(const TdbTable* table) {
  for (TdbChangeCallback callback : table->callbacks)
    if (callback) return true;
  return false;
}

void TDB_CaptureValues(TdbTable* table, uint16_t row, bool before) {
  if (!TDB_HasChangeCallbacks(table)) return;
  fillList(table, row, before ? table->oldValues : table->newValues);
}

void TDB_NotifyChange(TdbTable* table, TdbChangeOperation operation) {
  // An insert has no old row and a delete no new one, so callbacks must expect null for that list.
  const TdbValue* oldValues = operation == TDB_CHANGE_INSERT ? nullptr : table->oldValues;
  const TdbValue* newValues = operation == TDB_CHANGE_DELETE ? nullptr : table->newValues;
  for (TdbChangeCallback callback : table->callbacks)
    if (callback) callback(table->slot->id, table->code, operation, oldValues, newValues);
}

void TDB_FreeValueLists(TdbTable* table) {
  // Both lists share one block that starts at oldValues, so a single release covers them.
  TDB_Release(table->slot->context, table->oldValues, table->valueListsSize);
  table->oldValues = table->newValues = nullptr;
  table->valueListsSize = 0;
}
