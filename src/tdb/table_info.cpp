/*
 * Answers questions about the tables of a slot. Each call refuses a null output pointer first,
 * then finds the slot or the table, and on failure leaves the output as it was. Listing and the
 * free code work on the slot as a whole, while the other calls look up one table. The row count
 * runs a plan over that table when it is given a condition.
 */
#include "tdb/table_info.h"

#include "tdb/engine.h"
#include "tdb/plan.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table.h"

int TDB_ListTables(int32_t slotId, TdbCode* codes, uint32_t* count) {
  if (!count) return TDB_BAD_ARGUMENT;
  const TdbSlot* slot = TDB_RouteSlot(slotId, 0);
  if (!slot) return TDB_NO_SLOT;
  uint32_t listed = 0;
  for (const TdbTable* table = slot->firstTable; table; table = table->next) {
    if (codes && listed < *count) codes[listed] = table->code;
    // Counts on past the end of the buffer: with 5 tables and room for 3, three codes are stored
    // and *count becomes 5.
    ++listed;
  }
  *count = listed;
  return TDB_OK;
}

int TDB_GetFreeTableCode(int32_t slotId, TdbCode* code) {
  if (!code) return TDB_BAD_ARGUMENT;
  const TdbSlot* slot = TDB_RouteSlot(slotId, 0);
  if (!slot) return TDB_NO_SLOT;
  // Ends at TDB_NO_CODE, which stands for the absence of a code and so is not handed out.
  for (TdbCode candidate = 256; candidate != TDB_NO_CODE; ++candidate)
    if (!TDB_FindTable(slot, candidate)) {
      *code = candidate;
      return TDB_OK;
    }
  return TDB_NO_TABLE;
}

int TDB_DescribeFields(int32_t slotId, TdbCode code, TdbField* items, uint32_t* count) {
  if (!count) return TDB_BAD_ARGUMENT;
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  // Without items the loop does not run and *count is not read, so a caller can ask for the number
  // of fields alone.
  for (uint32_t i = 0; items && i < table->fieldCount && i < *count; ++i) {
    const TdbField& field = table->fields[i];
    items[i] = TdbField{TDB_IsHeapTextType(field.type) ? uint32_t(TDB_FIELD_TEXT) : field.type, 0xFFFFFFFFu,
                        field.code, field.width};
  }
  *count = table->fieldCount;
  return TDB_OK;
}

int TDB_GetTableCapacity(int32_t slotId, TdbCode code, uint16_t* capacity) {
  if (!capacity) return TDB_BAD_ARGUMENT;
  TdbTable* table = nullptr;
  const int status = TDB_LookupTable(slotId, code, &table);
  if (status == TDB_OK) *capacity = table->capacity;
  return status;
}

int TDB_CountRows(int32_t slotId, TdbCode code, const TdbExprNode* condition, uint16_t* count) {
  if (!count) return TDB_BAD_ARGUMENT;
  TdbTable* table = nullptr;
  int status = TDB_LookupTable(slotId, code, &table);
  if (status != TDB_OK) return status;
  if (!condition) {
    *count = uint16_t(table->LiveRows());
    return TDB_OK;
  }
  const TdbTableEntry entry{code, TDB_JOIN_FIRST, nullptr};
  TdbPlan* plan = nullptr;
  if ((status = TDB_BuildPlan(slotId, std::span(&entry, 1), condition, &plan)) != TDB_OK) return status;
  // The plan has to be stepped to its end to be counted, and is freed before the result is stored.
  uint32_t matched = 0;
  while (TDB_PlanNext(plan)) ++matched;
  TDB_FreePlan(plan);
  *count = uint16_t(matched);
  return TDB_OK;
}
