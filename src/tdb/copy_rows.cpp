// Statements that copy rows between tables: select into a new table, and insert
// of the rows a select finds.
#include <algorithm>
#include <cstring>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/cursor.h"
#include "tdb/engine.h"
#include "tdb/plan.h"
#include "tdb/result_list.h"
#include "tdb/row_change.h"
#include "tdb/statement.h"
#include "tdb/statement_kinds.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/targets.h"

namespace {

// Text and binary values of one row copied whole; heap texts are read into it.
constexpr size_t COPY_SCRATCH = 2048;

// An entry shares its index with the entry of specs (new table) or codes (insert) that names the
// target field.
struct Column {
  uint8_t place;     // the source table's place
  uint8_t position;  // the source field
};

// The columns of a new table: every field of the source tables for *, else the
// items; a field code met again is left out.
int chooseColumns(TdbStatement* s, std::span<TdbTable* const> tables, Column* columns, TdbField* specs, uint8_t* count) {
  *count = 0;
  auto add = [&](uint8_t place, uint8_t position) -> int {
    const TdbField& field = tables[place]->fields[position];
    // The first table with a code wins: * over A(id, name) and B(id, price) gives id and name from
    // A and price from B. Testing this before the limit lets a repeated code pass even when the
    // list is full.
    for (uint8_t i = 0; i < *count; ++i)
      if (specs[i].code == field.code) return int(TDB_OK);
    if (*count == TDB_MAX_FIELDS) return int(TDB_TOO_MANY_FIELDS);
    // Heap texts become inline texts of 2048 bits, that is 256 bytes, which is the size
    // copyField's buffer is made for.
    const uint32_t type = TDB_IsHeapTextType(field.type) ? uint32_t(TDB_FIELD_TEXT) : field.type;
    const uint32_t width = TDB_IsHeapTextType(field.type) ? 8 * 256 : field.width;
    specs[*count] = TdbField{type, 0xFFFFFFFFu, field.code, width};
    columns[(*count)++] = Column{place, position};
    return TDB_OK;
  };
  int status = TDB_OK;
  if (s->allFields) {
    for (size_t place = 0; place < tables.size() && status == TDB_OK; ++place)
      for (uint8_t position = 0; position < tables[place]->fieldCount && status == TDB_OK; ++position)
        status = add(uint8_t(place), position);
    return status;
  }
  // Resolving fills in each item's table place and field position, which the loop below reads.
  if ((status = TDB_ResolveItems({s->items, s->itemCount}, tables, "TDB_CreateTableFromCursor")) != TDB_OK) return status;
  for (uint16_t i = 0; i < s->itemCount && status == TDB_OK; ++i) status = add(s->items[i].tablePlace, s->items[i].fieldPosition);
  return status;
}

// Copies one field of a source row into a target row of the new table's layout.
void copyField(const TdbTable* source, const TdbField& from, uint16_t row, uint8_t* record, const TdbField& to) {
  // The missing row of an outer join writes nothing, so the target field keeps what the newly
  // taken row held.
  if (row == TDB_ROW_NONE) return;
  const uint8_t* in = source->Record(row);
  if (TDB_IsNumberType(from.type)) {
    TDB_WriteBits(record, to.bitOffset, to.width, TDB_ReadBits(in, from.bitOffset, from.width, from.type == TDB_FIELD_SIGNED));
  } else if (TDB_IsHeapTextType(from.type)) {
    // Room for the 256 bytes of the new inline field and a zero byte. The 32 bits stored in the
    // source record are only the reference from which the heap text is read.
    char text[256 + 1];
    TDB_ReadHeapText(source, from.type, TDB_ReadBits(in, from.bitOffset, 32, false), text, sizeof text);
    TDB_WriteBytes(record, to.bitOffset, to.width, text, std::strlen(text));
  } else {
    TDB_WriteBytes(record, to.bitOffset, to.width, in + from.bitOffset / 8, from.width / 8);
  }
}

// The new table holds the cursor's rows in its order.
int TDB_CreateTableFromCursor(TdbStatement* s, TdbCursor* cursor, uint32_t* copied) {
  *copied = 0;
  const std::span<TdbTable* const> tables = TDB_CursorTables(cursor);
  Column columns[TDB_MAX_FIELDS];
  TdbField specs[TDB_MAX_FIELDS];
  uint8_t count = 0;
  int status = chooseColumns(s, tables, columns, specs, &count);
  if (status != TDB_OK) return status;
  const uint32_t rows = TDB_CursorRowCount(cursor);
  // A target slot of 0 means the statement's own slot.
  const int32_t slot = s->targetSlot ? s->targetSlot : s->slot;
  TdbSlot* target = TDB_RouteSlot(slot, s->targetTable);
  if (!target) return TDB_NO_SLOT;
  TdbTable* table = nullptr;
  if ((status = TDB_NewTable(target, s->targetTable, std::span(specs, count), uint16_t(rows), &table)) != TDB_OK)
    return status;
  table->flags &= ~uint32_t(TDB_FLAG_CREATED);
  // The first fetch goes to the first row, and each later one moves a row on from the current one.
  // Any status but TDB_OK ends the loop, so a cursor without rows leaves an empty table.
  for (int step = TDB_FetchCursor(cursor, TDB_FETCH_FIRST, 0); step == TDB_OK;
       step = TDB_FetchCursor(cursor, TDB_FETCH_CURRENT, 1)) {
    TdbRowTaking taking;
    if ((status = TDB_TakeRow(table, &taking)) != TDB_OK) return status;
    uint8_t* record = table->Record(taking.row);
    for (uint8_t i = 0; i < count; ++i) {
      const TdbTable* source = tables[columns[i].place];
      // The target field is found by its code, because the offset and width to write at are those
      // of the created table, not those in specs.
      const TdbField& to = table->fields[TDB_FindField(table, specs[i].code)];
      copyField(source, source->fields[columns[i].position], TDB_CursorRow(cursor, columns[i].place), record, to);
    }
    ++*copied;
  }
  return TDB_OK;
}

// The value of a source field as an insert takes it; heap texts go through the scratch.
int fieldValue(const TdbTable* source, const TdbField& field, uint16_t row, char* scratch, size_t* scratchUsed,
               TdbOperand* value) {
  // Numbers read as 0, and texts and binaries as empty values with a length of 0.
  if (row == TDB_ROW_NONE) {  // the missing row of an outer join
    *value = TDB_IsNumberType(field.type) ? TDB_UnsignedOperand(0) : TDB_BinaryOperand("", 0);
    if (!TDB_IsNumberType(field.type) && field.type != TDB_FIELD_BINARY) value->kind = TDB_OPERAND_TEXT;
    return TDB_OK;
  }
  const uint8_t* record = source->Record(row);
  if (TDB_IsNumberType(field.type)) {
    *value = TDB_NumberOperand(field.type, TDB_ReadBits(record, field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED));
    return TDB_OK;
  }
  // The value points into the source record without a copy, as it also does for inline texts, so
  // the record must stay in place until the row is inserted.
  if (field.type == TDB_FIELD_BINARY) {
    *value = TDB_BinaryOperand(record + field.bitOffset / 8, field.width / 8);
    return TDB_OK;
  }
  const char* text = reinterpret_cast<const char*>(record + field.bitOffset / 8);
  size_t length = 0;
  if (TDB_IsHeapTextType(field.type)) {
    // The heap texts of one row lie one after another, each with its zero byte. Texts of 5 and 3
    // characters start at 0 and 6 and leave scratchUsed at 10.
    char* into = scratch + *scratchUsed;
    const int status = TDB_ReadHeapText(source, field.type, TDB_ReadBits(record, field.bitOffset, 32, false), into,
                                        COPY_SCRATCH - *scratchUsed);
    if (status != TDB_OK) {
      PRINT_print(PRINT_GENERAL, "TDB_InsertSelected - the texts of row %u exceed the copy space\n", row);
      return TDB_NO_ROOM;
    }
    text = into;
    length = std::strlen(into);
    *scratchUsed += length + 1;
  } else {
    // The search stops at the field's width, since a text that fills the whole field has no zero
    // byte.
    length = strnlen(text, field.width / 8);
  }
  *value = TDB_BinaryOperand(text, uint32_t(length));
  // Built as a binary with a known length and then relabelled, because TDB_TextOperand would look
  // for a zero byte that an inline text may not have.
  value->kind = TDB_OPERAND_TEXT;
  return TDB_OK;
}

}  // namespace

