/*
 * Keeps the engine's linked list of open cursors and moves each one along its source: the live
 * rows of a table, the entries of an index or the tuples of a result list. TDB_NewCursor links a
 * cursor that stands before its first row, TDB_FetchCursor turns an origin and a step count into
 * single steps, and TDB_CursorRow reads row numbers from wherever those steps ended. The closing
 * routes meet in closeCursor, which releases what the cursor holds. Code that removes index
 * entries must move or reset the cursors on them first, since a cursor holds a bare pointer to its
 * entry.
 */
#include "tdb/cursor.h"

#include "platform/runtime/print.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/plan.h"
#include "tdb/result_list.h"
#include "tdb/statement.h"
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
  // Walking the links rather than the cursors lets the head of the list be unlinked the same way
  // as one in the middle.
  for (TdbCursor** link = &engine.openCursors; *link; link = &(*link)->next)
    if (*link == cursor) {
      *link = cursor->next;
      break;
    }
  // Balances the TDB_BeginIndexUse of TDB_NewCursor. Table and result-list cursors pass a null
  // index in both places.
  TDB_EndIndexUse(cursor->index);
  TDB_DestroyResultList(cursor->list);
  if (cursor->keptStatement) TDB_FinishStatement(cursor->keptStatement);
  if (TdbCursorHandle* handle = cursor->handle) {
    // With the id at 0 the handle's destructor and a second TDB_CloseCursor find nothing to close,
    // even once the id has gone to another cursor.
    handle->cursorId = 0;
    handle->keptStatement = nullptr;
  }
  // Comes last because the steps above still read the cursor's fields.
  TDB_PoolGiveBack(&engine.cursors, cursor);
}

// Positioning by source: each returns false when there is no such row.
bool toFirst(TdbCursor* cursor) {
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: {
      const TdbTable* table = cursor->table;
      // Wider than a row number, so the count can reach rowsUsed without wrapping to 0.
      uint32_t row = 0;
      while (row < table->rowsUsed && TDB_IsRowDeleted(table, uint16_t(row))) ++row;
      if (row >= table->rowsUsed) return false;
      cursor->row = uint16_t(row);
      return true;
    }
    case TDB_CURSOR_RESULT_LIST:
      if (cursor->list->count == 0) return false;
      cursor->listPosition = 0;
      return true;
    default:
      cursor->entry = TDB_IndexFirst(cursor->index);
      return cursor->entry != nullptr;
  }
}

bool toLast(TdbCursor* cursor) {
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: {
      const TdbTable* table = cursor->table;
      // Signed, so an empty table starts at -1 and a table of deleted rows only runs down to -1;
      // both end as no row.
      int32_t row = int32_t(table->rowsUsed) - 1;
      while (row >= 0 && TDB_IsRowDeleted(table, uint16_t(row))) --row;
      if (row < 0) return false;
      cursor->row = uint16_t(row);
      return true;
    }
    case TDB_CURSOR_RESULT_LIST:
      if (cursor->list->count == 0) return false;
      cursor->listPosition = cursor->list->count - 1;
      return true;
    default:
      cursor->entry = TDB_IndexLast(cursor->index);
      return cursor->entry != nullptr;
  }
}

bool positioned(const TdbCursor* cursor) {
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: return cursor->row != TDB_ROW_NONE;
    case TDB_CURSOR_RESULT_LIST: return cursor->listPosition != TDB_LIST_NONE;
    default: return cursor->entry != nullptr;
  }
}

// One step forward from the position; before the first row the step lands on it.
bool stepForward(TdbCursor* cursor) {
  // The cursor already stands on the row this step should deliver, so only the mark is used up.
  if (cursor->unread) {
    cursor->unread = false;
    return positioned(cursor);
  }
  if (!positioned(cursor)) return toFirst(cursor);
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: {
      const TdbTable* table = cursor->table;
      uint32_t row = uint32_t(cursor->row) + 1;
      while (row < table->rowsUsed && TDB_IsRowDeleted(table, uint16_t(row))) ++row;
      // The position is left alone when no row follows: the cursor stays on the last row, and a
      // later step back goes to the one before it.
      if (row >= table->rowsUsed) return false;
      cursor->row = uint16_t(row);
      return true;
    }
    case TDB_CURSOR_RESULT_LIST:
      if (cursor->listPosition + 1 >= cursor->list->count) return false;
      ++cursor->listPosition;
      return true;
    default: {
      TdbIndexEntry* next = TDB_IndexNext(cursor->entry);
      if (!next) return false;
      cursor->entry = next;
      return true;
    }
  }
}

