#include "tdb/cursor.h"

#include "platform/print.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

bool idTaken(uint32_t id) { return TDB_FindCursor(id) != nullptr; }

bool readsIndex(const TdbCursor* cursor, const TdbIndex* index) {
  return (cursor->type == TDB_CURSOR_INDEX || cursor->type == TDB_CURSOR_TEMPORARY_INDEX) &&
         cursor->index == index;
}

void closeCursor(TdbCursor* cursor) {
  TdbEngine& engine = TDB_Engine();
  for (TdbCursor** link = &engine.openCursors; *link; link = &(*link)->next)
    if (*link == cursor) {
      *link = cursor->next;
      break;
    }
  if (TdbIndex* index = cursor->index) {
    if (index->useCount) --index->useCount;
    if (index->temporary && index->useCount == 0) TDB_DestroyIndex(index);
  }
  TDB_PoolGiveBack(&engine.cursors, cursor);
}

}  // namespace

int TDB_NewCursor(TdbSlot* slot, TdbCursorType type, TdbTable* table, TdbIndex* index, TdbCursor** cursor) {
  *cursor = nullptr;
  uint32_t id = 1;
  while (id <= TDB_MAX_CURSOR_ID && idTaken(id)) ++id;
  if (id > TDB_MAX_CURSOR_ID) {
    PRINT_print(PRINT_GENERAL, "TDB_NewCursor - all cursor ids are taken\n");
    return TDB_NO_CURSOR;
  }
  TdbEngine& engine = TDB_Engine();
  TdbCursor* opened = nullptr;
  const int status = TDB_PoolTake(&engine.cursors, &opened);
  if (status != TDB_OK) return status;
  *opened = TdbCursor{slot, engine.openCursors, id, type, table, index, TDB_ROW_NONE, nullptr};
  if (index) ++index->useCount;
  engine.openCursors = opened;
  *cursor = opened;
  return TDB_OK;
}

TdbCursor* TDB_FindCursor(uint32_t id) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next)
    if (cursor->id == id) return cursor;
  return nullptr;
}

int TDB_CloseCursorById(uint32_t id) {
  if (id == 0) return TDB_OK;
  TdbCursor* cursor = TDB_FindCursor(id);
  if (!cursor) return TDB_NO_CURSOR;
  closeCursor(cursor);
  return TDB_OK;
}

void TDB_CloseSlotCursors(TdbSlot* slot) {
  TdbCursor* cursor = TDB_Engine().openCursors;
  while (cursor) {
    TdbCursor* next = cursor->next;
    if (cursor->slot == slot) closeCursor(cursor);
    cursor = next;
  }
}

bool TDB_TableHasCursors(const TdbTable* table) {
  for (const TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next)
    if (cursor->table == table || (cursor->index && cursor->index->table == table)) return true;
  return false;
}

void TDB_MoveCursorsOffEntry(const TdbIndex* index, const TdbIndexEntry* entry) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next) {
    if (!readsIndex(cursor, index) || cursor->entry != entry) continue;
    TdbIndexEntry* before = TDB_IndexPrevious(entry);
    cursor->entry = before ? before : TDB_IndexNext(entry);
  }
}

void TDB_ResetCursorsOnIndex(const TdbIndex* index) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next)
    if (readsIndex(cursor, index)) cursor->entry = nullptr;
}
