#pragma once
// Reads a team's statistics record: LTSS (season) or LTPS (playoffs) from
// 2003 on, the one-row-per-team history tables S3ST and S3PT before.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_team_stats.h"

class LeagueTeamStatsReader : public LeagueReaderWriterMixin {
 public:
  // Kind 0 season, 1 playoffs. A missing row leaves the record's counts as they
  // were; year, kind and team index are always set.
  virtual void Read(int32_t team, int32_t year, int32_t kind, LeagueTeamStatsRecord* out);
};
