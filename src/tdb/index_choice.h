#pragma once
// Choosing an index for a table of a statement: each index gets a cost from the
// table's condition and the cursor's sort keys, the lowest wins, and a cost of 0
// ends the search. A cursor whose table has no index of cost 0 gets a temporary
// index that holds exactly its matching rows in its order.

#include <cstdint>
#include <span>

#include "tdb/index.h"
#include "tdb/plan.h"

struct TdbTable;
struct TdbExprNode;

constexpr uint32_t TDB_INDEX_UNUSABLE = 0xFFFFFFFFu;

struct TdbIndexChoice {
  TdbIndex* index = nullptr;
  uint32_t cost = TDB_INDEX_UNUSABLE;
  TdbSeek seek;
};

// The cost of reading a table through an index, the table standing at place in
// its statement's list. condition is the table's compiled condition (or its join
// condition) and may be none; sortKeys (resolved) are a cursor's. A usable
// comparison on the index's first key becomes *seek. tables are the
// statement's: a comparison with the key on the right seeks only when its left
// is a field of the key's type (the bounds may be left to the scan).
uint32_t TDB_IndexCost(const TdbIndex* index, uint8_t place, const TdbExprNode* condition,
                       std::span<const TdbSortKey> sortKeys, TdbSeek* seek, std::span<TdbTable* const> tables = {});
// The cheapest usable index of the table; false when none is usable.
bool TDB_ChooseIndex(const TdbTable* table, uint8_t place, const TdbExprNode* condition,
                     std::span<const TdbSortKey> sortKeys, TdbIndexChoice* choice,
                     std::span<TdbTable* const> tables = {});
// Builds a temporary index for a cursor over one table: keyed by the sort keys
// (the row number without them), holding the rows that satisfy a copy of the
// cursor's condition, filled through the choice's seek when it has one, else
// from every live row. The index is linked to the table and kept current.
int TDB_CreateTemporaryIndex(TdbTable* table, std::span<const TdbSortKey> sortKeys,
                             const TdbExprNode* condition, const TdbIndexChoice* fill,
                             TdbIndex** created);