int TDB_SelectIntoTable(TdbStatement* s, TdbResult* result) {
  TdbCursorHandle scratch;
  TdbCursor* cursor = nullptr;
  int status = TDB_OpenCursorOver(s, &scratch, &cursor);
  if (status != TDB_OK) return status;
  // TDB_CloseCursor is given the handle, so the handle must carry the cursor's id before the close
  // below.
  scratch.cursorId = cursor->id;
  uint32_t copied = 0;
  status = TDB_CreateTableFromCursor(s, cursor, &copied);
  // Closed before the status is looked at, so the scratch cursor is also released when the copy
  // failed.
  TDB_CloseCursor(&scratch);
  if (status != TDB_OK) return status;
  result->rows = uint16_t(copied);
  if (s->kind == TDB_STATEMENT_DECLARE_INTO_TABLE && s->cursor) {
    // The declared cursor reads the new table.
    TdbTable* table = nullptr;
    status = TDB_LookupTable(s->targetSlot ? s->targetSlot : s->slot, s->targetTable, &table);
    TdbCursor* declared = nullptr;
    if (status == TDB_OK) status = TDB_NewCursor(table->slot, TDB_CURSOR_TABLE, table, nullptr, &declared);
    if (status != TDB_OK) return status;
    // The old cursor is closed only after the new one exists, so a failure above leaves it open.
    // The handle test keeps a cursor that now belongs to another handle from being closed through
    // an old id.
    if (TdbCursor* previous = TDB_FindCursor(s->cursor->cursorId); previous && previous->handle == s->cursor)
      TDB_CloseCursor(s->cursor);
    // Cursor and handle are linked in both directions, and the handle's fetch state starts afresh.
    declared->handle = s->cursor;
    s->cursor->fetchCount = 0;
    s->cursor->keptStatement = nullptr;
    s->cursor->cursorId = declared->id;
    s->cursor->table = s->targetTable;
  }
  // With no rows the new table still exists, and a declared cursor already reads it; TDB_NO_ROW
  // only reports that it is empty.
  return copied ? TDB_OK : TDB_NO_ROW;
}

