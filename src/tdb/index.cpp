/*
 * Keeps the ordered indexes of a table as red-black trees with one entry per indexed row. The
 * trees are mirrored: the left subtree holds entries later in index order and the right subtree
 * earlier ones, so the right-most entry comes first. TDB_CreateIndex resolves the keys, compiles
 * the optional condition, builds the record through TDB_NewIndex, fills it through
 * TDB_IndexAllRows and links it to its table only once all that has worked. Number keys are copied
 * into the entries, while text and binary keys are read from the rows at each comparison, so a
 * row's entry has to be removed before its indexed bytes change. Seeks find a starting entry, and
 * callers walk on with TDB_IndexNext while TDB_IndexEntryInSeek holds. A use count delays the
 * destruction of a dropped index until its last user ends.
 */
#include "tdb/index.h"

#include <algorithm>
#include <bit>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/compare.h"
#include "tdb/condition.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/memory_hooks.h"
#include "tdb/ordered_run.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// The largest count that fits the uint8_t keyCount; it also sizes the key arrays on the stack in
// TDB_CreateIndex and TDB_FindIndexEntry.
constexpr int MAX_KEYS = 255;

// The keys lie directly behind the TdbIndex in one block. TDB_NewIndex allocates with this size
// and TDB_DestroyIndex has to release with the same one.
size_t recordSize(uint8_t keyCount) { return sizeof(TdbIndex) + keyCount * sizeof(TdbIndexKey); }

// Not for a row number key: its position is a marker, not a place in the fields array, so callers
// test for TDB_KEY_ROW_NUMBER first.
const TdbField& fieldOf(const TdbIndexKey& key) { return key.table->fields[key.position]; }

// Field types up to TDB_FIELD_FLOAT double as operand kinds, so the two enumerations must stay
// aligned. Later field types and row numbers are ordered as unsigned words.
uint32_t keyKind(const TdbIndexKey& key) {
  if (key.position == TDB_KEY_ROW_NUMBER) return TDB_OPERAND_UNSIGNED;
  const uint32_t type = fieldOf(key).type;
  return type <= TDB_FIELD_FLOAT ? type : TDB_OPERAND_UNSIGNED;
}

const uint8_t* keyBytes(const TdbIndexKey& key, uint16_t row) {
  return key.table->Record(row) + fieldOf(key).bitOffset / 8;
}

// Both rows must still hold the bytes they were indexed with, because the entries keep no copy of
// such a key.
int compareByteKey(const TdbIndexKey& key, uint16_t aRow, uint16_t bRow) {
  const size_t width = fieldOf(key).width / 8;
  return key.kind == TDB_OPERAND_TEXT ? TDB_CompareText(keyBytes(key, aRow), keyBytes(key, bRow), width)
                                      : TDB_CompareBytes(keyBytes(key, aRow), keyBytes(key, bRow), width);
}

// Gives -1, 0 or 1 without the overflow a subtraction could have: for 3 and 5 it is 0 - 1 = -1.
// With a NaN both comparisons are false, hence the result 0.
template <typename T>
int threeWay(T a, T b) {
  return (a > b) - (a < b);
}

// Two key lists in index order (each key's direction applied). Numbers compare
// as their kind does (unordered floats equal); text and binary keys in the rows.
int compareKeys(const TdbIndex* index, const uint32_t* a, uint16_t aRow, const uint32_t* b, uint16_t bRow) {
  for (uint8_t k = 0; k < index->keyCount; ++k) {
    const TdbIndexKey& key = index->keys[k];
    int order;
    switch (key.kind) {
      case TDB_OPERAND_SIGNED: order = threeWay(int32_t(a[k]), int32_t(b[k])); break;
      case TDB_OPERAND_UNSIGNED: order = threeWay(a[k], b[k]); break;
      case TDB_OPERAND_FLOAT: order = threeWay(TDB_WordToFloat(a[k]), TDB_WordToFloat(b[k])); break;
      default: order = compareByteKey(key, aRow, bRow); break;
    }
    // The first key that differs decides; later keys only break ties. A descending key flips the
    // sign, so 3 against 5 gives 1 and 3 sorts after 5.
    if (order) return key.ascending ? order : -order;
  }
  return 0;
}

// Puts replacement, which may be null, where old hung below parent; a null parent means old was
// the root. The links of old itself stay as they were, so the caller has to reset or discard them.
void setChild(TdbIndexEntry** root, TdbIndexEntry* parent, TdbIndexEntry* old, TdbIndexEntry* replacement) {
  if (!parent)
    *root = replacement;
  else
    TDB_Child(parent, parent->left != old) = replacement;
  if (replacement) replacement->parent = parent;
}

// Rotates x down to the side given (0: left, x's right child comes up).
void rotate(TdbIndexEntry** root, TdbIndexEntry* x, int down) {
  // The child that comes up must exist. Its inner subtree lies between the two entries in order,
  // so it changes over to x and the index order is unchanged.
  TdbIndexEntry* y = TDB_Child(x, 1 - down);
  TdbIndexEntry* moved = TDB_Child(y, down);
  TDB_Child(x, 1 - down) = moved;
  if (moved) moved->parent = x;
  setChild(root, x->parent, x, y);
  TDB_Child(y, down) = x;
  x->parent = y;
}

