#pragma once
// Query plans: the tables of a statement with the access chosen for each (an
// index with an optional seek, or a row-by-row scan), their conditions and the
// row each stands on while the plan yields row combinations, the first table
// outermost.

#include <cstdint>
#include <span>

#include "tdb/condition.h"

struct TdbTable;
struct TdbIndex;
struct TdbIndexEntry;
struct TdbTableEntry;

constexpr int TDB_MAX_PLAN_TABLES = 10;

// A bound on a scan through an index: its first key compared with a value (a
// constant, a field of an earlier table of a join, or an expression). Operator 0:
// no seek, the whole index is read.
struct TdbSeek {
  uint32_t op = TDB_OP_NONE;
  TdbOperand value;
};

enum TdbJoinKind : uint8_t { TDB_JOIN_INNER = 0, TDB_JOIN_LEFT_OUTER = 1, TDB_JOIN_FIRST = 2 };

// Where the scan of one table stands.
enum TdbScanPhase : uint8_t {
  TDB_SCAN_FRESH = 0,  // not started since the tables before it moved
  TDB_SCAN_ON_ROW = 1,
  TDB_SCAN_DONE = 2,
};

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
  // The scan's state: the entry after the current one, taken before the caller
  // changes the current row (a delete may remove its entry).
  TdbIndexEntry* nextEntries[TDB_MAX_PLAN_TABLES];
  TdbOperand seekValues[TDB_MAX_PLAN_TABLES];
  uint8_t phases[TDB_MAX_PLAN_TABLES];
  bool matched[TDB_MAX_PLAN_TABLES];      // a row of the table met its condition
  bool missingGiven[TDB_MAX_PLAN_TABLES];  // an outer join's missing row was produced
  bool started;
  uint8_t resumeLevel;  // the table the next step advances
};

// Builds the plan of a statement's tables in a slot (0: routed by the
// current-slot stack): 1 for more than ten tables, 5 without the slot, 7 for an
// unknown table, or a condition's compile status. The where-condition is split
// over the tables; each table gets an index when one is usable.
int TDB_BuildPlan(int32_t slotId, std::span<const TdbTableEntry> tables, const TdbExprNode* where,
                  TdbPlan** plan);
void TDB_FreePlan(TdbPlan* plan);
// Moves to the next combination that satisfies every condition; false at the end.
bool TDB_PlanNext(TdbPlan* plan);
// Makes the next step advance the first table, passing over the combinations
// left for its current row (after that row was deleted).
void TDB_PlanSkipFirstRow(TdbPlan* plan);
// The tables and current rows, as conditions read them.
TdbRowSet TDB_PlanRows(const TdbPlan* plan);
// The place of a table code in the plan, or -1.
int TDB_PlanPlace(const TdbPlan* plan, TdbCode code);
