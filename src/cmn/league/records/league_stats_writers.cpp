#include "cmn/league/records/league_stats_writers.h"

#include <span>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "platform/runtime/print.h"
#include "tdb/code.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// "update 'T' set c1 = %d4 and ... where INDX = %d4 and YEAR = %d4" and the
// matching insert, over columns in stored form of a table in statement form.
struct RowTexts {
  std::string update;
  std::string insert;
};

template <typename Codes>
RowTexts rowTexts(const char* table, const Codes& codes) {
  const std::string t = std::string("'") + table + "'.";
  std::string set;
  for (const char* code : codes) set += (set.empty() ? "" : " and ") + t + "'" + dbTable_Written(code) + "' = %d4";
  return {"update '" + std::string(table) + "' set " + set + " where " + t + "'XDNI' = %d4 and " + t +
              "'RAEY' = %d4\n",
          "insert into '" + std::string(table) + "' set " + set + " and " + t + "'XDNI' = %d4 and " + t +
              "'RAEY' = %d4\n"};
}

// The update of the row of (index, year); the insert when it changed no row.
int writeRow(const RowTexts& texts, std::vector<TdbArg> values, int32_t index, int32_t year) {
  values.push_back(TdbArg(index));
  values.push_back(TdbArg(year - LEAGUE_FIRST_SEASON_YEAR));
  TdbResult result{};
  const int status = TDB_ExecuteArgs(&result, texts.update, values);
  if ((status == TDB_OK || status == TDB_NO_ROW) && result.rows == 0)
    return TDB_ExecuteArgs(&result, texts.insert, values);
  return status;
}

std::vector<const char*> playerCodes(int position) {
  std::vector<const char*> codes;
  for (const LeaguePlayerStatColumn& column : LeaguePlayerStats_LeagueColumns(position)) codes.push_back(column.code);
  return codes;
}

}  // namespace

int LeagueStandingsWriter::Write(const LeagueTeamStatsRecord& record) {
  if (record.kind == 0) return WriteSeasonRow(record);
  if (record.kind == 1) return WritePlayoffRow(record);
  return TDB_OK;
}

namespace {

int writeStandings(bool playoffs, const LeagueTeamStatsRecord& record) {
  if (record.year < LEAGUE_FIRST_SEASON_YEAR) return TDB_OK;
  static const RowTexts season = rowTexts("SSTL", LEAGUE_STANDINGS_COLUMN_CODES);
  static const RowTexts playoffRows = rowTexts("SPTL", LEAGUE_STANDINGS_COLUMN_CODES);
  LeagueTeamStatsRecord copy = record;
  int32_t* members[LEAGUE_STANDINGS_COLUMNS];
  LeagueTeamStats_ColumnValues(&copy, members);
  std::vector<TdbArg> values;
  for (const int32_t* member : members) values.push_back(TdbArg(*member));
  return writeRow(playoffs ? playoffRows : season, values, record.teamIndex, record.year);
}

}  // namespace

int LeagueStandingsWriter::WriteSeasonRow(const LeagueTeamStatsRecord& record) { return writeStandings(false, record); }

int LeagueStandingsWriter::WritePlayoffRow(const LeagueTeamStatsRecord& record) { return writeStandings(true, record); }

int LeaguePlayerStatsWriter::Write(const LeaguePlayerStats& record, int position) {
  if (record.year < LEAGUE_FIRST_SEASON_YEAR) return TDB_OK;
  if ((position != LEAGUE_STATS_GOALIE && position != LEAGUE_STATS_SKATER) || (record.kind != 0 && record.kind != 1))
    return TDB_OK;
  static const RowTexts texts[2][2] = {
      {rowTexts("SSPL", playerCodes(LEAGUE_STATS_GOALIE)), rowTexts("SPPL", playerCodes(LEAGUE_STATS_GOALIE))},
      {rowTexts("SSPL", playerCodes(LEAGUE_STATS_SKATER)), rowTexts("SPPL", playerCodes(LEAGUE_STATS_SKATER))}};
  std::vector<TdbArg> values;
  for (const LeaguePlayerStatColumn& column : LeaguePlayerStats_LeagueColumns(position))
    values.push_back(TdbArg(record.*column.field / column.scale));
  return writeRow(texts[position][record.kind], values, record.playerIndex, record.year);
}