// A missing child counts as black, as the red-black rules need.
bool isRed(const TdbIndexEntry* entry) { return entry && entry->colour == TDB_RED; }

// Restores the rule that no red entry has a red parent after z was linked as a red leaf. A red
// uncle moves the problem two levels up; a black one ends it with one or two rotations.
void insertFixup(TdbIndexEntry** root, TdbIndexEntry* z) {
  for (TdbIndexEntry* parent = z->parent; parent && parent->colour == TDB_RED; parent = z->parent) {
    TdbIndexEntry* grand = parent->parent;
    // A red parent without a parent of its own is a red root, which a removal can leave behind.
    // Painting the root black at the end settles it.
    if (!grand) break;
    const int side = parent != grand->left;
    TdbIndexEntry* uncle = TDB_Child(grand, 1 - side);
    // Blackening parent and uncle while reddening the grandparent keeps the black count of each
    // path, but the grandparent may now clash with its own parent, so the loop goes on from there.
    if (isRed(uncle)) {
      parent->colour = uncle->colour = TDB_BLACK;
      grand->colour = TDB_RED;
      z = grand;
      continue;
    }
    // An inner grandchild is first turned to the outside. The rotation makes z the parent of the
    // old parent, so parent must be set to z before the recolouring.
    if (z == TDB_Child(parent, 1 - side)) {
      rotate(root, parent, side);
      parent = z;
    }
    parent->colour = TDB_BLACK;
    grand->colour = TDB_RED;
    rotate(root, grand, 1 - side);
    break;
  }
  (*root)->colour = TDB_BLACK;
}

// insertFixup for an entry linked at an end of the tree: below the left-most
// entry (higher = true) or the right-most. Every ancestor of an end stands on the
// same side of its parent, so the generic case analysis reduces to the uncle's
// colour; the recolouring and rotations are the generic ones.
template <bool higher>
void insertFixupAtEnd(TdbIndexEntry** root, TdbIndexEntry* z) {
  // Needs no test for an inner grandchild: on the edge of the tree z is always the outer one, so a
  // single rotation of the grandparent is enough.
  while (isRed(z->parent) && z->parent->parent) {
    TdbIndexEntry* parent = z->parent;
    TdbIndexEntry* grand = parent->parent;
    TdbIndexEntry* uncle = TDB_Child(grand, higher);
    if (isRed(uncle)) {
      parent->colour = uncle->colour = TDB_BLACK;
      grand->colour = TDB_RED;
      z = grand;
      continue;
    }
    parent->colour = TDB_BLACK;
    grand->colour = TDB_RED;
    rotate(root, grand, higher);
    break;
  }
  (*root)->colour = TDB_BLACK;
}

TdbIndexEntry* rightMost(TdbIndexEntry* entry) {
  while (entry->right) entry = entry->right;
  return entry;
}

TdbIndexEntry* leftMost(TdbIndexEntry* entry) {
  while (entry->left) entry = entry->left;
  return entry;
}

// The first entry in index order for which holds() is true, holds() being false
// for a leading run of entries and true after it.
template <typename Holds>
TdbIndexEntry* firstWhere(const TdbIndex* index, Holds holds) {
  // Earlier entries lie to the right, so a hit is remembered and the search goes right for an
  // earlier one; a miss goes left. Null when holds() is true nowhere. For entries 3, 5, 8 and "at
  // least 4" the result is 5.
  TdbIndexEntry* found = nullptr;
  for (TdbIndexEntry* node = index->root; node;) {
    if (holds(node)) {
      found = node;
      node = node->right;
    } else {
      node = node->left;
    }
  }
  return found;
}

// The first key of an entry against a seek value, before the key's direction;
// *comparable is false for values of another type and unordered floats.
int seekOrder(const TdbIndex* index, const TdbIndexEntry* entry, const TdbOperand& value, bool* comparable) {
  // Only the first key takes part in a seek; further keys of the index merely order the entries
  // that tie on it.
  const TdbIndexKey& key = index->keys[0];
  const uint32_t kind = keyKind(key);
  const bool valueIsBytes = value.kind == TDB_OPERAND_TEXT || value.kind == TDB_OPERAND_BINARY;
  if (kind == TDB_OPERAND_TEXT || kind == TDB_OPERAND_BINARY) {
    *comparable = valueIsBytes && value.address;
    if (!*comparable) return 0;
    size_t limit = fieldOf(key).width / 8;
    // A text value counts one byte more than its length, a binary value just its length. Against a
    // field of 10 bytes, a text of length 3 gives a limit of 4 and a binary value of 3 bytes a
    // limit of 3, so the rest of a binary field is not looked at.
    const size_t valueBytes = value.kind == TDB_OPERAND_TEXT ? size_t(value.length) + 1 : value.length;
    if (valueBytes < limit) limit = valueBytes;
    return kind == TDB_OPERAND_TEXT ? TDB_CompareText(keyBytes(key, entry->row), value.address, limit)
                                    : TDB_CompareBytes(keyBytes(key, entry->row), value.address, limit);
  }
  *comparable = TDB_IsNumberKind(value.kind);
  if (!*comparable) return 0;
  bool unordered = false;
  const int order = TDB_CompareNumbers(kind, entry->Keys()[0], value.kind, value.word, &unordered);
  *comparable = !unordered;
  return order;
}

