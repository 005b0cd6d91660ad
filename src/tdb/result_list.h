#pragma once
// Result lists: the row combinations of a join that a cursor reads, one row
// number per table (TDB_ROW_NONE for the missing row of a left outer join),
// ordered like an index over the cursor's sort keys (the missing row sorting
// as 0 of its field's kind). A list keeps its plan, so that inserts and updates of the tables it
// reads can run the join again; deletes take the combinations of the deleted
// row out at once.

#include <cstdint>
#include <span>

#include "tdb/index.h"

struct TdbPlan;
struct TdbTable;

struct TdbResultList {
  TdbPlan* plan;  // owned by the list
  TdbSortKey keys[TDB_MAX_SORT_KEYS];
  uint8_t keyPlaces[TDB_MAX_SORT_KEYS];  // the plan place of each key's table
  uint8_t keyCount;
  uint8_t width;     // row numbers per combination: the plan's table count
  uint16_t* tuples;  // count combinations of width row numbers
  uint32_t count;
  uint32_t capacity;  // combinations the block holds
  uint8_t changed;
};

// Takes the plan, resolves the sort keys against its tables (7, 9) and runs the
// join into a new list (2 without room). On failure the plan is freed too.
int TDB_CreateResultList(TdbPlan* plan, std::span<const TdbSortKey> keys, TdbResultList** list);
void TDB_DestroyResultList(TdbResultList* list);
const uint16_t* TDB_ResultTuple(const TdbResultList* list, uint32_t position);
bool TDB_ResultListReads(const TdbResultList* list, const TdbTable* table);

// A deleted row leaves every open cursor's result list; cursors standing on a
// combination that goes step back to the one before it.
void TDB_RemoveRowFromResultLists(const TdbTable* table, uint16_t row);
// A table whose rows all went (cleared or emptied) leaves every result list
// that reads it; cursors on those lists stand before their first entry.
void TDB_ForgetTableInResultLists(const TdbTable* table);
// Runs the join of every open cursor's list that reads the table again; each
// cursor stays on the same combination when it is still there.
void TDB_RefreshResultLists(const TdbTable* table);
