/*
 * Runs one statement text at a time and reports its status both in the result record and as the
 * return value. TDB_ExecuteArgs first tries the cache of earlier fetches; otherwise it parses the
 * text into a statement, and run picks a function by kind and verb. Select, aggregate, update and
 * delete build a plan from the statement's tables and condition and step through it with
 * TDB_PlanNext, which leaves the current combination in plan->rows. Insert, update and delete
 * bracket their work with TDB_BeginChange and TDB_EndChange.
 */
#include "tdb/execute.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/compare.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/plan.h"
#include "tdb/result_list.h"
#include "tdb/row_change.h"
#include "tdb/statement.h"
#include "tdb/statement_cache.h"
#include "tdb/statement_kinds.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/targets.h"

namespace {

std::span<const TdbTableEntry> tablesOf(const TdbStatement* s) { return {s->tables, s->tableCount}; }
std::span<TdbValueItem> itemsOf(TdbStatement* s) { return {s->items, s->itemCount}; }
std::span<TdbTable* const> planTables(const TdbPlan* plan) { return {plan->tables, plan->tableCount}; }

// Owns a plan for the length of a statement.
class PlanHolder {
 public:
  // Runs on early returns too, also when building failed and the pointer may still be null, so
  // TDB_FreePlan has to accept null. Copying a holder would free the plan twice.
  ~PlanHolder() { TDB_FreePlan(plan); }
  TdbPlan* plan = nullptr;
};

// Steps the plan once, so only the first match is delivered and later ones go unnoticed. Without a
// match the targets are not written. Items are resolved after the plan is built because they are
// matched against the plan's tables.
int TDB_SelectRow(TdbStatement* s, TdbResult* result) {
  PlanHolder held;
  int status = TDB_BuildPlan(s->slot, tablesOf(s), s->condition, &held.plan);
  if (status == TDB_OK) status = TDB_ResolveItems(itemsOf(s), planTables(held.plan), "TDB_SelectRow");
  if (status != TDB_OK) return status;
  if (!TDB_PlanNext(held.plan)) return TDB_NO_ROW;
  status = TDB_WriteTargets(itemsOf(s), {s->targets, s->targetCount}, planTables(held.plan), held.plan->rows);
  if (status == TDB_OK) result->rows = 1;
  return status;
}

// The running state of one aggregate item. The word holds a minimum, a maximum or an integer sum
// as raw bits to be read by kind; sums of float fields gather in floatSum instead. The any flag
// stays false until a row contributes.
struct Aggregate {
  uint32_t kind = TDB_OPERAND_SIGNED;
  uint32_t word = 0;
  float floatSum = 0;
  bool any = false;
};

void accumulate(const TdbValueItem& item, const TdbTable* table, uint16_t row, Aggregate* total) {
  // TDB_Aggregate counts the combinations itself. A combination with no row in this table still
  // counts there but adds nothing to a minimum, maximum or sum.
  if (item.aggregate == TDB_TOKEN_COUNT || row == TDB_ROW_NONE) return;
  const TdbField& field = table->fields[item.fieldPosition];
  const uint32_t word =
      TDB_ReadBits(table->Record(row), field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED);
  total->kind = field.type;
  if (item.aggregate == TDB_TOKEN_SUM) {
    if (field.type == TDB_FIELD_FLOAT)
      total->floatSum += TDB_WordToFloat(word);
    else
      total->word += word;  // a 32-bit sum that wraps
  } else if (!total->any) {
    // The first value is taken without a comparison; measured against the initial 0, the minimum
    // of 5 and 7 would come out as 0.
    total->word = word;
  } else {
    bool unordered = false;
    const int order = TDB_CompareNumbers(field.type, word, field.type, total->word, &unordered);
    if ((item.aggregate == TDB_TOKEN_MIN && order < 0) || (item.aggregate == TDB_TOKEN_MAX && order > 0))
      total->word = word;
  }
  total->any = true;
}

// Counts, minimums, maximums and sums over the matching combinations, all in one pass.
int TDB_Aggregate(TdbStatement* s, TdbResult* result) {
  PlanHolder held;
  int status = TDB_BuildPlan(s->slot, tablesOf(s), s->condition, &held.plan);
  if (status == TDB_OK) status = TDB_ResolveItems(itemsOf(s), planTables(held.plan), "TDB_Aggregate");
  if (status != TDB_OK) return status;
  TdbPlan* plan = held.plan;
  // The totals array has a fixed size, so this test must come before the loops that index it.
  if (s->itemCount > TDB_MAX_AGGREGATES) return TDB_NO_ROOM;
  for (uint16_t i = 0; i < s->itemCount; ++i) {
    const TdbValueItem& item = s->items[i];
    // An item without a field has no type to look up, and TDB_FIELD_NONE is no valid index into
    // the fields.
    if (item.fieldPosition == TDB_FIELD_NONE) continue;
    const uint32_t type = plan->tables[item.tablePlace]->fields[item.fieldPosition].type;
    if (!TDB_IsNumberType(type)) {
      PRINT_print(PRINT_GENERAL, "TDB_Aggregate - aggregates over text and binary fields are not supported\n");
      return TDB_BAD_ARGUMENT;
    }
  }
  Aggregate totals[TDB_MAX_AGGREGATES];
  uint32_t count = 0;
  while (TDB_PlanNext(plan)) {
    ++count;
    for (uint16_t i = 0; i < s->itemCount; ++i)
      accumulate(s->items[i], plan->tables[s->items[i].tablePlace], plan->rows[s->items[i].tablePlace], &totals[i]);
  }
  // Targets are written even when nothing matched: a count gets 0, and the others get a signed 0
  // because any is still false. A float sum needs its own branch since it is not kept in word,
  // whereas a float minimum or maximum is.
  for (uint16_t i = 0; i < s->itemCount && i < s->targetCount; ++i) {
    const TdbTarget& target = s->targets[i];
    if (!target.address || !TDB_IsNumberTarget(target)) continue;
    const Aggregate& total = totals[i];
    if (s->items[i].aggregate == TDB_TOKEN_COUNT)
      TDB_StoreNumber(target, TDB_OPERAND_UNSIGNED, count);
    else if (total.kind == TDB_OPERAND_FLOAT && s->items[i].aggregate == TDB_TOKEN_SUM)
      TDB_StoreNumber(target, TDB_OPERAND_FLOAT, TDB_FloatToWord(total.floatSum));
    else
      TDB_StoreNumber(target, total.any ? total.kind : TDB_OPERAND_SIGNED, total.any ? total.word : 0);
  }
  // The status follows the full 32-bit count, while rows keeps its low 16 bits: 65537 matches
  // report 1.
  result->rows = uint16_t(count);
  return count ? TDB_OK : TDB_NO_ROW;
}

// A slot given for the target wins over the statement's own. If both are 0, TDB_RouteSlot chooses
// by the current-slot stack.
int targetTable(const TdbStatement* s, TdbTable** table) {
  const int status = TDB_LookupTable(s->targetSlot ? s->targetSlot : s->slot, s->targetTable, table);
  if (status != TDB_OK)
    PRINT_print(PRINT_GENERAL, "TDB_Execute - target table %s: status %d\n", TDB_CodeText(s->targetTable).text, status);
  return status;
}

int TDB_InsertRow(TdbStatement* s, TdbResult* result) {
  TdbTable* table = nullptr;
  int status = targetTable(s, &table);
  if (status != TDB_OK) return status;
  // All items are checked before the change begins, so a wrong table or field returns with the
  // table untouched.
  for (uint16_t i = 0; i < s->itemCount; ++i) {
    if (s->items[i].tableCode != table->code) return TDB_NO_TABLE;
    if (TDB_FindField(table, s->items[i].fieldCode) == TDB_FIELD_NONE) {
      PRINT_print(PRINT_GENERAL, "TDB_InsertRow - no field %s in table %s\n", TDB_CodeText(s->items[i].fieldCode).text,
                  TDB_CodeText(table->code).text);
      return TDB_NO_FIELD;
    }
  }
  if ((status = TDB_BeginChange(table)) != TDB_OK) return status;
  uint16_t row = TDB_ROW_NONE;
  status = TDB_InsertRowValues(table, itemsOf(s), &row);
  // Comes before the status test so that a failed insert ends its change too.
  TDB_EndChange(table);
  if (status != TDB_OK) return status;
  TDB_RefreshResultLists(table);
  result->rows = 1;
  return TDB_OK;
}

// Whether updating these fields can move the row's entry in the index, so that a
// scan through the index could meet the row again or lose its place.
bool updateMovesEntries(const TdbIndex* index, std::span<const TdbValueItem> values) {
  if (!index) return false;
  // In an index with a condition, a change to a field that is not a key can still decide whether
  // the row belongs there, so comparing keys would not be enough.
  if (index->condition || (index->flags & TDB_INDEX_BYTE_KEYS)) return true;
  for (uint8_t k = 0; k < index->keyCount; ++k)
    for (const TdbValueItem& value : values)
      if (index->keys[k].position == TDB_FindField(index->table, value.fieldCode)) return true;
  return false;
}

int TDB_UpdateRows(TdbStatement* s, TdbResult* result) {
  PlanHolder held;
  int status = TDB_BuildPlan(s->slot, tablesOf(s), s->condition, &held.plan);
  if (status != TDB_OK) return status;
  TdbPlan* plan = held.plan;
  TdbTable* table = plan->tables[0];
  for (uint16_t i = 0; i < s->itemCount; ++i)
    if (s->items[i].tableCode != table->code) return TDB_NO_TABLE;
  // Must happen before the first TDB_PlanNext. If a scan walks keys upward and the update raises
  // 10 to 20, the row would land ahead of the scan and be met again.
  if (updateMovesEntries(plan->indexes[0], itemsOf(s))) {
    plan->indexes[0] = nullptr;
    plan->seeks[0] = TdbSeek{};
  }
  if ((status = TDB_BeginChange(table)) != TDB_OK) return status;
  uint32_t matched = 0;
  bool changed = false;
  while (status == TDB_OK && TDB_PlanNext(plan)) {
    // Counted before the update, so a row whose update fails is included. Matching and writing are
    // separate: three matches with nothing reported as written give rows 3 and TDB_OK, without a
    // refresh of the result lists.
    ++matched;
    bool written = false;
    status = TDB_UpdateRowValues(table, plan->rows[0], itemsOf(s), &written);
    changed |= written;
  }
  TDB_EndChange(table);
  // Also runs after a failure, since rows updated before it have already changed.
  if (changed) TDB_RefreshResultLists(table);
  result->rows = uint16_t(matched);
  if (status != TDB_OK) return status;
  return matched ? TDB_OK : TDB_NO_ROW;
}

int TDB_DeleteRows(TdbStatement* s, TdbResult* result) {
  PlanHolder held;
  int status = TDB_BuildPlan(s->slot, tablesOf(s), s->condition, &held.plan);
  if (status != TDB_OK) return status;
  TdbPlan* plan = held.plan;
  TdbTable* table = plan->tables[0];
  if ((status = TDB_BeginChange(table)) != TDB_OK) return status;
  uint32_t deleted = 0;
  // The live-row test comes first, so the plan is not stepped again once the table has no rows
  // left.
  while (table->LiveRows() && TDB_PlanNext(plan)) {
    // Leaves the loop rather than the function, so the change is still ended and the rows deleted
    // so far are reported.
    if ((status = TDB_DeleteRow(table, plan->rows[0])) != TDB_OK) break;
    ++deleted;
    TDB_PlanSkipFirstRow(plan);
  }
  if (deleted) TDB_RestartEmptyTable(table);
  TDB_EndChange(table);
  result->rows = uint16_t(deleted);
  if (status != TDB_OK) return status;
  return deleted ? TDB_OK : TDB_NO_ROW;
}

int createIndexStatement(TdbStatement* s) {
  if (s->tableCount != 1) return TDB_NO_TABLE;
  return TDB_CreateIndex(s->slot, s->tables[0].code, s->indexCode, std::span(s->sortKeys, s->sortKeyCount),
                         s->condition, s->unique);
}

// Inserts, updates and deletes, and the statements that insert selected rows.
bool writes(const TdbStatement* s) {
  if (s->kind == TDB_STATEMENT_INSERT_ALL_SELECTED || s->kind == TDB_STATEMENT_INSERT_SELECTED) return true;
  return s->kind == TDB_STATEMENT_PLAIN &&
         (s->verb == TDB_TOKEN_INSERT || s->verb == TDB_TOKEN_UPDATE || s->verb == TDB_TOKEN_DELETE);
}

int run(TdbStatement* s, TdbResult* result) {
  TdbEngine& engine = TDB_Engine();
  // Counted before the dispatch, so statements that fail or have no form to run are included; text
  // that does not parse never gets here.
  ++engine.statementsRun;
  if (writes(s)) ++engine.writeStatements;
  switch (s->kind) {
    case TDB_STATEMENT_PLAIN:
      switch (s->verb) {
        case TDB_TOKEN_SELECT: return TDB_SelectRow(s, result);
        case TDB_TOKEN_INSERT: return TDB_InsertRow(s, result);
        case TDB_TOKEN_UPDATE: return TDB_UpdateRows(s, result);
        case TDB_TOKEN_DELETE: return TDB_DeleteRows(s, result);
        default: break;
      }
      break;
    case TDB_STATEMENT_DECLARE:
    case TDB_STATEMENT_FASTCURSOR: return TDB_OpenCursor(s, result);
    case TDB_STATEMENT_CREATE_INDEX: return createIndexStatement(s);
    case TDB_STATEMENT_SELECT_INTO_TABLE:
    case TDB_STATEMENT_DECLARE_INTO_TABLE: return TDB_SelectIntoTable(s, result);
    case TDB_STATEMENT_INSERT_ALL_SELECTED:
    case TDB_STATEMENT_INSERT_SELECTED: return TDB_InsertSelected(s, result);
    case TDB_STATEMENT_AGGREGATE: return TDB_Aggregate(s, result);
    case TDB_STATEMENT_FETCH: return TDB_FetchStatement(s, result);
    default: break;
  }
  PRINT_print(PRINT_GENERAL, "TDB_Execute - the statement has no form that can run\n");
  return TDB_BAD_ARGUMENT;
}

}  // namespace

