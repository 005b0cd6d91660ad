#pragma once
// Reads a player's statistics for one year and kind: the history tables
// (SCSP, SCPP, SCSG, SCPG, keyed by shipped id and year minus 1958) before
// 2003, the league tables LPSS and LPPS (keyed by league index and year minus
// 2003) from then on, or the sum of both over a career. The per-game rows of
// LGPS have their own small reader.

#include <cstdint>
#include <span>

#include "cmn/league/records/league_player_stats.h"
#include "cmn/league/records/league_reader_writer.h"

// Position kinds of the statistics readers.
constexpr int LEAGUE_STATS_GOALIE = 0;
constexpr int LEAGUE_STATS_SKATER = 1;

// One column of LPSS and LPPS and the record member it holds; the stored
// value is the member divided by scale (F001 holds minutes, the record seconds).
struct LeaguePlayerStatColumn {
  const char* code;
  int32_t LeaguePlayerStats::* field;
  int32_t scale = 1;
};
// The league statistics columns of a position kind in statement order, shared
// by the reader and the writer so that a written row reads back the same.
std::span<const LeaguePlayerStatColumn> LeaguePlayerStats_LeagueColumns(int position);

class LeaguePlayerStatsReader : public LeagueReaderWriterMixin {
 public:
  // Kind 0 season, 1 playoffs. False when the statement found no row, for a
  // created player before 2003, and for an unknown position or kind. A missing
  // row leaves the counters as they were; kind, index and year are always set.
  // History years need OpenHistoryStats.
  virtual bool Read(int32_t player, int32_t year, LeaguePlayerStats* out, int position, int kind);
  // The history total (shipped players) plus the league years up to `year`.
  virtual void ReadCareer(int32_t player, int32_t year, LeaguePlayerStats* out, int position, int kind);
};

struct LeaguePlayerGameStats {
  int32_t playerIndex;
  int32_t gameIndex;
  int32_t skater[4];
  int32_t goalie[4];
};

class LeaguePlayerGameStatsReader : public LeagueReaderWriterMixin {
 public:
  // Kind 1 fills the skater values, 0 the goalie values, any other nothing;
  // player and game index are always set.
  virtual void Read(int32_t player, int32_t game, LeaguePlayerGameStats* out, int kind);
};
