/*
 * Writes integer rows to tables in two phases, so that a batch refused by the checks leaves the
 * tables untouched. prepare resolves a batch's table and fields, finds the live rows its keys
 * match and counts the rows to insert. TDB_WriteRowBatches sums these counts per table, compares
 * them with the room left and only then lets write change rows. The phases share the PreparedBatch
 * records, whose row numbers are found before the first write. A row inserted by the call is
 * therefore never matched by a later row of the same call.
 */
#include "tdb/row_batch.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/runtime/print.h"
#include "tdb/bits.h"
#include "tdb/condition.h"
#include "tdb/engine.h"
#include "tdb/index.h"
#include "tdb/result_list.h"
#include "tdb/row_change.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

// A batch checked and looked up: its table, its fields' positions and, for each
// of its rows, the live rows its keys matched.
struct PreparedBatch {
  TdbTable* table = nullptr;
  std::vector<uint8_t> positions;
  std::vector<std::vector<uint16_t>> matches;
  uint32_t inserts = 0;
};

bool isInteger(const TdbField& field) { return field.type == TDB_FIELD_SIGNED || field.type == TDB_FIELD_UNSIGNED; }

// Reads a field sign-extended when it is signed. An unsigned 32-bit value above INT32_MAX comes
// back negative, so callers cast to uint32_t before they compare or add.
int32_t readNumber(const TdbTable* table, const TdbField& field, uint16_t row) {
  return int32_t(TDB_ReadBits(table->Record(row), field.bitOffset, field.width, field.type == TDB_FIELD_SIGNED));
}

// The rows an insert may still take without the table growing.
uint32_t room(const TdbTable* table) {
  // A table on demand with no capacity yet will start with its initial capacity. Otherwise free
  // and deleted rows both count: capacity 100 with 90 rows used, 5 of them deleted, leaves room
  // for 15.
  if ((table->flags & TDB_FLAG_ON_DEMAND) && table->capacity == 0) return table->initialCapacity;
  return uint32_t(table->capacity - table->rowsUsed) + table->deletedRows;
}

