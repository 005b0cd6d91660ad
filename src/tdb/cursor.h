#pragma once
// Open cursors: each reads one source (a table, an existing index or a temporary
// index built for it) and stands on a position in it. The engine keeps them in
// one list, newest first, so that changes of rows can move the cursors standing
// on entries that go and so that tables in use are not dropped.

#include <cstdint>

#include "tdb/code.h"

struct TdbSlot;
struct TdbTable;
struct TdbIndex;
struct TdbIndexEntry;
struct TdbStatement;

// The caller's handle of a cursor, passed as %c.
struct TdbCursorHandle {
  uint32_t cursorId;  // 1 to 255; 0 for none
  uint16_t fetchCount;
  TdbCode table;
  TdbStatement* keptStatement;  // a fastcursor's statement, or none
};

enum TdbCursorType : uint8_t {
  TDB_CURSOR_TABLE = 0,            // live rows in row order
  TDB_CURSOR_INDEX = 1,            // an existing index, in index order
  TDB_CURSOR_TEMPORARY_INDEX = 2,  // an index built for this cursor
  TDB_CURSOR_RESULT_LIST = 3,      // the rows of a join
};

constexpr uint32_t TDB_MAX_CURSOR_ID = 255;

struct TdbCursor {
  TdbSlot* slot;
  TdbCursor* next;
  uint32_t id;
  uint8_t type;
  TdbTable* table;
  TdbIndex* index;       // types 1 and 2
  uint16_t row;          // type 0: the current row, TDB_ROW_NONE before the first
  TdbIndexEntry* entry;  // types 1 and 2: the current entry, null before the first
};

// Opens a cursor on the lowest free id over a table or an index (whose use count
// rises); 17 when all 255 ids are taken, 2 without room.
int TDB_NewCursor(TdbSlot* slot, TdbCursorType type, TdbTable* table, TdbIndex* index,
                  TdbCursor** cursor);
TdbCursor* TDB_FindCursor(uint32_t id);
// Closes the cursor of an id (0 does nothing): an index source's use count falls
// and a temporary index left without cursors is dropped. 17 for an unknown id.
int TDB_CloseCursorById(uint32_t id);
void TDB_CloseSlotCursors(TdbSlot* slot);
bool TDB_TableHasCursors(const TdbTable* table);
// A cursor on an entry that is about to go moves to the entry before it in index
// order, or the one after it when none precedes.
void TDB_MoveCursorsOffEntry(const TdbIndex* index, const TdbIndexEntry* entry);
// Cursors on an index whose entries all go stand before its first entry again.
void TDB_ResetCursorsOnIndex(const TdbIndex* index);
