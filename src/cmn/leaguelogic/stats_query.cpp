#include "cmn/leaguelogic/stats_query.h"

namespace {
StatsQueryFactory g_factory = nullptr;
}  // namespace

StatsQuery* StatsQuery_Create(int kind, int32_t year, int32_t standingsFlag) {
  if (g_factory) return g_factory(kind, year, standingsFlag);
  return new StatsQuery();
}

void StatsQuery_SetFactory(StatsQueryFactory factory) { g_factory = factory; }