int prepare(const TdbRowBatch& batch, PreparedBatch* out) {
  const size_t width = batch.fields.size();
  const bool keyed = batch.mode != TDB_BATCH_INSERT;
  // The width is tested first because the remainder divides by it. TDB_BATCH_INSERT must come with
  // no keys, the other modes with at least one.
  if (width == 0 || batch.values.size() % width != 0 || batch.keyCount > width || keyed != (batch.keyCount > 0) ||
      batch.mode > TDB_BATCH_UPDATE) {
    PRINT_print(PRINT_GENERAL, "TDB_WriteRowBatches - a batch of %s is misshapen\n", TDB_CodeText(batch.table).text);
    return TDB_BAD_ARGUMENT;
  }
  int status = TDB_LookupTable(0, batch.table, &out->table);
  if (status != TDB_OK) {
    PRINT_print(PRINT_GENERAL, "TDB_WriteRowBatches - table %s: status %d\n", TDB_CodeText(batch.table).text, status);
    return status;
  }
  TdbTable* table = out->table;
  if (table->IsReadOnly()) return TDB_READ_ONLY;
  for (TdbCode code : batch.fields) {
    const uint8_t position = TDB_FindField(table, code);
    if (position == TDB_FIELD_NONE) {
      PRINT_print(PRINT_GENERAL, "TDB_WriteRowBatches - no field %s in table %s\n", TDB_CodeText(code).text,
                  TDB_CodeText(table->code).text);
      return TDB_NO_FIELD;
    }
    if (!isInteger(table->fields[position])) {
      PRINT_print(PRINT_GENERAL, "TDB_WriteRowBatches - field %s of table %s holds no integer\n",
                  TDB_CodeText(code).text, TDB_CodeText(table->code).text);
      return TDB_BAD_ARGUMENT;
    }
    // Positions keep the order of batch.fields, so the first keyCount of them are the key fields.
    out->positions.push_back(position);
  }
  const size_t rows = batch.values.size() / width;
  out->matches.assign(rows, {});
  if (keyed) {
    // Keys as the fields hold them: masked to the field's width, signed
    // fields read back with their sign.
    const auto held = [&](uint8_t k, int32_t value) {
      // A caller's value can be wider than the field, and comparing it raw would miss rows. For a
      // signed field of 8 bits, 200 becomes 0xC8, its sign bit is set, and the result is
      // 0xFFFFFFC8 (-56), just as readNumber returns it. Width 32 leaves early because a shift by
      // 32 is undefined.
      const TdbField& field = table->fields[out->positions[k]];
      if (field.width >= 32) return uint32_t(value);
      const uint32_t bits = uint32_t(value) & ((1u << field.width) - 1);
      const uint32_t sign = 1u << (field.width - 1);
      return field.type == TDB_FIELD_SIGNED && (bits & sign) ? bits | ~((1u << field.width) - 1) : bits;
    };
    const auto rowMatches = [&](const int32_t* keys, uint16_t row) {
      for (uint8_t k = 0; k < batch.keyCount; ++k)
        if (uint32_t(readNumber(table, table->fields[out->positions[k]], row)) != held(k, keys[k])) return false;
      return true;
    };
    // An index over all rows whose first key is the first key field finds the
    // candidates; without one, one pass over the table serves every row.
    const TdbIndex* index = table->firstIndex;
    while (index && (index->condition || index->keys[0].position != out->positions[0])) index = index->next;
    if (index) {
      for (size_t r = 0; r < rows; ++r) {
        const int32_t* keys = &batch.values[r * width];
        const uint32_t first = held(0, keys[0]);
        const TdbOperand value = table->fields[out->positions[0]].type == TDB_FIELD_SIGNED
                                     ? TDB_SignedOperand(int32_t(first))
                                     : TDB_UnsignedOperand(first);
        // The seek compares the first key only, so rowMatches checks the full key of each
        // candidate.
        for (const TdbIndexEntry* entry = TDB_IndexSeek(index, TDB_OP_EQUAL, value);
             entry && TDB_IndexEntryInSeek(index, entry, TDB_OP_EQUAL, value); entry = TDB_IndexNext(entry))
          if (rowMatches(keys, entry->row)) out->matches[r].push_back(entry->row);
      }
    } else {
      // Batch rows grouped by their key values. Rows with equal keys share one entry, and each of
      // them gets the matching table rows.
      std::map<std::vector<uint32_t>, std::vector<size_t>> wanted;
      for (size_t r = 0; r < rows; ++r) {
        std::vector<uint32_t> keys(batch.keyCount);
        for (uint8_t k = 0; k < batch.keyCount; ++k) keys[k] = held(k, batch.values[r * width + k]);
        wanted[keys].push_back(r);
      }
      std::vector<uint32_t> keys(batch.keyCount);
      for (uint16_t row = 0; row < table->rowsUsed; ++row) {
        if (TDB_IsRowDeleted(table, row)) continue;
        for (uint8_t k = 0; k < batch.keyCount; ++k)
          keys[k] = uint32_t(readNumber(table, table->fields[out->positions[k]], row));
        const auto found = wanted.find(keys);
        if (found == wanted.end()) continue;
        for (size_t r : found->second) out->matches[r].push_back(row);
      }
    }
  }
  // In TDB_BATCH_INSERT the match lists stay empty, so each row counts as an insert. Two batch
  // rows with the same new key count twice, as write inserts both.
  if (batch.mode != TDB_BATCH_UPDATE)
    for (const auto& matched : out->matches)
      if (matched.empty()) ++out->inserts;
  return TDB_OK;
}