int LeaguePlayerStatsWriter::DeletePlayer(int32_t player) {
  TdbResult result{};
  TDB_Execute(&result, "delete from 'SSPL' where 'SSPL'.'XDNI' = %d4\n", player);
  return TDB_Execute(&result, "delete from 'SPPL' where 'SPPL'.'XDNI' = %d4\n", player);
}

int LeaguePlayerGameStatsWriter::Insert(const LeaguePlayerGameStats& record, int kind) {
  static constexpr const char* TEXT =
      "insert into 'SPGL' set 'SPGL'.'__1S' = %d4 and 'SPGL'.'__2S' = %d4 and 'SPGL'.'__3S' = %d4 and "
      "'SPGL'.'__4S' = %d4 and 'SPGL'.'DI_P' = %d4 and 'SPGL'.'DI_G' = %d4\n";
  if (kind != LEAGUE_STATS_GOALIE && kind != LEAGUE_STATS_SKATER) return kind - 1;
  // A season's rows outgrow the table's first size: it grows.
  const int status = League_InsertGrowing(TDB_StoredCode("LGPS"), [&] {
    TdbResult result{};
    const int inserted =
        kind == LEAGUE_STATS_GOALIE
            ? TDB_Execute(&result, TEXT, record.goalie[0], record.goalie[1], record.goalie[2], record.goalie[3],
                          record.playerIndex, record.gameIndex)
            : TDB_Execute(&result, TEXT, record.skater[0], record.skater[1], record.skater[3], record.skater[2],
                          record.playerIndex, record.gameIndex);
    return inserted == TDB_OK && result.rows == 0 ? TDB_TABLE_FULL : inserted;
  });
  if (status != TDB_OK)
    PRINT_print(PRINT_DATABASE, "LeaguePlayerGameStatsWriter::Insert - player %d of game %d not written (status %d)\n",
                int(record.playerIndex), int(record.gameIndex), status);
  return status;
}

int LeagueGameStatsWriter::Insert(const LeagueGameStats& record) {
  using namespace LeagueStatBlock;
  const int32_t* home = record.home.values;
  const int32_t* away = record.away.values;
  return League_InsertGrowing(TDB_StoredCode("LGST"), [&] {
    TdbResult result{};
    const int inserted = TDB_Execute(
      &result,
      "insert into 'TSGL' set 'TSGL'.'CPPA' = %d4 and 'TSGL'.'CPPH' = %d4 and 'TSGL'.'GHSA' = %d4 and 'TSGL'.'GHSH' = "
      "%d4 and 'TSGL'.'GNEA' = %d4 and 'TSGL'.'GNEH' = %d4 and 'TSGL'.'GPPA' = %d4 and 'TSGL'.'GPPH' = %d4 and "
      "'TSGL'.'MIPA' = %d4 and 'TSGL'.'MIPH' = %d4 and 'TSGL'.'NEPA' = %d4 and 'TSGL'.'NEPH' = %d4 and 'TSGL'.'OCSA' = "
      "%d4 and 'TSGL'.'OCSH' = %d4 and 'TSGL'.'THSA' = %d4 and 'TSGL'.'THSH' = %d4 and 'TSGL'.'TUOS' = %d1 and "
      "'TSGL'.'__TO' = %d1 and 'TSGL'.'XDNI' = %d4\n",
      away[PP_CHANCES], home[PP_CHANCES], away[SH_GOALS], home[SH_GOALS], away[EN_GOALS], home[EN_GOALS],
      away[PP_GOALS], home[PP_GOALS], away[PENALTY_MINUTES], home[PENALTY_MINUTES], away[PENALTIES], home[PENALTIES],
      away[SCORE], home[SCORE], away[SHOTS], home[SHOTS], int8_t(record.shootout), int8_t(record.overtime),
      record.game);
    return inserted == TDB_OK && result.rows == 0 ? TDB_TABLE_FULL : inserted;
  });
}

bool LeagueGameStatsWriter::Delete(int32_t game) {
  TdbResult result{};
  return TDB_Execute(&result, "delete from 'TSGL' where 'TSGL'.'XDNI' = %d4\n", game) == TDB_OK && result.rows > 0;
}
