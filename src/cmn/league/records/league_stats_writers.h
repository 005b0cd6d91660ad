#pragma once
// The writers of a league's statistics after each game: team standings (LTSS
// season, LTPS playoffs), player season and playoff statistics (LPSS, LPPS),
// per-game player values (LGPS) and per-game team statistics (LGST). Each
// writes a row its reader reads back unchanged; standings and player rows
// exist from the year 2003 on, keyed by the year minus 2003.

#include <cstdint>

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
