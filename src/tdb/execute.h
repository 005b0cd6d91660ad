#pragma once
// Running statements: TDB_Execute parses one statement text with its typed
// arguments, runs it against the current slot (or the slot named by "use") and
// reports through a result record.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "tdb/args.h"
#include "tdb/cursor.h"

// The result of a statement: rows found, written or removed, and the status
// (also TDB_Execute's return value).
struct TdbResult {
  uint16_t rows;
  uint16_t reserved;
  int32_t status;
  uint32_t reserved2;
};
static_assert(sizeof(TdbResult) == 12, "rows, a spare half word, the status and a spare word");

int TDB_ExecuteArgs(TdbResult* result, std::string_view text, std::span<const TdbArg> arguments);

// TDB_Execute(&result, "select 'TSOR'.'MAET' into %d4 from 'TSOR' where 'TSOR'.'XDNI' = %d4", &team, 17)
template <typename... Args>
int TDB_Execute(TdbResult* result, std::string_view text, Args&&... arguments) {
  const std::array<TdbArg, sizeof...(Args)> list{TdbArg(arguments)...};
  return TDB_ExecuteArgs(result, text, list);
}
