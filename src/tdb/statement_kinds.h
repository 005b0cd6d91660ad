#pragma once
// The statement kinds that open cursors or copy rows between tables; TDB_Execute
// runs them (execute.cpp runs the single-row kinds itself).

#include "tdb/execute.h"

struct TdbStatement;
struct TdbCursor;
struct TdbTarget;
struct TdbValueItem;

// Aggregates one select may compute together.
constexpr int TDB_MAX_AGGREGATES = 128;

// declare: a cursor over the select for the statement's handle; rows are the
// cursor's rows, 23 when it has none (the cursor stays open).
int TDB_OpenCursor(TdbStatement* statement, TdbResult* result);
// fetch: the handle's next row into the targets (the fetch's own items, or a
// fastcursor's from its declare); 21 past the last row.
int TDB_FetchStatement(TdbStatement* statement, TdbResult* result);
// The same fetch from its parts: the handle, the fetch's own items and targets
// and, for items that outlive the call, where the serial of the cursor they were
// last resolved for is kept (null: resolved on every call).
int TDB_FetchInto(TdbCursorHandle* handle, std::span<TdbValueItem> items, std::span<const TdbTarget> targets,
                  uint64_t* resolvedFor, TdbResult* result);
// select into a table: a new table of the selected fields holding the rows in
// cursor order; 6 when it exists, 23 when no row matched (an empty table).
int TDB_SelectIntoTable(TdbStatement* statement, TdbResult* result);
// insert of selected rows: each matching row of the source copied into the
// target by equal field codes.
int TDB_InsertSelected(TdbStatement* statement, TdbResult* result);

// Opens a cursor over a statement's select, for the handle.
int TDB_OpenCursorOver(TdbStatement* statement, TdbCursorHandle* handle, TdbCursor** cursor);
