/*
 * Gathers statistics rows in memory and hands them to the table engine as batches. The record
 * methods of LeagueStatsBatch flatten each record into a run of 32-bit values, RowsFor picks the
 * group that run joins, and Write sends the groups together and empties them. The single-row
 * writers put one record through a batch of their own, so both ways share the same checks and
 * column order; the deletes run as direct queries. The values carry no column names, so each
 * column list must stay in step with the code that appends its values.
 */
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

// Column sets of the batches of one table.
enum Columns { STANDINGS_COLUMNS, GOALIE_COLUMNS, SKATER_COLUMNS, PER_GAME_COLUMNS, GAME_COLUMNS, CONDITION_COLUMNS };

constexpr TdbCode INDEX_CODE = TDB_StoredCode("INDX"), YEAR_CODE = TDB_StoredCode("YEAR");

// INDX and YEAR go in front because the standings and player batches declare two key columns, and
// their values are appended in that order: index, then year.
std::vector<TdbCode> keyedCodes(std::vector<TdbCode> columns) {
  columns.insert(columns.begin(), {INDEX_CODE, YEAR_CODE});
  return columns;
}

const std::vector<TdbCode>& standingsCodes() {
  static const std::vector<TdbCode> codes = [] {
    std::vector<TdbCode> columns;
    for (const char* code : LEAGUE_STANDINGS_COLUMN_CODES) columns.push_back(TDB_StoredCode(std::string_view(code)));
    return keyedCodes(columns);
  }();
  return codes;
}

// The position is used directly as an array index, goalie 0 and skater 1, so callers check it with
// knownPlayerRow first. Both lists are built once, on the first call.
const std::vector<TdbCode>& playerCodes(int position) {
  static const auto codesOf = [](int p) {
    std::vector<TdbCode> columns;
    for (const LeaguePlayerStatColumn& column : LeaguePlayerStats_LeagueColumns(p))
      columns.push_back(TDB_StoredCode(std::string_view(column.code)));
    return keyedCodes(columns);
  };
  static const std::vector<TdbCode> codes[2] = {codesOf(LEAGUE_STATS_GOALIE), codesOf(LEAGUE_STATS_SKATER)};
  return codes[position];
}

// The four values come first, then player and game, the order in which PerGame appends them.
const std::vector<TdbCode>& perGameCodes() {
  static const std::vector<TdbCode> codes = {TDB_StoredCode("S1__"), TDB_StoredCode("S2__"), TDB_StoredCode("S3__"),
                                             TDB_StoredCode("S4__"), TDB_StoredCode("P_ID"), TDB_StoredCode("G_ID")};
  return codes;
}

// Each away column stands before its home column, and INDX comes last. Game must append its values
// in exactly this order.
const std::vector<TdbCode>& gameCodes() {
  static const std::vector<TdbCode> codes = {
      TDB_StoredCode("APPC"), TDB_StoredCode("HPPC"), TDB_StoredCode("ASHG"), TDB_StoredCode("HSHG"),
      TDB_StoredCode("AENG"), TDB_StoredCode("HENG"), TDB_StoredCode("APPG"), TDB_StoredCode("HPPG"),
      TDB_StoredCode("APIM"), TDB_StoredCode("HPIM"), TDB_StoredCode("APEN"), TDB_StoredCode("HPEN"),
      TDB_StoredCode("ASCO"), TDB_StoredCode("HSCO"), TDB_StoredCode("ASHT"), TDB_StoredCode("HSHT"),
      TDB_StoredCode("SOUT"), TDB_StoredCode("OT__"), INDEX_CODE};
  return codes;
}

const std::vector<TdbCode>& conditionCodes() {
  static const std::vector<TdbCode> codes = {INDEX_CODE, TDB_StoredCode("ITYP"), TDB_StoredCode("ILEN")};
  return codes;
}

// Shared gate of PlayerRow and AddToPlayerRow. It keeps the stored year from going negative and
// the position inside the two column lists.
bool knownPlayerRow(const LeaguePlayerStats& record, int position) {
  return record.year >= LEAGUE_FIRST_SEASON_YEAR && (position == LEAGUE_STATS_GOALIE || position == LEAGUE_STATS_SKATER) &&
         (record.kind == 0 || record.kind == 1);
}

}  // namespace

LeagueStatsBatch::Rows& LeagueStatsBatch::RowsFor(TdbCode table, TdbBatchMode mode, int columns,
                                                  const std::vector<TdbCode>& fields, uint8_t keys) {
  // The column set is part of the key because goalie and skater rows go to the same table with
  // different columns and cannot share one field list. The lookup creates a missing group, and
  // empty fields mark it as new; later calls for the same key leave mode, keys and fields as they
  // are.
  Rows& found = rows[{table, int(mode), columns}];
  if (found.fields.empty()) {
    found.mode = mode;
    found.keyCount = keys;
    found.fields = fields;
  }
  return found;
}

