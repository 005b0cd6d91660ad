#pragma once
// Query plans: the tables of a statement with the access chosen for each (an
// index with an optional seek, or a row-by-row scan), their conditions and the
// row each stands on while the plan yields row combinations.

#include <cstdint>

#include "tdb/condition.h"

struct TdbTable;
struct TdbIndex;
struct TdbIndexEntry;

constexpr int TDB_MAX_PLAN_TABLES = 10;

// A bound on a scan through an index: its first key compared with a value (a
// constant, a field of an earlier table of a join, or an expression). Operator 0:
// no seek, the whole index is read.
struct TdbSeek {
  uint32_t op = TDB_OP_NONE;
  TdbOperand value;
};

enum TdbJoinKind : uint8_t { TDB_JOIN_INNER = 0, TDB_JOIN_LEFT_OUTER = 1, TDB_JOIN_FIRST = 2 };

struct TdbPlan {
  uint8_t tableCount;
  TdbExprNode* condition;  // what no single table could take
  TdbTable* tables[TDB_MAX_PLAN_TABLES];
  uint16_t rows[TDB_MAX_PLAN_TABLES];  // the current row of each, TDB_ROW_NONE for none
  TdbExprNode* conditions[TDB_MAX_PLAN_TABLES];
  TdbIndex* indexes[TDB_MAX_PLAN_TABLES];
  TdbSeek seeks[TDB_MAX_PLAN_TABLES];
  TdbIndexEntry* entries[TDB_MAX_PLAN_TABLES];
  uint8_t joinKinds[TDB_MAX_PLAN_TABLES];
};