// Passes over temporary indexes, so a dropped index that is still in use can't be found, and its
// code is free for a new index.
TdbIndex* findIndex(const TdbTable* table, TdbCode code) {
  for (TdbIndex* index = table->firstIndex; index; index = index->next)
    if (index->code == code && !index->temporary) return index;
  return nullptr;
}

}  // namespace

// Writes the field position into each key of the caller's span. A table code of 0 matches any
// table. After an error the keys before the bad one are already resolved, so the positions are of
// use only on TDB_OK.
int TDB_ResolveSortKeys(const TdbTable* table, std::span<TdbSortKey> keys) {
  for (TdbSortKey& key : keys) {
    if (key.tableCode != 0 && key.tableCode != table->code) {
      PRINT_print(PRINT_GENERAL, "TDB_ResolveSortKeys - key of table %s on table %s\n",
                  TDB_CodeText(key.tableCode).text, TDB_CodeText(table->code).text);
      return TDB_NO_TABLE;
    }
    key.position = TDB_FindField(table, key.fieldCode);
    if (key.position == TDB_FIELD_NONE) {
      PRINT_print(PRINT_GENERAL, "TDB_ResolveSortKeys - no field %s in table %s\n",
                  TDB_CodeText(key.fieldCode).text, TDB_CodeText(table->code).text);
      return TDB_NO_FIELD;
    }
  }
  return TDB_OK;
}

// Takes over condition in every case: it is freed here on failure and by TDB_DestroyIndex later
// on. The new index is empty and not yet in the table's list; filling it and calling TDB_LinkIndex
// are left to the caller.
int TDB_NewIndex(TdbTable* table, TdbCode code, std::span<const TdbKeySpec> keys, TdbExprNode* condition,
                 bool unique, TdbIndex** created) {
  *created = nullptr;
  int status = TDB_OK;
  if (keys.empty() || keys.size() > MAX_KEYS) status = TDB_BAD_ARGUMENT;
  for (const TdbKeySpec& key : keys)
    if (key.position >= table->fieldCount && key.position != TDB_KEY_ROW_NUMBER) status = TDB_NO_FIELD;
  TdbIndex* index = nullptr;
  // For more than 255 keys this cast would wrap, but status is already an error then and the value
  // goes unused.
  const uint8_t keyCount = uint8_t(keys.size());
  // Indexes of one or two keys come from the engine's shared pool, larger ones from the table
  // slot's memory. TDB_INDEX_FROM_POOL records the choice, since TDB_DestroyIndex must return the
  // record to the same source.
  const bool fromPool = keyCount <= 2;
  if (status == TDB_OK) {
    void* record = nullptr;
    status = fromPool ? TDB_PoolTake(&TDB_Engine().indexes, &record)
                      : TDB_Allocate(table->slot->context, recordSize(keyCount), &record, "TDB_CreateIndex");
    index = static_cast<TdbIndex*>(record);
  }
  if (status != TDB_OK) {
    TDB_FreeCondition(condition);
    return status;
  }
  // The root, entry count, use count and temporary mark are not assigned below, so the record has
  // to arrive with them zeroed.
  index->table = table;
  index->condition = condition;
  index->code = code;
  index->flags = fromPool ? TDB_INDEX_FROM_POOL : 0;
  index->ends = TdbTreeEnds{};
  index->duplicates = !unique;
  index->keyCount = keyCount;
  index->keys = reinterpret_cast<TdbIndexKey*>(index + 1);
  for (uint8_t k = 0; k < keyCount; ++k) {
    index->keys[k] = TdbIndexKey{table, keys[k].position, keys[k].ascending, 0};
    // The kind is worked out once and kept, because compareKeys reads it for each comparison. It
    // needs the table and position stored by the line before.
    index->keys[k].kind = uint8_t(keyKind(index->keys[k]));
    if (keys[k].position != TDB_KEY_ROW_NUMBER && fieldOf(index->keys[k]).type <= TDB_FIELD_BINARY)
      index->flags |= TDB_INDEX_BYTE_KEYS;
    // An unordered float compares equal to every value, so the known ends of the tree can't be
    // relied on to place an entry.
    if (index->keys[k].kind == TDB_OPERAND_FLOAT) index->ends.usable = false;
  }
  const uint32_t entrySize = uint32_t(TDB_IndexEntrySize(keyCount));
  // A conditional index is expected to hold about a quarter of the rows: a capacity of 1000 gives
  // 1005 entries without a condition and 255 with one. This is a starting size only.
  const uint32_t initial = (condition ? table->capacity / 4u : table->capacity) + 5u;
  status = TDB_PoolCreate(&index->entries, table->slot->context, entrySize, initial, 100);
  if (status != TDB_OK) {
    // Frees the condition as well, so this path must not call TDB_FreeCondition again.
    TDB_DestroyIndex(index);
    return status;
  }
  *created = index;
  return TDB_OK;
}

void TDB_LinkIndex(TdbIndex* index) {
  // Appends at the end, so TDB_ListIndexes reports indexes in the order they were linked.
  TdbIndex** link = &index->table->firstIndex;
  while (*link) link = &(*link)->next;
  *link = index;
  index->next = nullptr;
}