bool stepBack(TdbCursor* cursor) {
  // A mark left set would make the next step forward stay in place after this move.
  cursor->unread = false;
  if (!positioned(cursor)) return false;
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: {
      int32_t row = int32_t(cursor->row) - 1;
      while (row >= 0 && TDB_IsRowDeleted(cursor->table, uint16_t(row))) --row;
      if (row < 0) return false;
      cursor->row = uint16_t(row);
      return true;
    }
    case TDB_CURSOR_RESULT_LIST:
      if (cursor->listPosition == 0 || cursor->listPosition > cursor->list->count) return false;
      --cursor->listPosition;
      return true;
    default: {
      TdbIndexEntry* previous = TDB_IndexPrevious(cursor->entry);
      if (!previous) return false;
      cursor->entry = previous;
      return true;
    }
  }
}

// Stops at the first step that fails and keeps the steps already made: from the fourth of five
// rows, +3 lands on the fifth and returns TDB_PAST_LAST.
int stepBy(TdbCursor* cursor, int32_t steps) {
  for (; steps > 0; --steps)
    if (!stepForward(cursor)) return TDB_PAST_LAST;
  for (; steps < 0; ++steps)
    if (!stepBack(cursor)) return TDB_BEFORE_FIRST;
  return TDB_OK;
}

}  // namespace

TdbCursorHandle::~TdbCursorHandle() {
  if (!cursorId) return;
  TdbCursor* cursor = TDB_FindCursor(cursorId);
  // Ids are reused, so the cursor found must also point back at this handle before it is closed.
  if (cursor && cursor->handle == this) closeCursor(cursor);
}

int TDB_NewCursor(TdbSlot* slot, TdbCursorType type, TdbTable* table, TdbIndex* index, TdbCursor** cursor) {
  *cursor = nullptr;
  // Tries ids upwards from 1, so a closed cursor's id is the next one given out if it is the
  // lowest free; 0 stays reserved for no cursor.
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
  *opened = TdbCursor{};
  opened->slot = slot;
  opened->next = engine.openCursors;
  opened->id = id;
  // Unlike the id, the serial is not given out again, so TDB_FetchInto can tell a new cursor from
  // an earlier one with the same id. Counting up before the assignment keeps it off 0, which there
  // means nothing resolved.
  opened->serial = ++engine.cursorsOpened;
  opened->type = type;
  opened->table = table;
  opened->index = index;
  // The cleared value 0 would be a real row, and the first step forward would then skip it; the
  // same holds for listPosition.
  opened->row = TDB_ROW_NONE;
  opened->listPosition = TDB_LIST_NONE;
  // Done only after the last failing return, so the use count rises just for cursors that
  // closeCursor will later release.
  TDB_BeginIndexUse(index);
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

int TDB_CloseCursor(TdbCursorHandle* handle) {
  if (!handle) return TDB_BAD_ARGUMENT;
  handle->keptStatement = nullptr;
  // Copied because closing empties the handle, and the message below needs the number.
  const uint32_t id = handle->cursorId;
  const int status = TDB_CloseCursorById(id);
  if (status != TDB_OK) PRINT_print(PRINT_GENERAL, "TDB_CloseCursor - no open cursor %u\n", id);
  handle->cursorId = 0;
  return status;
}

namespace {

// A join may read tables of several slots (tables sent elsewhere by the
// current-slot stack): a cursor touches a slot through any of its tables.
bool touchesSlot(const TdbCursor* cursor, const TdbSlot* slot) {
  if (cursor->slot == slot) return true;
  for (const TdbTable* table : TDB_CursorTables(cursor))
    if (table && table->slot == slot) return true;
  return false;
}

}  // namespace

void TDB_CloseSlotCursors(TdbSlot* slot) {
  // Closing a cursor may close no other, but re-reading the list from its head
  // after each close keeps the walk independent of that.
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor;) {
    if (touchesSlot(cursor, slot)) {
      closeCursor(cursor);
      cursor = TDB_Engine().openCursors;
    } else {
      cursor = cursor->next;
    }
  }
}

