#pragma once
// Indexes: the rows of a table ordered by one or more key fields in a red-black
// tree. Lower keys stand on the right and higher ones on the left, so the index
// order (lowest first) runs from the right-most entry through predecessors.
// Every insert, delete and update keeps the indexes of its table current.

#include <cstddef>
#include <cstdint>
#include <span>

#include "tdb/code.h"
#include "tdb/pool.h"
#include "tdb/status.h"

struct TdbTable;
struct TdbExprNode;
struct TdbOperand;

constexpr uint8_t TDB_KEY_ROW_NUMBER = 127;  // a key that is the row number itself

struct TdbIndexKey {
  TdbTable* table;
  uint8_t position;   // field position, or TDB_KEY_ROW_NUMBER
  uint8_t ascending;  // 1 ascending, 0 descending
  uint8_t kind;       // how the key compares: a TdbOperandKind of 0 to 4
};

// An entry: tree links, colour, row, then one 32-bit key value per key (numbers
// and row numbers; text and binary keys are compared in place in the row). The
// keys start right after the row, so an entry of one key fills 32 bytes.
struct TdbIndexEntry {
  TdbIndexEntry* left;
  TdbIndexEntry* right;
  TdbIndexEntry* parent;
  uint16_t colour;  // 1 red, 0 black
  uint16_t row;

  static constexpr size_t KEYS_AT = 3 * sizeof(TdbIndexEntry*) + 2 * sizeof(uint16_t);
  uint32_t* Keys() { return reinterpret_cast<uint32_t*>(reinterpret_cast<unsigned char*>(this) + KEYS_AT); }
  const uint32_t* Keys() const {
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(this) + KEYS_AT);
  }
};

// An entry's colours.
constexpr uint16_t TDB_BLACK = 0;
constexpr uint16_t TDB_RED = 1;

// A child by side: 0 the left (higher), 1 the right (lower), so that tree code
// is one path for both mirror cases.
inline TdbIndexEntry*& TDB_Child(TdbIndexEntry* entry, int side) { return side ? entry->right : entry->left; }

// The bytes of an entry of keyCount keys, up to the next entry's alignment.
constexpr size_t TDB_IndexEntrySize(size_t keyCount) {
  const size_t bytes = TdbIndexEntry::KEYS_AT + 4 * keyCount;
  return (bytes + alignof(TdbIndexEntry) - 1) / alignof(TdbIndexEntry) * alignof(TdbIndexEntry);
}
static_assert(TDB_IndexEntrySize(1) == sizeof(TdbIndexEntry), "one key fills the padding after the row");

// The first and last entries of a tree in index order, when known, so that an
// entry placed beyond either is linked beside it without walking to it. Only
// for orders where "above the last" means above every entry: not for float keys,
// whose unordered values compare equal to everything.
struct TdbTreeEnds {
  TdbIndexEntry* lowest = nullptr;
  TdbIndexEntry* highest = nullptr;
  bool usable = true;
};

enum TdbIndexFlag : uint8_t {
  TDB_INDEX_BYTE_KEYS = 0x01,  // some key is a text or binary field
  TDB_INDEX_FROM_POOL = 0x04,  // the record came from the engine's index pool
};

struct TdbIndex {
  TdbTable* table;
  TdbIndex* next;
  TdbExprNode* condition;  // compiled against the table alone, or none
  TdbCode code;            // 0 once dropped while in use, and for temporary indexes
  TdbPool entries;
  uint32_t entryCount;
  uint8_t flags;
  // Cursors and join result lists reading through the index (wider than a byte:
  // 255 cursors may each hold it, and a join may read it more than once).
  uint16_t useCount;
  uint8_t changed;    // set when an entry is added or removed
  uint8_t temporary;  // built for a cursor, dropped with its last cursor
  TdbIndexEntry* root;
  TdbTreeEnds ends;  // the first and last entries, when known
  uint8_t duplicates;  // 0 for a unique index
  uint8_t keyCount;
  TdbIndexKey* keys;  // stored after the index in its record
};

// A key of an order-by or of TDB_CreateIndex: table and field codes, direction
// (0 ascending, 1 descending) and the field position, filled in when resolved.
struct TdbSortKey {
  TdbCode tableCode;
  TdbCode fieldCode;
  uint8_t direction;
  uint8_t position;
};

// At most this many keys in an order-by.
constexpr int TDB_MAX_SORT_KEYS = 16;

// A key by position, as images and temporary indexes give them.
struct TdbKeySpec {
  uint8_t position;
  uint8_t ascending;
};

// Creates an index over the live rows: 3 for code 0 or no keys, 12 when the code
// exists, 7 or 9 for a key naming another table or an unknown field, 18 when
// unique and two rows share their keys, or the condition's compile status.
int TDB_CreateIndex(int32_t slotId, TdbCode table, TdbCode code, std::span<TdbSortKey> keys,
                    const TdbExprNode* parsedCondition, bool unique);
// 3 for code 0, 13 when absent. An index that cursors still read is only marked
// temporary and loses its code; its last cursor drops it.
int TDB_DropIndex(int32_t slotId, TdbCode table, TdbCode code);
// Copies the codes of the table's indexes while *count allows (none without a
// buffer) and sets *count to their number.
int TDB_ListIndexes(int32_t slotId, TdbCode table, TdbCode* codes, uint32_t* count);

// Fills each key's position from its field code; 7 or 9 when it names no field of the table.
int TDB_ResolveSortKeys(const TdbTable* table, std::span<TdbSortKey> keys);
// An empty index over the table, not yet in its list; takes the compiled condition.
int TDB_NewIndex(TdbTable* table, TdbCode code, std::span<const TdbKeySpec> keys,
                 TdbExprNode* condition, bool unique, TdbIndex** created);