// Also works for an index that was never linked, as after a failed build: the search then finds
// nothing to unhook. Pointers to the index or its entries are invalid afterwards.
void TDB_DestroyIndex(TdbIndex* index) {
  TdbTable* table = index->table;
  for (TdbIndex** link = &table->firstIndex; *link; link = &(*link)->next)
    if (*link == index) {
      *link = index->next;
      break;
    }
  TDB_PoolDestroy(&index->entries);
  TDB_FreeCondition(index->condition);
  if (index->flags & TDB_INDEX_FROM_POOL)
    TDB_PoolGiveBack(&TDB_Engine().indexes, index);
  else
    TDB_Release(table->slot->context, index, recordSize(index->keyCount));
}

void TDB_BeginIndexUse(TdbIndex* index) {
  if (index) ++index->useCount;
}

// The last user of a dropped index destroys it here, so the caller must not touch the index after
// this call. The use count is never taken below zero.
void TDB_EndIndexUse(TdbIndex* index) {
  if (!index) return;
  if (index->useCount) --index->useCount;
  if (index->temporary && index->useCount == 0) TDB_DestroyIndex(index);
}

void TDB_EmptyIndex(TdbIndex* index) {
  // Cursors go first, while the entries they may stand on still exist. The reset of the pool then
  // gives up all entries at once, without unlinking them one by one.
  TDB_ResetCursorsOnIndex(index);
  TDB_PoolReset(&index->entries);
  index->root = nullptr;
  // Only the two pointers are cleared; ends.usable depends on the key kinds, which stay the same.
  index->ends.lowest = index->ends.highest = nullptr;
  index->entryCount = 0;
  index->changed = 1;
}

int TDB_CreateIndex(int32_t slotId, TdbCode tableCode, TdbCode code, std::span<TdbSortKey> keys,
                    const TdbExprNode* parsedCondition, bool unique) {
  TdbTable* table = nullptr;
  int status = TDB_LookupTable(slotId, tableCode, &table);
  if (status != TDB_OK) return status;
  // The limit on the key count also protects the fixed specs array below.
  if (code == 0 || keys.empty() || keys.size() > MAX_KEYS) return TDB_BAD_ARGUMENT;
  if (findIndex(table, code)) return TDB_INDEX_EXISTS;
  if ((status = TDB_ResolveSortKeys(table, keys)) != TDB_OK) return status;
  TdbKeySpec specs[MAX_KEYS];
  // Direction 0 means ascending, any other value descending.
  for (size_t k = 0; k < keys.size(); ++k) specs[k] = TdbKeySpec{keys[k].position, uint8_t(keys[k].direction == 0)};
  TdbExprNode* condition = nullptr;
  TdbTable* const tables[1] = {table};
  if ((status = TDB_CompileCondition(parsedCondition, &condition, tables, true)) != TDB_OK) return status;
  TdbIndex* index = nullptr;
  // From here on the condition belongs to TDB_NewIndex or the index, so no later error path frees
  // it separately.
  status = TDB_NewIndex(table, code, std::span(specs, keys.size()), condition, unique, &index);
  // The index is still unlinked at this point, so a failed fill leaves the table's list as it was.
  if (status == TDB_OK && (status = TDB_IndexAllRows(index)) != TDB_OK) TDB_DestroyIndex(index);
  if (status != TDB_OK) return status;
  TDB_LinkIndex(index);
  return TDB_OK;
}

int TDB_DropIndex(int32_t slotId, TdbCode tableCode, TdbCode code) {
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, tableCode, &table);
  if (status != TDB_OK) return status;
  if (code == 0) return TDB_BAD_ARGUMENT;
  TdbIndex* index = findIndex(table, code);
  if (!index) return TDB_NO_INDEX;
  // An index in use stays in the table's list but loses its code and becomes temporary, which
  // hides it from findIndex and TDB_ListIndexes. The last TDB_EndIndexUse destroys it.
  if (index->useCount) {
    index->temporary = 1;
    index->code = 0;
  } else {
    TDB_DestroyIndex(index);
  }
  return TDB_OK;
}

// On entry *count is the room in codes, on return the number of indexes that exist. With room for
// 3 and 5 indexes, 3 codes are written and *count becomes 5. A null codes just counts them.
int TDB_ListIndexes(int32_t slotId, TdbCode tableCode, TdbCode* codes, uint32_t* count) {
  if (!count) return TDB_BAD_ARGUMENT;
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, tableCode, &table);
  if (status != TDB_OK) return status;
  uint32_t listed = 0;
  for (const TdbIndex* index = table->firstIndex; index; index = index->next) {
    if (index->temporary) continue;
    if (codes && listed < *count) codes[listed] = index->code;
    ++listed;
  }
  *count = listed;
  return TDB_OK;
}

// Builds the key words as an entry stores them, so that a row can be compared with entries already
// in the tree. Keys must have room for keyCount words.
void TDB_FillKeys(const TdbIndex* index, uint16_t row, uint32_t* keys) {
  const uint8_t* record = index->table->Record(row);
  for (uint8_t k = 0; k < index->keyCount; ++k) {
    const TdbIndexKey& key = index->keys[k];
    if (key.position == TDB_KEY_ROW_NUMBER) {
      keys[k] = row;
      continue;
    }
    const TdbField& field = fieldOf(key);
    // Text and binary keys get 0 as a placeholder; compareKeys goes to the rows for them. Signed
    // fields are read with the sign flag, so that the int32_t comparison gets the right value.
    keys[k] = field.type <= TDB_FIELD_BINARY
                  ? 0
                  : TDB_ReadBits(record, field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED);
  }
}