// Expects a batch that prepare accepted and whose inserts were found to fit. Adds to *rowsDone for
// each batch row handled, so the count also holds when a later row fails.
int write(const TdbRowBatch& batch, const PreparedBatch& prepared, uint32_t* rowsDone) {
  TdbTable* table = prepared.table;
  const size_t width = batch.fields.size();
  std::vector<TdbValueItem> items(width);
  // Table, field and position are the same for each row of the batch; fill replaces only the
  // values.
  for (size_t f = 0; f < width; ++f) {
    items[f].tableCode = table->code;
    items[f].fieldCode = batch.fields[f];
    items[f].fieldPosition = prepared.positions[f];
  }
  int status = TDB_BeginChange(table);
  if (status != TDB_OK) return status;
  bool changed = false;
  for (size_t r = 0; r < prepared.matches.size() && status == TDB_OK; ++r) {
    const int32_t* values = &batch.values[r * width];
    const auto fill = [&](uint16_t row) {
      for (size_t f = 0; f < width; ++f) {
        int32_t value = values[f];
        // Adding reads the row as it is now, so two batch rows matching one row add up: 40 with 5
        // and 5 becomes 50. Keys are not added, and an insert (TDB_ROW_NONE) takes the values as
        // given. The sum is unsigned because signed overflow is undefined.
        if (row != TDB_ROW_NONE && batch.mode == TDB_BATCH_ADD && f >= batch.keyCount)
          value = int32_t(uint32_t(value) + uint32_t(readNumber(table, table->fields[prepared.positions[f]], row)));
        items[f].value.kind = TDB_OPERAND_SIGNED;
        items[f].value.word = uint32_t(value);
      }
    };
    if (prepared.matches[r].empty()) {
      if (batch.mode == TDB_BATCH_UPDATE) continue;
      fill(TDB_ROW_NONE);
      uint16_t row = TDB_ROW_NONE;
      status = TDB_InsertRowValues(table, items, &row);
      changed |= status == TDB_OK;
    } else {
      // The items are filled again for each matched row, since an added value depends on what that
      // row holds.
      for (uint16_t row : prepared.matches[r]) {
        fill(row);
        bool written = false;
        if ((status = TDB_UpdateRowValues(table, row, items, &written)) != TDB_OK) break;
        changed |= written;
      }
    }
    // A matched row counts even when it already held the values and nothing was written.
    if (status == TDB_OK) ++*rowsDone;
  }
  // Reached after a failure too, so the table does not stay busy. The lists are refreshed once for
  // the whole batch, also when a failure came after some rows had changed.
  TDB_EndChange(table);
  if (changed) TDB_RefreshResultLists(table);
  return status;
}

}  // namespace

int TDB_WriteRowBatches(TdbResult* result, std::span<const TdbRowBatch> batches, TdbCode* fullTable) {
  TdbResult local{};
  if (!result) result = &local;
  *result = TdbResult{};
  if (!TDB_IsRunning()) {
    PRINT_print(PRINT_GENERAL, "TDB_WriteRowBatches - the engine is not running\n");
    return result->status = TDB_NO_SLOT;
  }
  TdbEngine& engine = TDB_Engine();
  ++engine.statementsRun;
  ++engine.writeStatements;
  std::vector<PreparedBatch> prepared(batches.size());
  // Summed per table, not per batch: two batches of 6 inserts each into a table with room for 10
  // are refused, though either would fit alone.
  std::map<TdbTable*, uint32_t> inserts;
  for (size_t i = 0; i < batches.size(); ++i) {
    const int status = prepare(batches[i], &prepared[i]);
    if (status != TDB_OK) return result->status = status;
    inserts[prepared[i].table] += prepared[i].inserts;
  }
  for (const auto& [table, count] : inserts) {
    if (count <= room(table)) continue;
    if (fullTable) *fullTable = table->code;
    return result->status = TDB_TABLE_FULL;
  }
  uint32_t rows = 0;
  // A failure in this phase, such as a unique index refusing a key, ends the call without taking
  // back rows already written; result->rows tells how many batch rows were done.
  for (size_t i = 0; i < batches.size(); ++i) {
    const int status = write(batches[i], prepared[i], &rows);
    if (status != TDB_OK) {
      result->rows = uint16_t(std::min<uint32_t>(rows, UINT16_MAX));
      return result->status = status;
    }
  }
  // The field has 16 bits, so 70,000 rows are reported as 65,535 rather than wrapped.
  result->rows = uint16_t(std::min<uint32_t>(rows, UINT16_MAX));
  return result->status = TDB_OK;
}
