/*
 * Keeps one record per registered table in a doubly linked list and ties it to the engine's change
 * callback. Registration appends a record and hooks the callback; a change then finds the record
 * by its stored code and marks it. Lookups walk the list and compare the code but not the slot, so
 * a code should be registered once: the first record wins.
 */
#include "cmn/db_/db_table.h"

#include <new>

#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "tdb/change_callbacks.h"
#include "tdb/index.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_info.h"

namespace {

dbTable* head = nullptr;
dbTable* tail = nullptr;

}  // namespace

dbTable* dbTable_First() { return head; }
dbTable* dbTable_Next(const dbTable* table) { return table ? table->next : nullptr; }

dbTable* dbTable_Register(int32_t slot, TdbCode storedCode) {
  dbTable* table = new (std::nothrow) dbTable;
  if (!table) {
    PRINT_print(PRINT_DATABASE, "dbTable_Register - no memory for %s\n", TDB_CodeText(storedCode).text);
    return nullptr;
  }
  table->slot = slot;
  table->code = storedCode;
  TDB_AddChangeCallback(slot, storedCode, dbTable_OnChange, 0);
  table->changed = false;
  // Both figures are read once here. Only SetCapacity changes rowFigure later, while capacity
  // stays as read and is what Reset reserves.
  TDB_CountRows(slot, storedCode, nullptr, &table->rowFigure);
  TDB_GetTableCapacity(slot, storedCode, &table->capacity);
  table->previous = tail;
  if (tail)
    tail->next = table;
  else
    head = table;
  tail = table;
  return table;
}

dbTable* dbTable_FindStored(TdbCode storedCode) {
  for (dbTable* table = head; table; table = table->next)
    if (table->GetCode() == storedCode) return table;
  return nullptr;
}

dbTable* dbTable_Find(uint32_t swappedCode) { return dbTable_FindStored(dbTable_Swapped(swappedCode)); }

int dbTable_Count() {
  int count = 0;
  for (dbTable* table = head; table; table = table->next) ++count;
  return count;
}

int dbTable::Reset() {
  // The reserve runs even when the clear fails, and the clear's error is then the one returned.
  const int cleared = TDB_ClearTable(slot, code);
  const int reserved = TDB_ReserveRows(slot, code, capacity);
  return cleared != TDB_OK ? cleared : reserved;
}

int dbTable::SetCapacity(uint16_t rows) {
  rowFigure = rows;
  const int cleared = TDB_ClearTable(slot, code);
  const int reserved = TDB_ReserveRows(slot, code, rows);
  return cleared != TDB_OK ? cleared : reserved;
}

int dbTable::CreateIndex(uint32_t key1, uint32_t key2) {
  // With key2 0 the second entry is still built but left out of the span.
  TdbSortKey keys[2] = {{code, dbTable_Swapped(key1), 0, TDB_FIELD_NONE}, {code, dbTable_Swapped(key2), 0, TDB_FIELD_NONE}};
  return TDB_CreateIndex(slot, code, DB_INDEX_I001, std::span<TdbSortKey>(keys, key2 ? 2 : 1), nullptr, true);
}

int dbTable::DropIndex() { return TDB_DropIndex(slot, code, DB_INDEX_I001); }

void dbTable_OnChange(int32_t, TdbCode storedCode, int, const TdbValue*, const TdbValue*) {
  if (dbTable* table = dbTable_FindStored(storedCode)) table->MarkChanged();
}

void dbTable_RearmAll() {
  for (dbTable* table = head; table; table = table->next) {
    // Clearing first keeps the callback from being hooked twice on one table.
    TDB_ClearChangeCallbacks(table->slot, table->code);
    TDB_AddChangeCallback(table->slot, table->code, dbTable_OnChange, 0);
    table->changed = false;
  }
}

void dbTable_DestroyAll() {
  while (head) {
    dbTable* table = head;
    // head moves on before the delete, because next lies in the record being freed.
    head = table->next;
    TDB_ClearChangeCallbacks(table->slot, table->code);
    delete table;
  }
  tail = nullptr;
}