void LeagueStatsBatch::Standings(const LeagueTeamStatsRecord& record) {
  if (record.year < LEAGUE_FIRST_SEASON_YEAR || (record.kind != 0 && record.kind != 1)) return;
  const TdbCode table = TDB_StoredCode(record.kind == 0 ? "LTSS" : "LTPS");
  Rows& out = RowsFor(table, TDB_BATCH_SET, STANDINGS_COLUMNS, standingsCodes(), 2);
  // LeagueTeamStats_ColumnValues fills in non-const pointers to the members, so it works on a copy
  // of the const record. The copy must outlive the loop that reads through those pointers.
  LeagueTeamStatsRecord copy = record;
  int32_t* members[LEAGUE_STANDINGS_COLUMNS];
  LeagueTeamStats_ColumnValues(&copy, members);
  // The year is stored counted from 2003, so 2005 becomes 2.
  out.values.insert(out.values.end(), {record.teamIndex, record.year - LEAGUE_FIRST_SEASON_YEAR});
  for (const int32_t* member : members) out.values.push_back(*member);
}

namespace {

// Appends one row in the order of playerCodes: index, year, then the position's columns. Each
// figure is divided by its column's scale and the fraction is dropped, so 57 with a scale of 10 is
// stored as 5.
void appendPlayerValues(const LeaguePlayerStats& record, int position, std::vector<int32_t>* values) {
  values->insert(values->end(), {record.playerIndex, record.year - LEAGUE_FIRST_SEASON_YEAR});
  for (const LeaguePlayerStatColumn& column : LeaguePlayerStats_LeagueColumns(position))
    values->push_back(record.*column.field / column.scale);
}

}  // namespace

void LeagueStatsBatch::PlayerRow(const LeaguePlayerStats& record, int position) {
  if (!knownPlayerRow(record, position)) return;
  const TdbCode table = TDB_StoredCode(record.kind == 0 ? "LPSS" : "LPPS");
  const int columns = position == LEAGUE_STATS_GOALIE ? GOALIE_COLUMNS : SKATER_COLUMNS;
  appendPlayerValues(record, position, &RowsFor(table, TDB_BATCH_SET, columns, playerCodes(position), 2).values);
}

// Differs from PlayerRow in the batch mode alone. As the mode is part of the group key, added and
// replacing rows for one table never mix in a batch.
void LeagueStatsBatch::AddToPlayerRow(const LeaguePlayerStats& record, int position) {
  if (!knownPlayerRow(record, position)) return;
  const TdbCode table = TDB_StoredCode(record.kind == 0 ? "LPSS" : "LPPS");
  const int columns = position == LEAGUE_STATS_GOALIE ? GOALIE_COLUMNS : SKATER_COLUMNS;
  appendPlayerValues(record, position, &RowsFor(table, TDB_BATCH_ADD, columns, playerCodes(position), 2).values);
}

// Values 3 and 4 of a skater change places: 4, 7, 1, 9 is stored as 4, 7, 9, 1. Goalie values keep
// their order. Both kinds share one column set, so the row itself does not tell them apart.
void LeagueStatsBatch::PerGame(const LeaguePlayerGameStats& record, int kind) {
  if (kind != LEAGUE_STATS_GOALIE && kind != LEAGUE_STATS_SKATER) return;
  Rows& out = RowsFor(TDB_StoredCode("LGPS"), TDB_BATCH_INSERT, PER_GAME_COLUMNS, perGameCodes(), 0);
  if (kind == LEAGUE_STATS_GOALIE)
    out.values.insert(out.values.end(), {record.goalie[0], record.goalie[1], record.goalie[2], record.goalie[3]});
  else
    out.values.insert(out.values.end(), {record.skater[0], record.skater[1], record.skater[3], record.skater[2]});
  out.values.insert(out.values.end(), {record.playerIndex, record.gameIndex});
}

void LeagueStatsBatch::Game(const LeagueGameStats& record) {
  using namespace LeagueStatBlock;
  const int32_t* home = record.home.values;
  const int32_t* away = record.away.values;
  Rows& out = RowsFor(TDB_StoredCode("LGST"), TDB_BATCH_INSERT, GAME_COLUMNS, gameCodes(), 0);
  out.values.insert(out.values.end(),
                    {away[PP_CHANCES], home[PP_CHANCES], away[SH_GOALS], home[SH_GOALS], away[EN_GOALS],
                     home[EN_GOALS], away[PP_GOALS], home[PP_GOALS], away[PENALTY_MINUTES], home[PENALTY_MINUTES],
                     away[PENALTIES], home[PENALTIES], away[SCORE], home[SCORE], away[SHOTS], home[SHOTS],
                     int8_t(record.shootout), int8_t(record.overtime), record.game});
}