int TDB_ExecuteArgs(TdbResult* result, std::string_view text, std::span<const TdbArg> arguments) {
  TdbResult local{};
  if (!result) result = &local;
  *result = TdbResult{};
  if (!TDB_IsRunning()) {
    PRINT_print(PRINT_GENERAL, "TDB_Execute - the engine is not running\n");
    return result->status = TDB_NO_SLOT;
  }
  // A fetch run before runs from its kept text, without a statement record.
  TdbTarget fetchTargets[TDB_MAX_CACHED_FETCH_TARGETS];
  TdbCachedFetch fetch;
  if (TDB_FetchFromCache(text, arguments, fetchTargets, &fetch)) {
    // This path bypasses run, so it has to count the statement itself.
    ++TDB_Engine().statementsRun;
    const int status = TDB_FetchInto(fetch.cursor, fetch.items, fetch.targets, fetch.resolvedFor, result);
    return result->status = status;
  }
  TdbStatement* statement = nullptr;
  int status = TDB_ParseStatement(text, arguments, &statement);
  if (status == TDB_OK) {
    status = run(statement, result);
    // An open fast cursor may hold on to its statement record, which then must not be finished
    // under it. Any other parsed statement is finished here, whether or not it succeeded.
    const bool kept = statement->kind == TDB_STATEMENT_FASTCURSOR && statement->cursor &&
                      statement->cursor->keptStatement == statement;
    if (!kept) TDB_FinishStatement(statement);
  }
  result->status = status;
  return status;
}
