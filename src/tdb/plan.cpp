/*
 * Joins the tables of a statement by nested scans, yielding one combination of rows per call.
 * TDB_BuildPlan looks the tables up, compiles their conditions and then chooses an index where one
 * is found; TDB_PlanNext goes one table deeper on a match and one back when a table runs out. The
 * plan's arrays, indexed by a table's place in the join, hold the whole scan state, so a caller
 * can stop after a combination and resume later. TDB_FreePlan ends the plan's life.
 */
#include "tdb/plan.h"

#include <new>

#include "platform/runtime/print.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/index_choice.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// Resets this table and all later ones, since their matches depend on the rows of the tables
// before them. Place 0 starts the whole join over.
void enterTable(TdbPlan* plan, int place) {
  for (int i = place; i < plan->tableCount; ++i) {
    plan->phases[i] = TDB_SCAN_FRESH;
    plan->matched[i] = false;
    plan->missingGiven[i] = false;
    plan->rows[i] = TDB_ROW_NONE;
    plan->entries[i] = nullptr;
    plan->nextEntries[i] = nullptr;
  }
}

// Moves the table's scan to its next candidate row; false when it has none.
bool stepTable(TdbPlan* plan, int place) {
  const TdbTable* table = plan->tables[place];
  if (TdbIndex* index = plan->indexes[place]) {
    const TdbSeek& seek = plan->seeks[place];
    TdbIndexEntry* entry;
    if (plan->phases[place] == TDB_SCAN_FRESH) {
      if (seek.op != TDB_OP_NONE) {
        // The value may come from the current row of an earlier table, so it is evaluated each
        // time the scan starts afresh and kept for checking the later entries.
        plan->seekValues[place] = TDB_EvalOperand(seek.value, TDB_PlanRows(plan));
        entry = TDB_IndexSeek(index, seek.op, plan->seekValues[place]);
      } else {
        entry = TDB_IndexFirst(index);
      }
    } else {
      entry = plan->nextEntries[place];
    }
    // The index is read in order, so the first entry outside the seek ends the scan instead of
    // being skipped.
    if (entry && seek.op != TDB_OP_NONE && !TDB_IndexEntryInSeek(index, entry, seek.op, plan->seekValues[place]))
      entry = nullptr;
    plan->entries[place] = entry;
    if (!entry) return false;
    plan->nextEntries[place] = TDB_IndexNext(entry);
    plan->rows[place] = entry->row;
    return true;
  }
  // Counting in 32 bits keeps the step past the current row from wrapping to 0. With rowsUsed 5
  // and row 2 deleted, the scan gives 0, 1, 3, 4.
  uint32_t row = plan->phases[place] == TDB_SCAN_FRESH ? 0 : uint32_t(plan->rows[place]) + 1;
  while (row < table->rowsUsed && TDB_IsRowDeleted(table, uint16_t(row))) ++row;
  if (row >= table->rowsUsed) return false;
  plan->rows[place] = uint16_t(row);
  return true;
}

// The table's next row that satisfies its condition; false when it has none.
bool nextMatch(TdbPlan* plan, int place) {
  if (plan->phases[place] == TDB_SCAN_DONE) return false;
  while (stepTable(plan, place)) {
    plan->phases[place] = TDB_SCAN_ON_ROW;
    // Later tables may still hold rows of the previous combination; the condition must see them as
    // having none.
    for (int i = place + 1; i < plan->tableCount; ++i) plan->rows[i] = TDB_ROW_NONE;
    if (TDB_ConditionHolds(plan->conditions[place], TDB_PlanRows(plan))) {
      plan->matched[place] = true;
      return true;
    }
  }
  plan->phases[place] = TDB_SCAN_DONE;
  plan->rows[place] = TDB_ROW_NONE;
  return false;
}

}  // namespace

TdbRowSet TDB_PlanRows(const TdbPlan* plan) {
  return TdbRowSet{std::span<TdbTable* const>(plan->tables, plan->tableCount), plan->rows};
}

int TDB_PlanPlace(const TdbPlan* plan, TdbCode code) {
  for (int i = 0; i < plan->tableCount; ++i)
    if (plan->tables[i]->code == code) return i;
  return -1;
}

void TDB_FreePlan(TdbPlan* plan) {
  if (!plan) return;
  TDB_FreeCondition(plan->condition);
  for (int i = 0; i < plan->tableCount; ++i) TDB_FreeCondition(plan->conditions[i]);
  TDB_PoolGiveBack(&TDB_Engine().plans, plan);
}

