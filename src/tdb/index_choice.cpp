/*
 * Prices the indexes of a table for a condition and a list of sort keys, and can build a temporary
 * index from the result. TDB_ChooseIndex walks the table's list, has TDB_IndexCost price each
 * candidate and keeps the cheapest together with its seek. A seek only narrows the rows read; the
 * condition still has to be tested on them. Sort keys must have their positions resolved first,
 * since their field codes are not looked at here.
 */
#include "tdb/index_choice.h"

#include "tdb/condition.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Puts a scan behind a seek: reading a partial index of 10 entries costs 65545, more than a seek
// in an index of 5000.
constexpr uint32_t WHOLE_INDEX_SCAN = 65535;

// Whether an operand keeps one value while the table at place is scanned:
// constants, fields of earlier tables, and expressions over them.
bool fixedDuringScan(const TdbOperand& operand, uint8_t place) {
  if (operand.kind <= TDB_OPERAND_FLOAT) return true;
  // With place 2, fields of tables 0 and 1 are fixed, while one of table 2 or later is not.
  if (operand.kind == TDB_OPERAND_FIELD) return operand.field.table < place;
  if (!TDB_IsSubNode(operand.kind)) return false;
  const TdbExprNode* node = operand.node;
  return fixedDuringScan(node->left, place) &&
         (node->op == TDB_OP_NONE || fixedDuringScan(node->right, place));
}

bool isKeyField(const TdbOperand& operand, const TdbIndex* index, uint8_t place) {
  return operand.kind == TDB_OPERAND_FIELD && operand.field.table == place &&
         operand.field.field == index->keys[0].position;
}

// Whether a comparison whose key stands on the right may seek in the key's
// order. The comparison runs in its left operand's kind; the seek runs in the
// key's, so they agree only for a field of the key's own type (constants on
// the left were moved to the right when the condition was compiled).
bool mirrorKeepsOrder(const TdbOperand& left, const TdbIndex* index, std::span<TdbTable* const> tables) {
  // An empty tables span fails here for every field, so without tables a key on the right is never
  // sought.
  if (left.kind != TDB_OPERAND_FIELD || left.field.table >= tables.size()) return false;
  const TdbTable* other = tables[left.field.table];
  if (!other || left.field.field >= other->fieldCount) return false;
  return other->fields[left.field.field].type == index->table->fields[index->keys[0].position].type;
}

// A comparison (<, <=, =, >, >=) on the index's first key, the condition itself
// or under "and".
bool findSeek(const TdbExprNode* node, const TdbIndex* index, uint8_t place, std::span<TdbTable* const> tables,
              TdbSeek* seek) {
  const uint32_t row = TDB_OperatorRow(node->op);
  if (row == TDB_OPROW_AND) {
    // The left side is tried first and the first match wins: on key k, "k > 3 and k < 9" seeks
    // with k > 3 alone.
    for (const TdbOperand* side : {&node->left, &node->right})
      if (TDB_IsSubNode(side->kind) && findSeek(side->node, index, place, tables, seek)) return true;
    return false;
  }
  if (row < TDB_OPROW_LESS || row > TDB_OPROW_GREATER_EQUAL) return false;
  if (isKeyField(node->left, index, place) && fixedDuringScan(node->right, place)) {
    *seek = TdbSeek{TDB_OP_COMPARISON | row, node->right};
    return true;
  }
  // The operator is turned round with the sides: "t.x < k" seeks as "k > t.x".
  if (isKeyField(node->right, index, place) && fixedDuringScan(node->left, place) &&
      mirrorKeepsOrder(node->left, index, tables)) {
    *seek = TdbSeek{TDB_MirroredOperator(node->op), node->left};
    return true;
  }
  return false;
}

// Whether the condition holds the index's condition as a whole node, itself or
// under "and" (a node under "or" does not imply it).
bool impliesIndexCondition(const TdbExprNode* node, const TdbExprNode* indexCondition, uint8_t place) {
  if (TDB_SameCondition(node, indexCondition, place)) return true;
  if (TDB_OperatorRow(node->op) != TDB_OPROW_AND) return false;
  for (const TdbOperand* side : {&node->left, &node->right})
    if (TDB_IsSubNode(side->kind) && impliesIndexCondition(side->node, indexCondition, place)) return true;
  return false;
}

// The sort keys must be the leading index keys in the same directions: an index on a ascending, b
// descending serves "a" but neither "b" nor "a" descending.
bool sortKeysLead(const TdbIndex* index, std::span<const TdbSortKey> sortKeys) {
  if (sortKeys.size() > index->keyCount) return false;
  for (size_t k = 0; k < sortKeys.size(); ++k)
    if (sortKeys[k].position != index->keys[k].position ||
        (sortKeys[k].direction == 0) != (index->keys[k].ascending != 0))
      return false;
  return true;
}

}  // namespace

