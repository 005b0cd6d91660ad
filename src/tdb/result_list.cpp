/*
 * Keeps the complete, sorted result of a join as tuples of row numbers, one number per table of
 * the plan, for cursors to step through. Creating a list takes over the plan, runs it to its end
 * and sorts the tuples by the keys. Afterwards the functions that take a table walk the engine's
 * open cursors and adjust each list that reads it, together with the cursor's position: a removed
 * row is cut out in place, a refresh runs the join again, and a forgotten table empties the list.
 */
#include "tdb/result_list.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/compare.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/plan.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Widened to size_t before multiplying, so large counts do not overflow 32 bits. 16 tuples over
// three tables take 16 * 3 * 2 = 96 bytes.
size_t tupleBytes(const TdbResultList* list, uint32_t count) { return size_t(count) * list->width * sizeof(uint16_t); }

uint16_t* tupleAt(const TdbResultList* list, uint32_t position) { return list->tuples + size_t(position) * list->width; }

// Capacity grows 16, 32, 64 and so on. It changes only once the larger block is there, because the
// sizes passed to TDB_Resize and TDB_Release are computed from it.
int appendTuple(TdbResultList* list, const uint16_t* rows) {
  if (list->count == list->capacity) {
    const uint32_t grown = list->capacity ? list->capacity * 2 : 16;
    void* block = nullptr;
    const int status = TDB_Resize(TDB_Engine().context, list->tuples, tupleBytes(list, list->capacity),
                                  tupleBytes(list, grown), &block, "TDB_CreateResultList");
    if (status != TDB_OK) return status;
    list->tuples = static_cast<uint16_t*>(block);
    list->capacity = grown;
  }
  std::memcpy(tupleAt(list, list->count++), rows, list->width * sizeof(uint16_t));
  return TDB_OK;
}

// A key's bytes or number in one combination; the missing row of an outer join
// has no bytes (it compares as zeros, an empty text) and the number 0, as
// conditions read it.
struct KeyValue {
  const uint8_t* bytes;
  uint32_t word;
};

// Text and binary fields are reached by whole bytes, so their bitOffset must be a multiple of 8;
// other fields are read bit by bit and may start anywhere.
KeyValue keyValue(const TdbTable* table, const TdbField& field, uint16_t row) {
  if (row == TDB_ROW_NONE) return {nullptr, 0};
  const uint8_t* record = table->Record(row);
  if (field.type == TDB_FIELD_TEXT || field.type == TDB_FIELD_BINARY) return {record + field.bitOffset / 8, 0};
  return {nullptr, TDB_ReadBits(record, field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED)};
}

// One sort key of two combinations, the key's direction applied.
int compareKey(const TdbResultList* list, int k, const uint16_t* a, const uint16_t* b) {
  const uint8_t place = list->keyPlaces[k];
  const TdbTable* table = list->plan->tables[place];
  const TdbField& field = table->fields[list->keys[k].position];
  const KeyValue valueA = keyValue(table, field, a[place]), valueB = keyValue(table, field, b[place]);
  int order;
  if (field.type == TDB_FIELD_TEXT || field.type == TDB_FIELD_BINARY) {
    const size_t length = field.width / 8;
    // With a row missing on either side, each value is compared with zeros and the two results are
    // subtracted. Two missing rows therefore give 0, a tie that the next key decides.
    if (!valueA.bytes || !valueB.bytes)
      order = TDB_CompareWithZeros(valueA.bytes, length, field.type == TDB_FIELD_TEXT) -
              TDB_CompareWithZeros(valueB.bytes, length, field.type == TDB_FIELD_TEXT);
    else if (field.type == TDB_FIELD_TEXT)
      order = TDB_CompareText(valueA.bytes, valueB.bytes, length);
    else
      order = TDB_CompareBytes(valueA.bytes, valueB.bytes, length);
  } else {
    const uint32_t kind = field.type <= TDB_FIELD_FLOAT ? field.type : TDB_OPERAND_UNSIGNED;
    bool unordered = false;
    order = TDB_CompareNumbers(kind, valueA.word, kind, valueB.word, &unordered);
  }
  return list->keys[k].direction ? -order : order;
}