bool TDB_SameKeys(const TdbIndex* index, const uint32_t* keys, const TdbIndexEntry* entry) {
  // The stored words of text and binary keys are all 0 and would look equal for different rows, so
  // the answer is false, meaning "not known to be the same".
  if (index->flags & TDB_INDEX_BYTE_KEYS) return false;
  for (uint8_t k = 0; k < index->keyCount; ++k)
    if (keys[k] != entry->Keys()[k]) return false;
  return true;
}

namespace {

// Calls use(order) with the entry order of an index of one number key (most
// indexes), which compares the entries' key words inline; false for any other.
template <typename Use>
bool withNumberKeyOrder(const TdbIndex* index, Use use) {
  // The callback receives a different lambda type for each kind, so the code it calls is compiled
  // once per order and the kind is not tested again for each comparison.
  if (index->keyCount != 1) return false;
  const int direction = index->keys[0].ascending ? 1 : -1;
  switch (index->keys[0].kind) {
    case TDB_OPERAND_SIGNED:
      use([direction](const TdbIndexEntry* a, const TdbIndexEntry* b) {
        return direction * threeWay(int32_t(a->Keys()[0]), int32_t(b->Keys()[0]));
      });
      return true;
    case TDB_OPERAND_UNSIGNED:
      use([direction](const TdbIndexEntry* a, const TdbIndexEntry* b) {
        return direction * threeWay(a->Keys()[0], b->Keys()[0]);
      });
      return true;
    case TDB_OPERAND_FLOAT:
      use([direction](const TdbIndexEntry* a, const TdbIndexEntry* b) {
        return direction * threeWay(TDB_WordToFloat(a->Keys()[0]), TDB_WordToFloat(b->Keys()[0]));
      });
      return true;
    default: return false;
  }
}

// With a single number key the inline order is used. Otherwise withNumberKeyOrder returns false
// without having called the callback, and compareKeys takes over, so the entry is placed just
// once.
int placeEntry(TdbIndex* index, TdbIndexEntry* entry) {
  int status = TDB_OK;
  const bool placed = withNumberKeyOrder(index, [&](auto order) {
    status = TDB_PlaceTreeEntry(&index->root, entry, index->duplicates, order, &index->ends);
  });
  if (placed) return status;
  return TDB_PlaceTreeEntry(&index->root, entry, index->duplicates, [index](const TdbIndexEntry* a, const TdbIndexEntry* b) {
    return compareKeys(index, a->Keys(), a->row, b->Keys(), b->row);
  }, &index->ends);
}

// The lowest entry in index order of each key value placed so far, for a build
// of one integer key with duplicates allowed. Such a tree always holds its equal
// keys together in index order; while the root's key differs, the descent takes
// a new entry just below the lowest of its equals (in the one free child slot
// between that entry and its predecessor), and an entry equal to the root goes
// next above it. So the descent is needed only for a value not seen before, or
// not kept here once this table of values is half full. A fixed table on the
// stack: nothing to allocate, nothing to fail.
class LowestOfKey {
 public:
  // Doubles from 16 up to twice the row count or 512: 100 rows give 256 slots. The size has to be
  // a power of two for the mask in Find and the shift in hash.
  explicit LowestOfKey(uint32_t rows) {
    while (size < SLOTS && size < 2 * rows) size *= 2;
    std::fill(slots, slots + size, Slot{});
  }

  // The lowest entry of the value, or null when it is not kept.
  TdbIndexEntry** Find(uint32_t key) {
    // Linear probing ends at a slot with a null entry. There always is one, since Add fills at
    // most half the slots. The result points into the slot, so placeEqual can replace the entry in
    // place.
    for (uint32_t at = hash(key);; at = (at + 1) & (size - 1)) {
      if (!slots[at].lowest) return nullptr;
      if (slots[at].key == key) return &slots[at].lowest;
    }
  }

  // Keeps a value seen for the first time while at most half the slots are used.
  void Add(uint32_t key, TdbIndexEntry* lowest) {
    // With 16 slots the ninth addition is refused. As count never falls, each later one is refused
    // too, so a value turned away once can't come back with an entry that is not its lowest.
    if (2 * (count + 1) > size) return;
    // A value added twice would take a second slot, but Find meets the older one first. In a run
    // in index order the older entry is the lowest, so the answer stays right.
    uint32_t at = hash(key);
    while (slots[at].lowest) at = (at + 1) & (size - 1);
    slots[at] = Slot{key, lowest};
    ++count;
  }

 private:
  static constexpr uint32_t SLOTS = 512;
  struct Slot {
    uint32_t key = 0;
    TdbIndexEntry* lowest = nullptr;
  };

  // Keeps the top bits of the product: for 16 slots the shift is 28, giving 0 to 15.
  uint32_t hash(uint32_t key) const { return (key * 0x9E3779B1u) >> (32 - std::countr_zero(size)); }

