// Checks that an index's tree is the one adding its rows one at a time builds.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tdb/condition.h"
#include "tdb/index.h"
#include "tdb/status.h"
#include "tdb/table.h"

// Two trees alike node by node: rows, key words, colours and links. The path
// names the node in failure messages (L and R steps from the root).
inline void ExpectSameTree(const TdbIndexEntry* built, const TdbIndexEntry* reference, const TdbIndexEntry* parent,
                           uint8_t keyCount, std::string& path) {
  ASSERT_EQ(built == nullptr, reference == nullptr) << path;
  if (!built) return;
  ASSERT_EQ(built->row, reference->row) << path;
  ASSERT_EQ(built->colour, reference->colour) << path;
  ASSERT_EQ(built->parent, parent) << path;
  for (uint8_t k = 0; k < keyCount; ++k) ASSERT_EQ(built->Keys()[k], reference->Keys()[k]) << path;
  path.push_back('L');
  ExpectSameTree(built->left, reference->left, built, keyCount, path);
  path.back() = 'R';
  ExpectSameTree(built->right, reference->right, built, keyCount, path);
  path.pop_back();
}

// The black entries on every path down from an entry, or -1 when two paths
// differ or a red entry has a red child.
inline int BlackHeight(const TdbIndexEntry* entry) {
  if (!entry) return 0;
  const int left = BlackHeight(entry->left), right = BlackHeight(entry->right);
  const bool redPair = entry->colour == TDB_RED && ((entry->left && entry->left->colour == TDB_RED) ||
                                                     (entry->right && entry->right->colour == TDB_RED));
  if (left < 0 || left != right || redPair) return -1;
  return left + (entry->colour == TDB_BLACK);
}

// The built index against a new index of the same keys and condition that adds
// the table's live rows one at a time in row order: the same tree, entry count
// and ends, and the red-black rules kept.
inline void ExpectTreeOfAddingRowsOneByOne(const TdbIndex* built, const std::string& where) {
  TdbKeySpec keys[2];
  ASSERT_LE(built->keyCount, 2) << where;
  for (uint8_t k = 0; k < built->keyCount; ++k) keys[k] = TdbKeySpec{built->keys[k].position, built->keys[k].ascending};
  TdbExprNode* condition = nullptr;
  if (built->condition) {
    ASSERT_EQ(TDB_CopyCondition(built->condition, &condition), TDB_OK) << where;
  }
  TdbIndex* reference = nullptr;
  ASSERT_EQ(TDB_NewIndex(built->table, 0, std::span(keys, built->keyCount), condition, !built->duplicates, &reference),
            TDB_OK)
      << where;
  for (uint16_t row = 0; row < built->table->rowsUsed; ++row)
    if (TDB_IsRowLive(built->table, row)) {
      EXPECT_EQ(TDB_AddIndexEntry(reference, row), TDB_OK) << where;
    }
  EXPECT_EQ(built->entryCount, reference->entryCount) << where;
  std::string path = where + " ";
  ExpectSameTree(built->root, reference->root, nullptr, built->keyCount, path);
  EXPECT_GE(BlackHeight(built->root), 0) << where;
  EXPECT_TRUE(!built->root || built->root->colour == TDB_BLACK) << where;
  EXPECT_EQ(built->ends.lowest ? built->ends.lowest->row : -1, reference->ends.lowest ? reference->ends.lowest->row : -1)
      << where;
  EXPECT_EQ(built->ends.highest ? built->ends.highest->row : -1,
            reference->ends.highest ? reference->ends.highest->row : -1)
      << where;
  TDB_DestroyIndex(reference);
}