// Orders the combinations as an index with the sort keys would (duplicates
// allowed): each is placed in a tree in scan order by the index placement rule,
// so ties, and every combination of a list without keys, come in index order.
int sortTuples(TdbResultList* list) {
  if (list->count < 2) return TDB_OK;
  // A tree entry whose one key word is the combination's position.
  constexpr size_t entryBytes = TDB_IndexEntrySize(1);
  // The tree's entries and the sorted copy, both written whole before they are
  // read, in the engine's working space.
  const size_t entrySpace = list->count * entryBytes;
  void* scratch = nullptr;
  const int status = TDB_TakeScratch(entrySpace + tupleBytes(list, list->count), &scratch);
  if (status != TDB_OK) return status;
  auto* entries = static_cast<uint8_t*>(scratch);
  auto* sorted = reinterpret_cast<uint16_t*>(entries + entrySpace);
  // Tuples are read through their positions, so list->tuples must stay as it is until the tree has
  // been walked. Ascending keys 5, 3, 4 at positions 0, 1, 2 come back as positions 1, 2, 0.
  auto order = [list](const TdbIndexEntry* a, const TdbIndexEntry* b) {
    const uint16_t* tupleA = tupleAt(list, a->Keys()[0]);
    const uint16_t* tupleB = tupleAt(list, b->Keys()[0]);
    for (int k = 0; k < list->keyCount; ++k)
      if (const int result = compareKey(list, k, tupleA, tupleB)) return result;
    return 0;
  };
  TdbIndexEntry* root = nullptr;
  TdbTreeEnds ends;
  for (int k = 0; k < list->keyCount; ++k)
    if (list->plan->tables[list->keyPlaces[k]]->fields[list->keys[k].position].type == TDB_FIELD_FLOAT) ends.usable = false;
  for (uint32_t i = 0; i < list->count; ++i) {
    auto* entry = reinterpret_cast<TdbIndexEntry*>(entries + i * entryBytes);
    entry->row = 0;
    entry->Keys()[0] = i;
    TDB_PlaceTreeEntry(&root, entry, true, order, &ends);
  }
  uint16_t* out = sorted;
  for (const TdbIndexEntry* entry = TDB_TreeFirst(root); entry; entry = TDB_IndexNext(entry), out += list->width)
    std::memcpy(out, tupleAt(list, entry->Keys()[0]), list->width * sizeof(uint16_t));
  // Must precede TDB_EndScratch, since the sorted copy lies in the working space.
  std::memcpy(list->tuples, sorted, tupleBytes(list, list->count));
  TDB_EndScratch();
  return TDB_OK;
}

// Runs the join from the start into the list.
int fill(TdbResultList* list) {
  TdbPlan* plan = list->plan;
  plan->started = false;
  list->count = 0;
  list->changed = 1;
  while (TDB_PlanNext(plan)) {
    // The row numbers are copied because the plan overwrites them on its next step.
    const int status = appendTuple(list, plan->rows);
    if (status != TDB_OK) return status;
  }
  return sortTuples(list);
}

// Compares the row numbers of all places, TDB_ROW_NONE included, so a match is the same
// combination even if its position has changed.
uint32_t findTuple(const TdbResultList* list, const uint16_t* rows) {
  for (uint32_t i = 0; i < list->count; ++i)
    if (std::memcmp(tupleAt(list, i), rows, list->width * sizeof(uint16_t)) == 0) return i;
  return TDB_LIST_NONE;
}

}  // namespace

// Takes ownership of the plan in every case: on failure it is freed here or with the list, and the
// caller must not use it again. More than TDB_MAX_SORT_KEYS keys are refused before the list is
// allocated.
int TDB_CreateResultList(TdbPlan* plan, std::span<const TdbSortKey> keys, TdbResultList** created) {
  *created = nullptr;
  TdbResultList* list = nullptr;
  int status = keys.size() > TDB_MAX_SORT_KEYS ? TDB_BAD_ARGUMENT : TDB_OK;
  if (status == TDB_OK) status = TDB_AllocateArray(TDB_Engine().context, 1, &list, "TDB_CreateResultList");
  if (status != TDB_OK) {
    TDB_FreePlan(plan);
    return status;
  }
  list->plan = plan;
  list->width = plan->tableCount;
  // The list runs the plan again on every insert and update of its tables, so
  // the plan's indexes must outlive a drop while the list exists.
  for (uint8_t place = 0; place < plan->tableCount; ++place) TDB_BeginIndexUse(plan->indexes[place]);
  for (const TdbSortKey& key : keys) {
    const int place = TDB_PlanPlace(plan, key.tableCode);
    // A copy is resolved, leaving the caller's key untouched. The position it receives is the
    // field number that compareKey reads.
    TdbSortKey resolved = key;
    if (place < 0) {
      PRINT_print(PRINT_GENERAL, "TDB_CreateResultList - sort key of table %s not in the join\n",
                  TDB_CodeText(key.tableCode).text);
      status = TDB_NO_TABLE;
    } else if ((status = TDB_ResolveSortKeys(plan->tables[place], std::span(&resolved, 1))) == TDB_OK &&
               plan->tables[place]->fields[resolved.position].type > TDB_FIELD_FLOAT) {
      status = TDB_BAD_ARGUMENT;
    }
    if (status != TDB_OK) break;
    list->keyPlaces[list->keyCount] = uint8_t(place);
    list->keys[list->keyCount++] = resolved;
  }
  if (status == TDB_OK) status = fill(list);
  if (status != TDB_OK) {
    // Index use has begun for all places before the first key is looked at, so this can end it for
    // all of them even when a key fails.
    TDB_DestroyResultList(list);
    return status;
  }
  *created = list;
  return TDB_OK;
}