// A join's cursor names only its first table in the table field, so the result list is asked about
// the others.
bool TDB_TableHasCursors(const TdbTable* table) {
  for (const TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next)
    if (cursor->table == table || (cursor->index && cursor->index->table == table) ||
        (cursor->list && TDB_ResultListReads(cursor->list, table)))
      return true;
  return false;
}

void TDB_MoveCursorsOffEntry(const TdbIndex* index, const TdbIndexEntry* entry) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next) {
    if (!readsIndex(cursor, index) || cursor->entry != entry) continue;
    // The neighbours are read from the entry itself, so this has to run while it is still linked
    // into the index.
    TdbIndexEntry* before = TDB_IndexPrevious(entry);
    cursor->entry = before ? before : TDB_IndexNext(entry);
    // Going back needs no mark, since the next step reaches the row after the removed one. With
    // entries A, B, C and the cursor on A, removing A puts it on B, and without the mark the next
    // step would skip to C. An index left empty gives a null entry and no mark, which is the state
    // before the first row.
    cursor->unread = !before && cursor->entry;
  }
}

void TDB_ResetCursorsOnIndex(const TdbIndex* index) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next)
    if (readsIndex(cursor, index)) {
      cursor->entry = nullptr;
      // A mark left on a null entry would make the next step forward fail instead of going to the
      // first entry.
      cursor->unread = false;
    }
}

uint32_t TDB_CursorRowCount(const TdbCursor* cursor) {
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: return cursor->table->LiveRows();
    case TDB_CURSOR_RESULT_LIST: return cursor->list->count;
    default: return cursor->index->entryCount;
  }
}

int TDB_FetchCursor(TdbCursor* cursor, TdbFetchOrigin origin, int32_t steps) {
  switch (origin) {
    case TDB_FETCH_FIRST: {
      // The row is now counted from an end, so a leftover mark must not swallow one of the steps
      // that follow.
      cursor->unread = false;
      const uint32_t count = TDB_CursorRowCount(cursor);
      // Tested before the cast below, which would turn -1 into a huge count and report the wrong
      // end.
      if (steps < 0) return TDB_BEFORE_FIRST;
      // Also keeps count - 1 - steps from going below zero. With 10 entries and steps 8, the
      // cursor goes to the last entry and 10 - 1 - 8 = 1 back, instead of eight forward from the
      // first.
      if (uint32_t(steps) >= count) return TDB_PAST_LAST;
      // The far half of an ordered source is nearer from its last entry.
      if (cursor->type != TDB_CURSOR_TABLE && uint32_t(steps) > count / 2)
        return toLast(cursor) ? stepBy(cursor, -int32_t(count - 1 - uint32_t(steps))) : TDB_PAST_LAST;
      return toFirst(cursor) ? stepBy(cursor, steps) : TDB_PAST_LAST;
    }
    case TDB_FETCH_LAST:
      cursor->unread = false;
      if (steps < 0) return TDB_PAST_LAST;
      return toLast(cursor) ? stepBy(cursor, -steps) : TDB_PAST_LAST;
    default:
      return stepBy(cursor, steps);
  }
}

// The span points into the cursor or its list's plan, so it must not be used after the cursor
// closes.
std::span<TdbTable* const> TDB_CursorTables(const TdbCursor* cursor) {
  if (cursor->list) return {cursor->list->plan->tables, cursor->list->plan->tableCount};
  return {&cursor->table, 1};
}

uint16_t TDB_CursorRow(const TdbCursor* cursor, int place) {
  switch (cursor->type) {
    case TDB_CURSOR_TABLE: return place == 0 ? cursor->row : TDB_ROW_NONE;
    case TDB_CURSOR_RESULT_LIST: {
      const uint16_t* tuple = TDB_ResultTuple(cursor->list, cursor->listPosition);
      return tuple && place < cursor->list->width ? tuple[place] : TDB_ROW_NONE;
    }
    default: return place == 0 && cursor->entry ? cursor->entry->row : TDB_ROW_NONE;
  }
}