  Slot slots[SLOTS];
  uint32_t size = 16;
  uint32_t count = 0;
};

// Links an entry below a parent whose child slot on that side is free, keeps the
// tree's ends, and rebalances.
void linkEntry(TdbIndex* index, TdbIndexEntry* parent, bool higher, TdbIndexEntry* entry) {
  (higher ? parent->left : parent->right) = entry;
  // The entry must come with null children and red colour, because insertFixup takes it for a
  // fresh red leaf.
  entry->parent = parent;
  // An end moves only if the entry was linked beyond it. After a removal has set an end to null,
  // no parent matches and it stays null.
  if (higher && parent == index->ends.highest) index->ends.highest = entry;
  if (!higher && parent == index->ends.lowest) index->ends.lowest = entry;
  insertFixup(&index->root, entry);
}

// Places an entry whose key value the tree holds already, where the descent
// would: next above an equal root, else just below the lowest of its equals.
void placeEqual(TdbIndex* index, TdbIndexEntry* entry, TdbIndexEntry** lowest) {
  // A null lowest is allowed only if the root holds the same value; the other branch dereferences
  // it.
  TdbIndexEntry* root = index->root;
  if (root->Keys()[0] == entry->Keys()[0]) {
    if (!root->left) return linkEntry(index, root, true, entry);
    return linkEntry(index, rightMost(root->left), false, entry);
  }
  // The slot is updated before linking: the new entry goes below the old lowest and is now the
  // lowest of its value. It becomes the right child if that place is free, else the left child of
  // the entry just before it in order, whose left place must be empty.
  TdbIndexEntry* next = *lowest;
  *lowest = entry;
  if (!next->right) return linkEntry(index, next, false, entry);
  linkEntry(index, leftMost(next->right), true, entry);
}

// The live rows an index of one number key holds, in row order, each as an
// entry taken from the index's pool with its row and key filled in.
class KeyedRows {
 public:
  // A row number key has no field, so an empty TdbField stands in and is never read from the
  // record. The place of the deleted bit is split into byte and shift once, not for each row.
  explicit KeyedRows(TdbIndex* index)
      : index(index),
        table(index->table),
        byRow(index->keys[0].position == TDB_KEY_ROW_NUMBER),
        field(byRow ? TdbField{} : fieldOf(index->keys[0])),
        isSigned(field.type == TDB_FIELD_SIGNED),
        deletedByte(table->deletedBit / 8),
        deletedShift(table->deletedBit % 8) {}

  // The next row's entry in *entry, or null after the last row; 2 when the
  // pool cannot grow.
  int Next(TdbIndexEntry** entry) {
    *entry = nullptr;
    const TdbExprNode* condition = index->condition;
    const uint16_t rowsUsed = table->rowsUsed;
    for (; row < rowsUsed; ++row) {
      const uint8_t* record = table->Record(row);
      // Deleted rows and rows that fail the condition are skipped before an entry is taken, so
      // nothing has to be given back for them.
      if ((record[deletedByte] >> deletedShift) & 1) continue;
      if (condition && !TDB_RowSatisfies(condition, table, row)) continue;
      // The entry's links and colour hold leftovers; only row and key are set here, and whoever
      // places the entry must set the rest.
      const int status = TDB_PoolTakeUncleared(&index->entries, entry);
      if (status != TDB_OK) return status;
      (*entry)->row = row;
      (*entry)->Keys()[0] = byRow ? row : TDB_ReadBits(record, field.bitOffset, field.width, isSigned);
      // The return skips the loop's own increment, so the row is advanced here; without it the
      // next call would deliver the same row again.
      ++row;
      return TDB_OK;
    }
    return TDB_OK;
  }

 private:
  TdbIndex* index;
  TdbTable* table;
  const bool byRow;
  const TdbField field;
  const bool isSigned;
  const uint32_t deletedByte;
  const uint32_t deletedShift;
  uint16_t row = 0;
};

// TDB_IndexAllRows for an index of one number key, with its order inline. The
// lowest entries of equal keys serve only an integer key of an index that was
// empty and allows duplicates (a float key may be unordered, equal to every
// value).
template <typename Order>
int indexAllRowsOfNumberKey(TdbIndex* index, Order order) {
  const TdbIndexKey& key = index->keys[0];
  // Row numbers are unique, so there are no equals to keep for them.
  const bool equalsKept =
      index->duplicates && !index->root && key.position != TDB_KEY_ROW_NUMBER && key.kind != TDB_OPERAND_FLOAT;
  LowestOfKey lowestOf(equalsKept ? index->table->rowsUsed : 0);
  KeyedRows rows(index);
  TdbIndexEntry* entry = nullptr;
  int status = rows.Next(&entry);
  uint32_t added = 0;
  // Rows in key order from the start build their part of the tree at once.
  if (!index->root) {
    TdbOrderedRun run;
    // The loop stops with the first entry that does not extend the run still in hand; the second
    // loop places that one before it asks for another. Keys 2, 5, 9, 4 give a run of three, and 4
    // is placed singly.
    for (; status == TDB_OK && entry && run.Extends(entry, order); status = rows.Next(&entry)) {
      run.Append(entry, order);
      if (equalsKept) lowestOf.Add(entry->Keys()[0], entry);
    }
    added = run.Count();
    // Runs even if the pool failed on the way, so that the entries already taken are in the tree
    // and agree with the count added below.
    run.Build(&index->root, &index->ends);
  }
  for (; status == TDB_OK && entry; status = rows.Next(&entry)) {
    entry->left = entry->right = entry->parent = nullptr;
    const uint32_t value = entry->Keys()[0];
    TdbIndexEntry** lowest = equalsKept ? lowestOf.Find(value) : nullptr;
    // The table is asked first, but a value missing there may still equal the root, which
    // placeEqual handles without it. Reading the root relies on the run having placed at least one
    // entry.
    if (lowest || (equalsKept && index->root->Keys()[0] == value)) {
      entry->colour = TDB_RED;
      placeEqual(index, entry, lowest);
    } else {
      status = TDB_PlaceTreeEntry(&index->root, entry, index->duplicates, order, &index->ends);
      if (status != TDB_OK) {
        // The refused entry goes back to the pool and is not counted; those placed before it stay,
        // and the caller decides what becomes of the index.
        TDB_PoolGiveBack(&index->entries, entry);
        break;
      }
      if (equalsKept) lowestOf.Add(value, entry);
    }
    ++added;
  }
  if (added) index->changed = 1;
  index->entryCount += added;
  return status;
}

}  // namespace