void TDB_DestroyResultList(TdbResultList* list) {
  if (!list) return;
  // The indexes are reached through the plan, so their use ends before the plan is freed.
  for (uint8_t place = 0; place < list->plan->tableCount; ++place) TDB_EndIndexUse(list->plan->indexes[place]);
  TDB_FreePlan(list->plan);
  TDB_Release(TDB_Engine().context, list->tuples, tupleBytes(list, list->capacity));
  TDB_Release(TDB_Engine().context, list, sizeof(TdbResultList));
}

// The pointer leads into the list's own block, so it holds only until the list is filled or
// compacted again. A position past the last tuple gives null.
const uint16_t* TDB_ResultTuple(const TdbResultList* list, uint32_t position) {
  return position < list->count ? tupleAt(list, position) : nullptr;
}

// Comparing the pointer as well as the code rules out another table that bears the same code.
bool TDB_ResultListReads(const TdbResultList* list, const TdbTable* table) {
  const int place = TDB_PlanPlace(list->plan, table->code);
  return place >= 0 && list->plan->tables[place] == table;
}

// Closes the gaps in one pass, which keeps the sort order without running the join. A cursor on a
// kept tuple moves with it; one on a removed tuple goes to the last kept tuple before it, or to
// TDB_LIST_NONE. With tuples 1 and 4 removed and the cursor on 4, kept is 3 at that point, so the
// cursor goes to position 2, the former tuple 3.
void TDB_RemoveRowFromResultLists(const TdbTable* table, uint16_t row) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next) {
    TdbResultList* list = cursor->list;
    if (!list || !TDB_ResultListReads(list, table)) continue;
    const int place = TDB_PlanPlace(list->plan, table->code);
    const uint32_t standing = cursor->listPosition;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list->count; ++i) {
      if (tupleAt(list, i)[place] == row) {
        if (i == standing) cursor->listPosition = kept ? kept - 1 : TDB_LIST_NONE;
        continue;
      }
      if (i == standing) cursor->listPosition = kept;
      // Here kept is below i, so the two tuples never overlap and no unread tuple is overwritten.
      if (kept != i) std::memcpy(tupleAt(list, kept), tupleAt(list, i), list->width * sizeof(uint16_t));
      ++kept;
    }
    if (kept != list->count) list->changed = 1;
    list->count = kept;
  }
}

// Runs the join again for each list that reads the table, then puts the cursor back on the
// combination it stood on, wherever that now sorts.
void TDB_RefreshResultLists(const TdbTable* table) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next) {
    TdbResultList* list = cursor->list;
    if (!list || !TDB_ResultListReads(list, table)) continue;
    uint16_t current[TDB_MAX_PLAN_TABLES];
    const bool positioned = cursor->listPosition < list->count;
    // Saved outside the list, as fill overwrites the tuples.
    if (positioned) std::memcpy(current, tupleAt(list, cursor->listPosition), list->width * sizeof(uint16_t));
    if (fill(list) != TDB_OK) {
      PRINT_print(PRINT_GENERAL, "TDB_RefreshResultLists - the join of cursor %u could not be run again\n", cursor->id);
      // Discards a partial result; a cursor that had a position then ends at TDB_LIST_NONE below.
      list->count = 0;
    }
    if (!positioned) continue;
    const uint32_t found = findTuple(list, current);
    // If the combination is gone, the cursor keeps its position while that is still in range and
    // otherwise takes the last tuple: position 7 becomes 4 in a list of 5.
    if (found != TDB_LIST_NONE)
      cursor->listPosition = found;
    else if (cursor->listPosition >= list->count)
      cursor->listPosition = list->count ? list->count - 1 : TDB_LIST_NONE;
  }
}

// Empties the lists without running the join, so the table's rows are not read. The lists stay
// attached to their cursors and keep their storage.
void TDB_ForgetTableInResultLists(const TdbTable* table) {
  for (TdbCursor* cursor = TDB_Engine().openCursors; cursor; cursor = cursor->next) {
    TdbResultList* list = cursor->list;
    if (!list || !TDB_ResultListReads(list, table)) continue;
    list->count = 0;
    list->changed = 1;
    cursor->listPosition = TDB_LIST_NONE;
  }
}
