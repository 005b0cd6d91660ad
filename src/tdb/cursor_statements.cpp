// Declare and fetch: cursors opened over a select and read row by row.
#include "platform/runtime/print.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/index_choice.h"
#include "tdb/plan.h"
#include "tdb/result_list.h"
#include "tdb/statement.h"
#include "tdb/statement_kinds.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/targets.h"

namespace {

// The source of a cursor over one table: the table itself, an index that holds
// exactly its rows in its order, or a temporary index built for it.
int openSingleTable(TdbPlan* plan, std::span<TdbSortKey> keys, TdbCursor** cursor) {
  TdbTable* table = plan->tables[0];
  const TdbExprNode* condition = plan->conditions[0];
  int status = TDB_ResolveSortKeys(table, keys);
  if (status != TDB_OK) return status;
  // Without a condition or an order, the table's live rows are already the answer, so no index is
  // needed.
  if (!condition && keys.empty()) return TDB_NewCursor(table->slot, TDB_CURSOR_TABLE, table, nullptr, cursor);
  TdbIndexChoice choice;
  if (TDB_ChooseIndex(table, 0, condition, keys, &choice) && choice.cost == 0)
    return TDB_NewCursor(table->slot, TDB_CURSOR_INDEX, table, choice.index, cursor);
  TdbIndex* sorted = nullptr;
  // A choice that cannot be read directly is still handed to the builder along with the keys and
  // condition.
  if ((status = TDB_CreateTemporaryIndex(table, keys, condition, &choice, &sorted)) != TDB_OK) return status;
  // If no cursor opens, no use count was raised whose fall could drop the new index, so it is
  // destroyed here.
  status = TDB_NewCursor(table->slot, TDB_CURSOR_TEMPORARY_INDEX, table, sorted, cursor);
  if (status != TDB_OK) TDB_DestroyIndex(sorted);
  return status;
}

}  // namespace

int TDB_OpenCursorOver(TdbStatement* s, TdbCursorHandle* handle, TdbCursor** opened) {
  *opened = nullptr;
  TdbPlan* plan = nullptr;
  int status = TDB_BuildPlan(s->slot, std::span(s->tables, s->tableCount), s->condition, &plan);
  if (status != TDB_OK) return status;
  const std::span<TdbSortKey> keys(s->sortKeys, s->sortKeyCount);
  TdbCursor* cursor = nullptr;
  if (plan->tableCount == 1) {
    status = openSingleTable(plan, keys, &cursor);
    // Freed on success and failure alike: a single-table cursor keeps pointers to the table and
    // index, not to the plan.
    TDB_FreePlan(plan);
  } else {
    TdbResultList* list = nullptr;
    // The plan is not freed on this branch, because the list goes on using it: TDB_CursorTables
    // reads the tables from list->plan.
    status = TDB_CreateResultList(plan, keys, &list);
    if (status == TDB_OK) {
      status = TDB_NewCursor(list->plan->tables[0]->slot, TDB_CURSOR_RESULT_LIST, list->plan->tables[0], nullptr, &cursor);
      if (status == TDB_OK)
        cursor->list = list;
      else
        TDB_DestroyResultList(list);
    }
  }
  if (status != TDB_OK) return status;
  // The link back lets closeCursor empty the handle, whichever route closes the cursor.
  cursor->handle = handle;
  *opened = cursor;
  return TDB_OK;
}

