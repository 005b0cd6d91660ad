#pragma once
// Many rows of numbers written by one call: what a caller gathers over a piece
// of work (a game's statistics rows, say) goes into the tables at once, each
// table busy once, its result lists refreshed once, instead of a statement
// (parsed, planned and run) per row. Rows are found by key fields: a row whose
// keys match live rows changes them, by its values or by adding them; any other
// row is inserted. The call counts as one write statement in the engine's
// statistics.

#include <cstdint>
#include <span>

#include "tdb/code.h"
#include "tdb/execute.h"

enum TdbBatchMode : uint8_t {
  TDB_BATCH_INSERT = 0,  // every row is inserted
  TDB_BATCH_SET = 1,     // a row matching by keys takes the values; else inserted
  TDB_BATCH_ADD = 2,     // a row matching by keys adds the values to its own; else inserted as given
  TDB_BATCH_UPDATE = 3,  // a row matching by keys takes the values; else nothing is written
};

// The rows of one table: values row after row, fields.size() to a row, the
// first keyCount fields the keys (not added in TDB_BATCH_ADD). Fields are
// stored codes of number fields.
struct TdbRowBatch {
  TdbCode table;
  TdbBatchMode mode;
  uint8_t keyCount;
  std::span<const TdbCode> fields;
  std::span<const int32_t> values;
};

// Writes the batches in order through the current slot's routing. Every batch
// is checked, its keys looked up and its room counted before any row is
// written, so that a refused call writes nothing: 7 for an unknown table, 9 for
// an unknown field, 3 for a field that is not a number or a misshapen batch
// (values not a whole number of rows, keys beyond the fields or without a keyed
// mode), 19 when a table has no room for the rows it would take (its code in
// *fullTable when given: the caller may grow it and call again), 49 for a
// read-only table. Keys are matched against
// the rows the tables held when the call began. result->rows counts the rows
// inserted or matched over all batches (a row TDB_BATCH_UPDATE matched nowhere
// is not counted).
int TDB_WriteRowBatches(TdbResult* result, std::span<const TdbRowBatch> batches, TdbCode* fullTable = nullptr);