int TDB_InsertSelected(TdbStatement* s, TdbResult* result) {
  TdbTable* target = nullptr;
  // Looked up before the plan is built, so a failure here has nothing to free.
  int status = TDB_LookupTable(s->targetSlot ? s->targetSlot : s->slot, s->targetTable, &target);
  if (status != TDB_OK) return status;
  TdbPlan* plan = nullptr;
  if ((status = TDB_BuildPlan(s->slot, std::span(s->tables, s->tableCount), s->condition, &plan)) != TDB_OK) return status;
  const TdbTable* source = plan->tables[0];
  // The fields copied: those named, or every field of the target that the source has.
  Column columns[TDB_MAX_FIELDS];
  TdbCode codes[TDB_MAX_FIELDS];
  uint8_t count = 0;
  // This form reads the plan's first table only. A target with id, name and price and a source
  // with id, price and stock copy id and price; name is not among the values passed to the insert.
  if (s->kind == TDB_STATEMENT_INSERT_ALL_SELECTED) {
    for (uint8_t i = 0; i < target->fieldCount; ++i) {
      const uint8_t position = TDB_FindField(source, target->fields[i].code);
      if (position == TDB_FIELD_NONE) continue;
      columns[count] = Column{0, position};
      codes[count++] = target->fields[i].code;
    }
  } else {
    status = TDB_ResolveItems({s->items, s->itemCount}, {plan->tables, plan->tableCount}, "TDB_InsertSelected");
    for (uint16_t i = 0; i < s->itemCount && status == TDB_OK; ++i) {
      // Checked before the write, since columns and codes have TDB_MAX_FIELDS entries.
      if (count == TDB_MAX_FIELDS) {
        status = TDB_TOO_MANY_FIELDS;
        break;
      }
      columns[count] = Column{s->items[i].tablePlace, s->items[i].fieldPosition};
      // The item's own code also names the target field, so a value goes to the field with the
      // same code.
      codes[count++] = s->items[i].fieldCode;
    }
  }
  // The change begins only once the columns are settled. The error path below therefore frees the
  // plan without calling TDB_EndChange.
  if (status == TDB_OK) status = TDB_BeginChange(target);
  if (status != TDB_OK) {
    TDB_FreePlan(plan);
    return status;
  }
  // TDB_CopyRows, a single table copied whole, ends with the status of a row an
  // index refused; the general copy ends with 0.
  const bool plainCopy = plan->tableCount == 1 && !s->condition;
  // Kept apart from status, which would end the loop.
  int refused = TDB_OK;
  uint32_t added = 0;
  // status is tested first, so the plan does not move on after a failure.
  while (status == TDB_OK && TDB_PlanNext(plan)) {
    TdbValueItem values[TDB_MAX_FIELDS];
    // The values of a row may point into this buffer, so it has to last until TDB_InsertRowValues
    // returns; each row starts it again from the beginning.
    char scratch[COPY_SCRATCH];
    size_t scratchUsed = 0;
    for (uint8_t i = 0; i < count && status == TDB_OK; ++i) {
      values[i] = TdbValueItem{};
      values[i].fieldCode = codes[i];
      const TdbTable* from = plan->tables[columns[i].place];
      status = fieldValue(from, from->fields[columns[i].position], plan->rows[columns[i].place], scratch, &scratchUsed,
                          &values[i].value);
    }
    // Leaves before the insert, because the values are filled only up to the field that failed.
    if (status != TDB_OK) break;
    uint16_t row = TDB_ROW_NONE;
    const int inserted = TDB_InsertRowValues(target, std::span(values, count), &row);
    if (inserted == TDB_OK)
      ++added;
    else if (inserted == TDB_DUPLICATE_KEY)
      refused = inserted;  // the row is given back and the copy goes on
    else
      status = inserted;
  }
  // Reached after a failure as well, so the change begun above is ended and the plan freed on both
  // paths.
  TDB_EndChange(target);
  TDB_FreePlan(plan);
  // Rows added before a failure are still counted and shown to the result lists.
  if (added) TDB_RefreshResultLists(target);
  result->rows = uint16_t(added);
  if (status != TDB_OK) return status;
  // If 2 of 10 rows have duplicate keys, result->rows is 8 either way; a plain copy then returns
  // TDB_DUPLICATE_KEY, and a copy with a condition or several tables returns TDB_OK.
  return plainCopy ? refused : TDB_OK;
}
