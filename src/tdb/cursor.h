#pragma once
// Open cursors: each reads one source (a table, an existing index, a temporary
// index built for it, or the result list of a join) and stands on a position in
// it. The engine keeps them in one list, newest first, so that changes of rows
// can move the cursors standing on entries that go and so that tables in use
// are not dropped.

#include <cstdint>
#include <span>

#include "tdb/code.h"

struct TdbSlot;
struct TdbTable;
struct TdbIndex;
struct TdbIndexEntry;
struct TdbStatement;
struct TdbResultList;

// The caller's handle of a cursor, passed as %c. A handle that goes out of scope
// closes its cursor, so a forgotten close does not keep a cursor id, a temporary
// index or a statement record for ever.
struct TdbCursorHandle {
  uint32_t cursorId = 0;  // 1 to 255; 0 for none
  uint16_t fetchCount = 0;
  TdbCode table = 0;
  TdbStatement* keptStatement = nullptr;  // a fastcursor's statement, or none

  TdbCursorHandle() = default;
  TdbCursorHandle(const TdbCursorHandle&) = delete;
  TdbCursorHandle& operator=(const TdbCursorHandle&) = delete;
  ~TdbCursorHandle();
};

enum TdbCursorType : uint8_t {
  TDB_CURSOR_TABLE = 0,            // live rows in row order
  TDB_CURSOR_INDEX = 1,            // an existing index, in index order
  TDB_CURSOR_TEMPORARY_INDEX = 2,  // an index built for this cursor
  TDB_CURSOR_RESULT_LIST = 3,      // the rows of a join
};

constexpr uint32_t TDB_MAX_CURSOR_ID = 255;
constexpr uint32_t TDB_LIST_NONE = 0xFFFFFFFFu;

struct TdbCursor {
  TdbSlot* slot;
  TdbCursor* next;
  uint32_t id;
  uint8_t type;
  TdbTable* table;
  TdbIndex* index;       // types 1 and 2
  uint16_t row;          // type 0: the current row, TDB_ROW_NONE before the first
  TdbIndexEntry* entry;  // types 1 and 2: the current entry, null before the first
  TdbResultList* list;   // type 3
  uint32_t listPosition;  // type 3: the current entry, TDB_LIST_NONE before the first
  // Fetches that landed since the cursor last counted from its first row; the
  // next fetch steps on from the current position when the handle asks for the
  // row after it.
  uint32_t fetched;
  // The position was moved onto an entry not yet read (its entry went and none
  // preceded it): the next step stays on it.
  bool unread;
  uint64_t serial;  // unique among the cursors opened since the engine started
  TdbCursorHandle* handle;      // cleared when the cursor closes
  TdbStatement* keptStatement;  // a fastcursor's statement, finished when the cursor closes
};

// Opens a cursor on the lowest free id over a table or an index (whose use count
// rises); 17 when all 255 ids are taken, 2 without room.
int TDB_NewCursor(TdbSlot* slot, TdbCursorType type, TdbTable* table, TdbIndex* index,
                  TdbCursor** cursor);
TdbCursor* TDB_FindCursor(uint32_t id);
// Closes the cursor of an id (0 does nothing): an index source's use count falls
// and a temporary index left without cursors is dropped, a result list is
// destroyed, a fastcursor's statement is finished and the handle emptied. 17 for
// an unknown id.
int TDB_CloseCursorById(uint32_t id);
// Closes the cursor of a handle and empties the handle; 17 for an unknown id.
int TDB_CloseCursor(TdbCursorHandle* handle);
void TDB_CloseSlotCursors(TdbSlot* slot);
bool TDB_TableHasCursors(const TdbTable* table);
// A cursor on an entry that is about to go moves to the entry before it in index
// order, or the one after it when none precedes.
void TDB_MoveCursorsOffEntry(const TdbIndex* index, const TdbIndexEntry* entry);
// Cursors on an index whose entries all go stand before its first entry again.
void TDB_ResetCursorsOnIndex(const TdbIndex* index);

// The number of rows a cursor reads: live rows for type 0, entries for the others.
uint32_t TDB_CursorRowCount(const TdbCursor* cursor);

enum TdbFetchOrigin : uint8_t {
  TDB_FETCH_FIRST = 0,    // steps counted from the first row (0: the first row)
  TDB_FETCH_CURRENT = 1,  // steps counted from the current row
  TDB_FETCH_LAST = 2,     // steps counted back from the last row (0: the last row)
};
// Positions the cursor steps rows away from the origin (negative steps move
// back): 20 before the first row, 21 past the last or with no rows.
int TDB_FetchCursor(TdbCursor* cursor, TdbFetchOrigin origin, int32_t steps);
// The cursor's current row of the table at place (0 for single-table cursors).
uint16_t TDB_CursorRow(const TdbCursor* cursor, int place);
// The tables a cursor reads, in the order of its statement; places index them.
std::span<TdbTable* const> TDB_CursorTables(const TdbCursor* cursor);