uint32_t TDB_IndexCost(const TdbIndex* index, uint8_t place, const TdbExprNode* condition,
                       std::span<const TdbSortKey> sortKeys, TdbSeek* seek, std::span<TdbTable* const> tables) {
  *seek = TdbSeek{};
  if (!condition && sortKeys.empty()) return TDB_INDEX_UNUSABLE;
  const bool exactlyItsCondition = index->condition && TDB_SameCondition(condition, index->condition, place);
  // A partial index lacks the rows that fail its condition, so reading through it would lose rows
  // unless the wanted condition implies it.
  if (index->condition && !exactlyItsCondition &&
      !(condition && impliesIndexCondition(condition, index->condition, place)))
    return TDB_INDEX_UNUSABLE;
  // Returned before the sort keys are examined, so this cost says nothing about row order. A
  // unique index costs a flat 2 whatever the operator.
  if (condition && findSeek(condition, index, place, tables, seek)) return index->duplicates ? index->entryCount : 2;
  const uint32_t liveRows = index->table->LiveRows();
  // Of 100 live rows, 50 entries cost 65585, while 51 are too many and end as unusable.
  if (index->condition && !exactlyItsCondition && index->entryCount <= liveRows / 2)
    return index->entryCount + WHOLE_INDEX_SCAN;
  if (!condition || exactlyItsCondition) {
    if (sortKeys.empty() || sortKeysLead(index, sortKeys)) return 0;
    if (condition) return 1;
  }
  return TDB_INDEX_UNUSABLE;
}

bool TDB_ChooseIndex(const TdbTable* table, uint8_t place, const TdbExprNode* condition,
                     std::span<const TdbSortKey> sortKeys, TdbIndexChoice* choice, std::span<TdbTable* const> tables) {
  *choice = TdbIndexChoice{};
  for (TdbIndex* index = table->firstIndex; index; index = index->next) {
    if (index->temporary) continue;
    TdbSeek seek;
    const uint32_t cost = TDB_IndexCost(index, place, condition, sortKeys, &seek, tables);
    // Strictly less, so the earlier index in the list wins a tie, and an unusable one never
    // replaces the empty choice.
    if (cost < choice->cost) *choice = TdbIndexChoice{index, cost, seek};
    if (cost == 0) break;
  }
  return choice->index != nullptr;
}

int TDB_CreateTemporaryIndex(TdbTable* table, std::span<const TdbSortKey> sortKeys, const TdbExprNode* condition,
                             const TdbIndexChoice* fill, TdbIndex** created) {
  *created = nullptr;
  TdbKeySpec keys[TDB_MAX_SORT_KEYS];
  size_t keyCount = 0;
  for (const TdbSortKey& key : sortKeys) {
    if (keyCount == TDB_MAX_SORT_KEYS) return TDB_BAD_ARGUMENT;
    keys[keyCount++] = TdbKeySpec{key.position, uint8_t(key.direction == 0)};
  }
  if (keyCount == 0) keys[keyCount++] = TdbKeySpec{TDB_KEY_ROW_NUMBER, 1};
  TdbExprNode* copy = nullptr;
  int status = TDB_CopyCondition(condition, &copy);
  if (status != TDB_OK) return status;
  TdbIndex* index = nullptr;
  if ((status = TDB_NewIndex(table, 0, std::span(keys, keyCount), copy, false, &index)) != TDB_OK) return status;
  index->temporary = 1;
  if (fill && fill->index && fill->seek.op != TDB_OP_NONE) {
    const TdbRowSet noRows{};
    // Evaluated once and without rows: with a single table there are no earlier tables for the
    // value to depend on.
    const TdbOperand value = TDB_EvalOperand(fill->seek.value, noRows);
    // TDB_AddIndexEntry tests the copied condition, so rows in the seek range that fail the rest
    // of it are left out.
    for (TdbIndexEntry* entry = TDB_IndexSeek(fill->index, fill->seek.op, value);
         entry && status == TDB_OK && TDB_IndexEntryInSeek(fill->index, entry, fill->seek.op, value);
         entry = TDB_IndexNext(entry))
      status = TDB_AddIndexEntry(index, entry->row);
  } else {
    status = TDB_IndexAllRows(index);
  }
  if (status != TDB_OK) {
    TDB_DestroyIndex(index);
    return status;
  }
  // Linked only once filled, so a failure above never shows in the table's list.
  TDB_LinkIndex(index);
  *created = index;
  return TDB_OK;
}