// Adds an entry for every live row in row order.
int TDB_IndexAllRows(TdbIndex* index);
// Appends the index at the end of its table's list.
void TDB_LinkIndex(TdbIndex* index);
// Unlinks (when linked) and frees the index, its entries and its condition.
void TDB_DestroyIndex(TdbIndex* index);
// A reader (a cursor or a join's result list) starts or stops reading through an
// index (none does nothing); a temporary index left without readers is destroyed.
void TDB_BeginIndexUse(TdbIndex* index);
void TDB_EndIndexUse(TdbIndex* index);
// Drops every entry; cursors on the index go back before its first entry.
void TDB_EmptyIndex(TdbIndex* index);

// Adds the row (when it satisfies the condition); 18 on a duplicate in a unique index.
int TDB_AddIndexEntry(TdbIndex* index, uint16_t row);
// Unlinks an entry and gives it back; cursors must have been moved off it.
void TDB_RemoveIndexEntry(TdbIndex* index, TdbIndexEntry* entry);
// Moves cursors off the row's entry and removes it (nothing when it has none).
void TDB_RemoveRowEntry(TdbIndex* index, uint16_t row);
// The entry of a row, found through its keys as the row holds them now.
TdbIndexEntry* TDB_FindIndexEntry(const TdbIndex* index, uint16_t row);
void TDB_FillKeys(const TdbIndex* index, uint16_t row, uint32_t* keys);
bool TDB_SameKeys(const TdbIndex* index, const uint32_t* keys, const TdbIndexEntry* entry);

// The first entry of a tree in index order (its right-most) and the last (its
// left-most), or null.
TdbIndexEntry* TDB_TreeFirst(TdbIndexEntry* root);
TdbIndexEntry* TDB_TreeHighest(TdbIndexEntry* root);
// Restores the red-black properties after a red entry was linked in.
void TDB_RebalanceAfterInsert(TdbIndexEntry** root, TdbIndexEntry* entry);
// The same for an entry just linked as the new left-most (highest) or right-most
// (lowest) entry, quicker: rows that come in key order are linked there.
void TDB_RebalanceAtHighest(TdbIndexEntry** root, TdbIndexEntry* entry);
void TDB_RebalanceAtLowest(TdbIndexEntry** root, TdbIndexEntry* entry);

// The placement rule of index trees, for any tree of entries: lower entries go
// right, higher ones left, an equal one to the higher side of the root and the
// lower side below it (18 instead when duplicates are not allowed); then the
// red-black rebalancing. order(a, b) compares two entries in index order. ends
// holds the tree's first and last entries (null members: not known) and is kept.
template <typename Order>
int TDB_PlaceTreeEntry(TdbIndexEntry** root, TdbIndexEntry* entry, bool duplicates, Order order, TdbTreeEnds* ends) {
  entry->left = entry->right = entry->parent = nullptr;
  entry->colour = TDB_RED;
  if (!*root) {
    *root = entry;
    ends->lowest = ends->highest = entry;
    TDB_RebalanceAfterInsert(root, entry);
    return TDB_OK;
  }
  if (ends->usable && !ends->highest) ends->highest = TDB_TreeHighest(*root);
  if (ends->usable && !ends->lowest) ends->lowest = TDB_TreeFirst(*root);
  if (ends->usable && order(entry, ends->highest) > 0) {
    // Above every entry: the descent would go left all the way (rows that come in
    // key order take this path).
    ends->highest->left = entry;
    entry->parent = ends->highest;
    ends->highest = entry;
    TDB_RebalanceAtHighest(root, entry);
    return TDB_OK;
  }
  if (ends->usable && order(entry, ends->lowest) < 0) {
    ends->lowest->right = entry;
    entry->parent = ends->lowest;
    ends->lowest = entry;
    TDB_RebalanceAtLowest(root, entry);
    return TDB_OK;
  }
  TdbIndexEntry* node = *root;
  for (;;) {
    const int compared = order(entry, node);
    if (compared == 0 && !duplicates) return TDB_DUPLICATE_KEY;
    const bool higher = compared == 0 ? node == *root : compared > 0;
    TdbIndexEntry** child = higher ? &node->left : &node->right;
    if (!*child) {
      *child = entry;
      entry->parent = node;
      // An entry equal to an end may land beyond it.
      if (node == ends->highest && higher) ends->highest = entry;
      if (node == ends->lowest && !higher) ends->lowest = entry;
      break;
    }
    node = *child;
  }
  TDB_RebalanceAfterInsert(root, entry);
  return TDB_OK;
}

TdbIndexEntry* TDB_IndexFirst(const TdbIndex* index);
TdbIndexEntry* TDB_IndexLast(const TdbIndex* index);
TdbIndexEntry* TDB_IndexNext(const TdbIndexEntry* entry);
TdbIndexEntry* TDB_IndexPrevious(const TdbIndexEntry* entry);

// The first entry whose first key satisfies "key op value" for a comparison op
// (<, <=, =, >, >=); a scan from it ends at the first entry that fails
// TDB_IndexEntryInSeek. Any other op starts at the first entry and never stops.
TdbIndexEntry* TDB_IndexSeek(const TdbIndex* index, uint32_t op, const TdbOperand& value);
bool TDB_IndexEntryInSeek(const TdbIndex* index, const TdbIndexEntry* entry, uint32_t op,
                          const TdbOperand& value);
