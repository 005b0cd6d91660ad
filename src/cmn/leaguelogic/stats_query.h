#pragma once
// Least statistics queries: a query answers no rows until the league logic's
// statistics land; tests and later queries come in through the factory.

#include <cstdint>

// Query kinds.
constexpr int STATS_QUERY_STANDINGS = 2;

class StatsQuery {
 public:
  virtual ~StatsQuery() = default;
  virtual int32_t RowCount() const { return 0; }
  // The value of a row's column; 0 outside the rows.
  virtual int32_t Value(int32_t /*row*/, int /*column*/) const { return 0; }
  // Reorders the rows by a column.
  virtual void Sort(int /*column*/, int /*a*/, int /*b*/) {}
};

// A query of the kind for a year and a standings flag; the caller deletes it.
StatsQuery* StatsQuery_Create(int kind, int32_t year, int32_t standingsFlag);

// Puts another maker of queries in place (null puts the least one back).
using StatsQueryFactory = StatsQuery* (*)(int kind, int32_t year, int32_t standingsFlag);
void StatsQuery_SetFactory(StatsQueryFactory factory);