int TDB_OpenCursor(TdbStatement* s, TdbResult* result) {
  TdbCursorHandle* handle = s->cursor;
  if (!handle) return TDB_BAD_ARGUMENT;
  // A handle declared again lets go of the cursor it held, which nothing could reach any more.
  if (TdbCursor* previous = TDB_FindCursor(handle->cursorId); previous && previous->handle == handle)
    TDB_CloseCursor(handle);
  // Emptied before opening, so a failure leaves a handle that owns nothing and whose destructor
  // does nothing.
  handle->cursorId = 0;
  handle->fetchCount = 0;
  handle->table = s->tableCount ? s->tables[0].code : 0;
  handle->keptStatement = nullptr;
  TdbCursor* cursor = nullptr;
  const int status = TDB_OpenCursorOver(s, handle, &cursor);
  if (status != TDB_OK) {
    PRINT_print(PRINT_GENERAL, "TDB_OpenCursor - status %d\n", status);
    return status;
  }
  handle->cursorId = cursor->id;
  // The handle's pointer lets fetches find the items and targets, the cursor's has the statement
  // finished on closing. Neither is set when opening fails.
  if (s->kind == TDB_STATEMENT_FASTCURSOR) {
    handle->keptStatement = s;
    cursor->keptStatement = s;
  }
  // A cursor without rows stays open under its id although TDB_NO_ROW is returned, so it still has
  // to be closed.
  const uint32_t rows = TDB_CursorRowCount(cursor);
  result->rows = uint16_t(rows);
  return rows ? TDB_OK : TDB_NO_ROW;
}

int TDB_FetchStatement(TdbStatement* s, TdbResult* result) {
  return TDB_FetchInto(s->cursor, {s->items, s->itemCount}, {s->targets, s->targetCount}, nullptr, result);
}

int TDB_FetchInto(TdbCursorHandle* handle, std::span<TdbValueItem> items, std::span<const TdbTarget> targets,
                  uint64_t* resolvedFor, TdbResult* result) {
  if (!handle) return TDB_BAD_ARGUMENT;
  TdbCursor* cursor = TDB_FindCursor(handle->cursorId);
  if (!cursor) {
    PRINT_print(PRINT_GENERAL, "TDB_FetchCursor - no open cursor %u\n", handle->cursorId);
    return TDB_NO_CURSOR;
  }
  // A fastcursor's fetch uses the items and targets of the statement that declared it in place of
  // those passed in. The caller's resolvedFor describes its own items, so it is put aside.
  if (const TdbStatement* kept = handle->keptStatement) {
    items = {kept->items, kept->itemCount};
    targets = {kept->targets, kept->targetCount};
    resolvedFor = nullptr;
  }
  const std::span<TdbTable* const> tables = TDB_CursorTables(cursor);
  // A cursor's tables stay while it is open, so items resolved for it stay resolved.
  if (!resolvedFor || *resolvedFor != cursor->serial) {
    // Cleared first, so that items left half resolved by a failure are not taken as ready at the
    // next fetch.
    if (resolvedFor) *resolvedFor = 0;
    const int status = TDB_ResolveItems(items, tables, "TDB_FetchCursor");
    if (status != TDB_OK) return status;
    if (resolvedFor) *resolvedFor = cursor->serial;
  }
  // Counted even when the fetch then fails. A caller may also set fetchCount to choose a row: at
  // 6, this fetch asks for the seventh.
  const uint16_t wanted = ++handle->fetchCount;
  // The row after the one fetched last is one step on; any other is counted from the first.
  int status;
  // Stepping from the position also survives removals. With index entries A, B, C and B just
  // fetched, removing B moves the cursor to A and one step gives C, while counting two steps from
  // the first would run past the two entries left.
  if (wanted > 1 && cursor->fetched + 1 == wanted)
    status = TDB_FetchCursor(cursor, TDB_FETCH_CURRENT, 1);
  else
    status = TDB_FetchCursor(cursor, TDB_FETCH_FIRST, int32_t(wanted) - 1);
  if (status != TDB_OK) {
    // With 0 here the next fetch fails the test above and counts from the first row again.
    cursor->fetched = 0;
    return status;
  }
  // Set before the targets are written, so a row whose writing fails still counts as fetched and
  // the next fetch moves past it.
  cursor->fetched = wanted;
  uint16_t rows[TDB_MAX_PLAN_TABLES];
  for (size_t place = 0; place < tables.size(); ++place) rows[place] = TDB_CursorRow(cursor, int(place));
  status = TDB_WriteTargets(items, targets, tables, rows);
  if (status == TDB_OK) result->rows = 1;
  return status;
}