int TDB_BuildPlan(int32_t slotId, std::span<const TdbTableEntry> tables, const TdbExprNode* where, TdbPlan** built) {
  *built = nullptr;
  if (tables.size() > TDB_MAX_PLAN_TABLES) {
    PRINT_print(PRINT_GENERAL, "TDB_BuildPlan - %zu tables, at most 10\n", tables.size());
    return TDB_TOO_MANY_TABLES;
  }
  if (tables.empty()) return TDB_NO_TABLE;
  TdbTable* found[TDB_MAX_PLAN_TABLES];
  for (size_t i = 0; i < tables.size(); ++i) {
    const int status = TDB_LookupTable(slotId, tables[i].code, &found[i]);
    if (status != TDB_OK) {
      PRINT_print(PRINT_GENERAL, "TDB_BuildPlan - table %s: status %d\n", TDB_CodeText(tables[i].code).text, status);
      return status;
    }
  }
  void* raw = nullptr;
  int status = TDB_PoolTake(&TDB_Engine().plans, &raw);
  if (status != TDB_OK) return status;
  TdbPlan* plan = new (raw) TdbPlan{};
  plan->tableCount = uint8_t(tables.size());
  for (size_t i = 0; i < tables.size(); ++i) {
    plan->tables[i] = found[i];
    // The first table is never treated as an outer join, whatever its entry says, so its end is
    // the end of the join.
    plan->joinKinds[i] = i == 0 ? uint8_t(TDB_JOIN_FIRST) : tables[i].joinKind;
  }
  const std::span<TdbTable* const> all(plan->tables, plan->tableCount);
  for (size_t i = 1; i < tables.size() && status == TDB_OK; ++i) {
    TdbExprNode* join = nullptr;
    status = TDB_CompileCondition(tables[i].joinCondition, &join, all, false);
    if (status == TDB_OK && join) status = TDB_AndCondition(&plan->conditions[i], join);
  }
  if (status == TDB_OK) status = TDB_CompileJoinCondition(plan, where, &plan->condition);
  if (status != TDB_OK) {
    TDB_FreePlan(plan);
    return status;
  }
  // Comes after all conditions are compiled, because the choice uses them. Without a choice the
  // index stays null and stepTable reads row by row.
  for (uint8_t i = 0; i < plan->tableCount; ++i) {
    TdbIndexChoice choice;
    if (TDB_ChooseIndex(plan->tables[i], i, plan->conditions[i], {}, &choice, all)) {
      plan->indexes[i] = choice.index;
      plan->seeks[i] = choice.seek;
    }
  }
  *built = plan;
  return TDB_OK;
}

// If row 0 of the first table matches rows 3 and 5 of the second in an inner join, two calls give
// (0, 3) and (0, 5). The third finds the second table done, steps the first to its next match and
// enters the second afresh.
bool TDB_PlanNext(TdbPlan* plan) {
  int level;
  if (!plan->started) {
    plan->started = true;
    enterTable(plan, 0);
    level = 0;
  } else {
    level = plan->resumeLevel;
    if (level + 1 < plan->tableCount) enterTable(plan, level + 1);
  }
  const int last = plan->tableCount - 1;
  for (;;) {
    bool produced = nextMatch(plan, level);
    if (!produced && plan->joinKinds[level] == TDB_JOIN_LEFT_OUTER && !plan->matched[level] &&
        !plan->missingGiven[level]) {
      // A left outer join whose table has no matching row still yields the combination.
      plan->missingGiven[level] = true;
      plan->rows[level] = TDB_ROW_NONE;
      produced = true;
    }
    if (produced) {
      if (level < last) {
        enterTable(plan, ++level);
        continue;
      }
      if (TDB_ConditionHolds(plan->condition, TDB_PlanRows(plan))) {
        plan->resumeLevel = uint8_t(last);
        return true;
      }
      continue;
    }
    if (level == 0) {
      // Table 0 stays in phase TDB_SCAN_DONE, so further calls return false until started is
      // cleared.
      plan->resumeLevel = 0;
      return false;
    }
    --level;
  }
}

// Makes the next call advance the first table, passing over the remaining combinations of its
// current row.
void TDB_PlanSkipFirstRow(TdbPlan* plan) { plan->resumeLevel = 0; }