// An index of several keys, or of a text or binary key, is filled row by row. After an error the
// entries added so far remain, which is why TDB_CreateIndex destroys the index.
int TDB_IndexAllRows(TdbIndex* index) {
  int status = TDB_OK;
  if (withNumberKeyOrder(index, [&](auto order) { status = indexAllRowsOfNumberKey(index, order); })) return status;
  const TdbTable* table = index->table;
  for (uint16_t row = 0; row < table->rowsUsed; ++row) {
    if (TDB_IsRowDeleted(table, row)) continue;
    if ((status = TDB_AddIndexEntry(index, row)) != TDB_OK) return status;
  }
  return TDB_OK;
}

int TDB_AddIndexEntry(TdbIndex* index, uint16_t row) {
  // A row outside the condition is no error: the result is TDB_OK with no entry added.
  if (index->condition && !TDB_RowSatisfies(index->condition, index->table, row)) return TDB_OK;
  TdbIndexEntry* entry = nullptr;
  const int status = TDB_PoolTake(&index->entries, &entry);
  if (status != TDB_OK) return status;
  entry->row = row;
  const TdbIndexKey& first = index->keys[0];
  // A shortcut for a single number field that stores the same word TDB_FillKeys would.
  if (index->keyCount == 1 && first.position != TDB_KEY_ROW_NUMBER && first.kind >= TDB_OPERAND_SIGNED) {
    const TdbField& field = fieldOf(first);
    entry->Keys()[0] = TDB_ReadBits(index->table->Record(row), field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED);
  } else {
    TDB_FillKeys(index, row, entry->Keys());
  }
  const int placed = placeEntry(index, entry);
  // The entry was not linked, so returning it to the pool leaves index, count and changed mark
  // untouched.
  if (placed != TDB_OK) {
    TDB_PoolGiveBack(&index->entries, entry);
    return placed;
  }
  index->changed = 1;
  ++index->entryCount;
  return TDB_OK;
}

// Unlinks by moving entries, not by copying their contents, so pointers to other entries stay
// valid. It does no rebalancing. Cursors standing on the entry must be moved away beforehand, as
// TDB_RemoveRowEntry does.
void TDB_RemoveIndexEntry(TdbIndex* index, TdbIndexEntry* entry) {
  // A removed end is forgotten, not replaced by its neighbour, so that no pointer to a returned
  // entry remains.
  if (entry == index->ends.lowest) index->ends.lowest = nullptr;
  if (entry == index->ends.highest) index->ends.highest = nullptr;
  if (!entry->left) {
    setChild(&index->root, entry->parent, entry, entry->right);
  } else {
    // The next entry in index order takes the place of the removed one. Being right-most in its
    // subtree it has no right child, so its left child can fill the gap it leaves and its right
    // link is free for the removed entry's right subtree.
    TdbIndexEntry* successor = rightMost(entry->left);
    if (successor != entry->left) {
      successor->parent->right = successor->left;
      if (successor->left) successor->left->parent = successor->parent;
      successor->left = entry->left;
      entry->left->parent = successor;
    }
    successor->right = entry->right;
    if (entry->right) entry->right->parent = successor;
    setChild(&index->root, entry->parent, entry, successor);
    // Taking over the colour keeps the colouring above and beside this place as it was.
    successor->colour = entry->colour;
  }
  TDB_PoolGiveBack(&index->entries, entry);
  index->changed = 1;
  --index->entryCount;
}

// Call it while the row still holds its indexed values, since the entry is looked up by them. A
// row without an entry, such as one outside the condition, is left alone.
void TDB_RemoveRowEntry(TdbIndex* index, uint16_t row) {
  TdbIndexEntry* entry = TDB_FindIndexEntry(index, row);
  if (!entry) return;
  // Comes before the unlinking, while the entry and its neighbours are still connected.
  TDB_MoveCursorsOffEntry(index, entry);
  TDB_RemoveIndexEntry(index, entry);
}

