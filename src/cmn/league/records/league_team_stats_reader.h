#pragma once
// Reads a team's statistics record: LTSS (season) or LTPS (playoffs) from
// 2003 on, the one-row-per-team history tables S3ST and S3PT before.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_team_stats.h"

// The LTSS and LTPS columns in statement order, shared by the reader and the
// writer so that a written row reads back the same.
constexpr int LEAGUE_STANDINGS_COLUMNS = 37;
extern const char* const LEAGUE_STANDINGS_COLUMN_CODES[LEAGUE_STANDINGS_COLUMNS];
// The record members those columns hold, in the same order.
void LeagueTeamStats_ColumnValues(LeagueTeamStatsRecord* record, int32_t* values[LEAGUE_STANDINGS_COLUMNS]);

class LeagueTeamStatsReader : public LeagueReaderWriterMixin {
 public:
  // Kind 0 season, 1 playoffs. A missing row leaves the record's counts as they
  // were; year, kind and team index are always set.
  virtual void Read(int32_t team, int32_t year, int32_t kind, LeagueTeamStatsRecord* out);
};