void LeagueStatsBatch::Condition(int32_t player, int32_t kind, int32_t endDay) {
  // One key column, INDX, picks the player's row; ITYP and ILEN are the values it updates. An end
  // day of 40000 is held as -25536, the same 16 bits read as signed.
  Rows& out = RowsFor(TDB_StoredCode("LPLA"), TDB_BATCH_UPDATE, CONDITION_COLUMNS, conditionCodes(), 1);
  // The end day is stored as the 16-bit value the single update writes.
  out.values.insert(out.values.end(), {player, kind, int16_t(endDay)});
}

int LeagueStatsBatch::Write() {
  std::vector<TdbRowBatch> batches;
  // Batches follow the map's order of table, mode and column set, not the order in which the
  // records were gathered.
  for (const auto& [key, gathered] : rows)
    if (!gathered.values.empty())
      batches.push_back({std::get<0>(key), gathered.mode, gathered.keyCount, gathered.fields, gathered.values});
  int status = TDB_OK;
  if (!batches.empty()) {
    // A season's rows outgrow the per-game tables' first sizes: each grows as
    // a single insert makes it, and the whole batch runs again (nothing of a
    // refused batch was written).
    for (size_t tries = 0; tries <= batches.size(); ++tries) {
      TdbResult result{};
      TdbCode full = 0;
      status = TDB_WriteRowBatches(&result, batches, &full);
      // The engine names the full table in the third argument. Any other status, or a table that
      // cannot grow, ends the loop. Three batches allow at most four runs: the first and one after
      // each of three growths.
      if (status != TDB_TABLE_FULL || !League_GrowTable(full)) break;
    }
    if (status != TDB_OK)
      PRINT_print(PRINT_DATABASE, "LeagueStatsBatch::Write - %zu batches not written (status %d)\n", batches.size(),
                  status);
  }
  // Emptied after a failure too, so calling Write again does not repeat the refused rows.
  rows.clear();
  return status;
}

int LeagueStandingsWriter::Write(const LeagueTeamStatsRecord& record) {
  if (record.kind == 0) return WriteSeasonRow(record);
  if (record.kind == 1) return WritePlayoffRow(record);
  return TDB_OK;
}

// Forces the kind on a copy, so the season row is written whatever kind the record carries. A year
// before 2003 gathers nothing, and the empty batch returns TDB_OK.
int LeagueStandingsWriter::WriteSeasonRow(const LeagueTeamStatsRecord& record) {
  LeagueTeamStatsRecord row = record;
  row.kind = 0;
  LeagueStatsBatch batch;
  batch.Standings(row);
  return batch.Write();
}

int LeagueStandingsWriter::WritePlayoffRow(const LeagueTeamStatsRecord& record) {
  LeagueTeamStatsRecord row = record;
  row.kind = 1;
  LeagueStatsBatch batch;
  batch.Standings(row);
  return batch.Write();
}

int LeaguePlayerStatsWriter::Write(const LeaguePlayerStats& record, int position) {
  LeagueStatsBatch batch;
  batch.PlayerRow(record, position);
  return batch.Write();
}

// Matches on the player index alone, so the rows of every year go, first in LPSS and then in LPPS.
int LeaguePlayerStatsWriter::DeletePlayer(int32_t player) {
  TdbResult result{};
  TDB_Execute(&result, "delete from 'SSPL' where 'SSPL'.'XDNI' = %d4\n", player);
  return TDB_Execute(&result, "delete from 'SPPL' where 'SPPL'.'XDNI' = %d4\n", player);
}

int LeaguePlayerGameStatsWriter::Insert(const LeaguePlayerGameStats& record, int kind) {
  // Kind 1 has its own row, so kind - 1 is never 0 here and cannot be taken for TDB_OK: kind 2
  // returns 1, kind -1 returns -2.
  if (kind != LEAGUE_STATS_GOALIE && kind != LEAGUE_STATS_SKATER) return kind - 1;
  LeagueStatsBatch batch;
  batch.PerGame(record, kind);
  const int status = batch.Write();
  if (status != TDB_OK)
    PRINT_print(PRINT_DATABASE, "LeaguePlayerGameStatsWriter::Insert - player %d of game %d not written (status %d)\n",
                int(record.playerIndex), int(record.gameIndex), status);
  return status;
}

int LeagueGameStatsWriter::Insert(const LeagueGameStats& record) {
  LeagueStatsBatch batch;
  batch.Game(record);
  return batch.Write();
}

bool LeagueGameStatsWriter::Delete(int32_t game) {
  TdbResult result{};
  // A delete that matches nothing can still report TDB_OK, so the row count decides as well.
  return TDB_Execute(&result, "delete from 'TSGL' where 'TSGL'.'XDNI' = %d4\n", game) == TDB_OK && result.rows > 0;
}
