#pragma once
// The writers of a league's statistics after each game: team standings (LTSS
// season, LTPS playoffs), player season and playoff statistics (LPSS, LPPS),
// per-game player values (LGPS) and per-game team statistics (LGST). Each
// writes a row its reader reads back unchanged; standings and player rows
// exist from the year 2003 on, keyed by the year minus 2003.

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "tdb/row_batch.h"

#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_player_stats.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_team_stats.h"

class LeagueStandingsWriter : public LeagueReaderWriterMixin {
 public:
  // Kind 0 the season row, 1 the playoff row, any other nothing (status 0).
  int Write(const LeagueTeamStatsRecord& record);
  // Update of the team's row of the year, or the insert when there is none;
  // nothing (status 0) before 2003.
  int WriteSeasonRow(const LeagueTeamStatsRecord& record);
  int WritePlayoffRow(const LeagueTeamStatsRecord& record);
};

class LeaguePlayerStatsWriter : public LeagueReaderWriterMixin {
 public:
  // Position LEAGUE_STATS_GOALIE or LEAGUE_STATS_SKATER; the record's kind
  // picks the season or playoff row. Nothing (status 0) before 2003 or for an
  // unknown position or kind.
  int Write(const LeaguePlayerStats& record, int position);
  // Deletes the player's season and playoff rows; the second status.
  int DeletePlayer(int32_t player);
};

class LeaguePlayerGameStatsWriter : public LeagueReaderWriterMixin {
 public:
  // Kind 0 writes the goalie values, 1 the skater values (the third and
  // fourth exchanged, as the reader reads them); any other nothing, kind - 1.
  int Insert(const LeaguePlayerGameStats& record, int kind);
};

class LeagueGameStatsWriter : public LeagueReaderWriterMixin {
 public:
  // The game's team statistics row; the insert's status.
  int Insert(const LeagueGameStats& record);
  // True when the game's row was deleted.
  bool Delete(int32_t game);
};

// One game's statistics gathered while it is recorded and written by one call
// of the table engine (the writers above each write a batch of one row): the
// same rows, with the same gates on year, kind and position.
class LeagueStatsBatch : public LeagueReaderWriterMixin {
 public:
  // As LeagueStandingsWriter::Write.
  void Standings(const LeagueTeamStatsRecord& record);
  // As LeaguePlayerStatsWriter::Write: the row takes the record's values.
  void PlayerRow(const LeaguePlayerStats& record, int position);
  // The record's counters added to the player's row (the row as they are
  // when there is none): a game's figures without the season read first.
  void AddToPlayerRow(const LeaguePlayerStats& record, int position);
  // As LeaguePlayerGameStatsWriter::Insert.
  void PerGame(const LeaguePlayerGameStats& record, int kind);
  // As LeagueGameStatsWriter::Insert.
  void Game(const LeagueGameStats& record);
  // As LeaguePlayerContractWriter::SetCondition: a player without a league
  // row is left out.
  void Condition(int32_t player, int32_t kind, int32_t endDay);
  // Writes what was gathered, then starts empty; the per-game tables grow as
  // their single inserts make them. The engine's status (0 with nothing to write).
  int Write();

 private:
  struct Rows {
    TdbBatchMode mode;
    uint8_t keyCount;
    std::vector<TdbCode> fields;
    std::vector<int32_t> values;
  };
  // Rows by table, mode and column set.
  Rows& RowsFor(TdbCode table, TdbBatchMode mode, int columns, const std::vector<TdbCode>& fields, uint8_t keys);
  std::map<std::tuple<TdbCode, int, int>, Rows> rows;
};