TdbIndexEntry* TDB_FindIndexEntry(const TdbIndex* index, uint16_t row) {
  uint32_t keys[MAX_KEYS];
  TDB_FillKeys(index, row, keys);
  TdbIndexEntry* entry = firstWhere(index, [&](const TdbIndexEntry* node) {
    return compareKeys(index, node->Keys(), node->row, keys, row) >= 0;
  });
  // Equal keys stand next to each other, so the walk from the first of them ends at the wanted row
  // or the first different key. Its length grows with the number of equals.
  for (; entry && compareKeys(index, entry->Keys(), entry->row, keys, row) == 0; entry = TDB_IndexNext(entry))
    if (entry->row == row) return entry;
  return nullptr;
}

void TDB_RebalanceAfterInsert(TdbIndexEntry** root, TdbIndexEntry* entry) { insertFixup(root, entry); }

void TDB_RebalanceAtHighest(TdbIndexEntry** root, TdbIndexEntry* entry) { insertFixupAtEnd<true>(root, entry); }

void TDB_RebalanceAtLowest(TdbIndexEntry** root, TdbIndexEntry* entry) { insertFixupAtEnd<false>(root, entry); }

TdbIndexEntry* TDB_TreeFirst(TdbIndexEntry* root) { return root ? rightMost(root) : nullptr; }

TdbIndexEntry* TDB_TreeHighest(TdbIndexEntry* root) { return root ? leftMost(root) : nullptr; }

TdbIndexEntry* TDB_IndexFirst(const TdbIndex* index) { return index->root ? rightMost(index->root) : nullptr; }

TdbIndexEntry* TDB_IndexLast(const TdbIndex* index) { return index->root ? leftMost(index->root) : nullptr; }

// The next entry is the right-most of the left subtree, or else the first ancestor reached from
// its right side. Null after the last entry.
TdbIndexEntry* TDB_IndexNext(const TdbIndexEntry* entry) {
  if (entry->left) return rightMost(entry->left);
  while (entry->parent && entry == entry->parent->left) entry = entry->parent;
  return entry->parent;
}

// The mirror image of TDB_IndexNext; null before the first entry.
TdbIndexEntry* TDB_IndexPrevious(const TdbIndexEntry* entry) {
  if (entry->right) return leftMost(entry->right);
  while (entry->parent && entry == entry->parent->right) entry = entry->parent;
  return entry->parent;
}

// Returns the first entry in index order that the operator accepts, or null. For ascending keys 3,
// 5, 8, "greater than 5" starts at 8 and "less than 5" at 3.
TdbIndexEntry* TDB_IndexSeek(const TdbIndex* index, uint32_t op, const TdbOperand& value) {
  const uint32_t row = TDB_OperatorRow(op);
  const bool ascending = index->keys[0].ascending;
  // Index order against the value: negative before the entries equal to it.
  auto indexOrder = [&](const TdbIndexEntry* entry, bool* comparable) {
    const int order = seekOrder(index, entry, value, comparable);
    return ascending ? order : -order;
  };
  auto firstFrom = [&](bool strictlyAfter) {
    return firstWhere(index, [&](const TdbIndexEntry* entry) {
      bool comparable = false;
      const int order = indexOrder(entry, &comparable);
      // Entries not comparable with the value count as lying before it, so a value of the wrong
      // type finds nothing.
      return comparable && (strictlyAfter ? order > 0 : order >= 0);
    });
  };
  const bool below = row == TDB_OPROW_LESS || row == TDB_OPROW_LESS_EQUAL;
  const bool above = row == TDB_OPROW_GREATER || row == TDB_OPROW_GREATER_EQUAL;
  if (row == TDB_OPROW_EQUAL) {
    TdbIndexEntry* entry = firstFrom(false);
    // The entry found may lie beyond the value: seeking 6 among 3, 5, 8 lands on 8, which this
    // check rejects.
    return entry && TDB_IndexEntryInSeek(index, entry, op, value) ? entry : nullptr;
  }
  // The accepted entries stand at the start of the index here, so if the first one fails, none is
  // returned.
  if ((below && ascending) || (above && !ascending)) {
    TdbIndexEntry* entry = TDB_IndexFirst(index);
    return entry && TDB_IndexEntryInSeek(index, entry, op, value) ? entry : nullptr;
  }
  if (below || above) return firstFrom(row == TDB_OPROW_LESS || row == TDB_OPROW_GREATER);
  // Other operators don't narrow the range: the walk covers the whole index, and
  // TDB_IndexEntryInSeek accepts each entry.
  return TDB_IndexFirst(index);
}

bool TDB_IndexEntryInSeek(const TdbIndex* index, const TdbIndexEntry* entry, uint32_t op,
                          const TdbOperand& value) {
  const uint32_t row = TDB_OperatorRow(op);
  // TDB_IndexSeek's equality check depends on TDB_OPROW_EQUAL lying within this range; outside it
  // each entry would be accepted.
  if (row < TDB_OPROW_LESS || row > TDB_OPROW_GREATER_EQUAL) return true;
  bool comparable = false;
  // The order is used without the key's direction, because the operator speaks of the values and
  // not of their place in the index.
  const int order = seekOrder(index, entry, value, &comparable);
  return comparable && TDB_OrderSatisfies(row, order);
}
