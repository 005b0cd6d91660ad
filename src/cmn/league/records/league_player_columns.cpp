/*
 * Moves player ratings between the rating tables and the record's rating array. Two column lists,
 * one for skaters and one for goalies, give both the order of columns in a statement and the array
 * position each column belongs to. Selecting, scanning and inserting walk the same list, so a
 * value written from one position is read back into it. Positions count from 1 and array slots
 * from 0, hence the subtraction wherever ratings are indexed.
 */
#include "cmn/league/records/league_player_columns.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cmn/db_/db_table.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// The position depends on the kind of player: POTE is 20 for a skater, slot 19, but 3 for a
// goalie, slot 2.
struct RatingColumn {
  const char* code;
  int position;
};

// The stored column order, with the rating position each column fills.
constexpr RatingColumn SKATER_COLUMNS[] = {
    {"SPEE", 1},  {"ACCE", 2},  {"AGIL", 3},  {"BALA", 4},  {"SHPW", 5},  {"ACCU", 6},  {"PASS", 8},  {"DEKG", 9},
    {"FACE", 10}, {"PENA", 11}, {"SPBI", 12}, {"PCBI", 13}, {"AGGR", 14}, {"CHKG", 15}, {"ENDU", 16}, {"TOUG", 17},
    {"PUCK", 18}, {"INJU", 19}, {"ODBI", 22}, {"FIGH", 23}, {"POTE", 20}, {"HERO", 21}};
constexpr RatingColumn GOALIE_COLUMNS[] = {
    {"SPEE", 1},  {"AGIL", 2},  {"SREC", 4},  {"GSH_", 5},  {"GSL_", 6},  {"PADL", 7},  {"SSH_", 8},
    {"SSL_", 9},  {"5HOL", 10}, {"REBC", 11}, {"PASS", 12}, {"CONS", 13}, {"POKE", 14}, {"ENDU", 15},
    {"INTE", 16}, {"POSI", 17}, {"FLOP", 18}, {"STYL", 19}, {"BRKA", 20}, {"POTE", 3}};

}  // namespace

int LeaguePlayer_RatingPosition(const char* code, bool goalie) {
  const RatingColumn* columns = goalie ? GOALIE_COLUMNS : SKATER_COLUMNS;
  const size_t count = goalie ? std::size(GOALIE_COLUMNS) : std::size(SKATER_COLUMNS);
  for (size_t i = 0; i < count; ++i)
    if (std::string_view(columns[i].code) == code) return columns[i].position;
  return 0;
}

// The text fits one kind only and is meant to be kept and reused: the player's index is its last
// placeholder.
std::string LeaguePlayer_RatingSelect(const char* table, bool goalie) {
  const RatingColumn* columns = goalie ? GOALIE_COLUMNS : SKATER_COLUMNS;
  const size_t count = goalie ? std::size(GOALIE_COLUMNS) : std::size(SKATER_COLUMNS);
  const std::string t = std::string("'") + table + "'.";
  std::string text = "select ";
  for (size_t i = 0; i < count; ++i)
    text += (i ? " and " : "") + t + "'" + dbTable_Written(columns[i].code) + "' into %d1";
  return text + " from '" + table + "' where " + t + "'XDNI' = %d4\n";
}

// The select must have been built for the same kind as the record's position, since the number and
// order of targets are taken from the record.
bool LeaguePlayer_ReadRatingRow(const std::string& select, int32_t index, LeaguePlayerRecord* record) {
  const bool goalie = record->position == LEAGUE_POSITION_GOALIE;
  const RatingColumn* columns = goalie ? GOALIE_COLUMNS : SKATER_COLUMNS;
  const size_t count = goalie ? std::size(GOALIE_COLUMNS) : std::size(SKATER_COLUMNS);
  // Sized for the 22 skater columns, which also holds the 20 of a goalie.
  int8_t values[std::size(SKATER_COLUMNS)] = {};
  std::vector<TdbArg> arguments;
  for (size_t i = 0; i < count; ++i) arguments.push_back(TdbArg(&values[i]));
  arguments.push_back(TdbArg(index));
  TdbResult result{};
  if (TDB_ExecuteArgs(&result, select, arguments) != TDB_OK || result.rows == 0) return false;
  // Copied only after a row was found. Slots without a column keep their value, such as slot 6 of
  // a skater, as no skater column has position 7.
  for (size_t i = 0; i < count; ++i) record->ratings[columns[i].position - 1] = uint8_t(values[i]);
  return true;
}

void LeaguePlayer_ReadAllRatingRows(const char* table, bool goalie, TdbCursorHandle* cursor,
                                    void (*found)(int32_t index, const uint8_t* ratings, void* context),
                                    void* context) {
  const RatingColumn* columns = goalie ? GOALIE_COLUMNS : SKATER_COLUMNS;
  const size_t count = goalie ? std::size(GOALIE_COLUMNS) : std::size(SKATER_COLUMNS);
  const std::string t = std::string("'") + table + "'.";
  std::string fetch = "fetch from %c " + t + "'XDNI' into %d4";
  for (size_t i = 0; i < count; ++i) fetch += " and " + t + "'" + dbTable_Written(columns[i].code) + "' into %d1";
  fetch += "\n";
  TdbResult result{};
  const std::string declare = std::string("declare %c cursor for select * from '") + table + "'\n";
  const int rows = TDB_Execute(&result, declare, cursor) == TDB_OK ? result.rows : 0;
  int32_t index = 0;
  int8_t values[std::size(SKATER_COLUMNS)] = {};
  // The targets are bound once, and each fetch overwrites index and values in place.
  std::vector<TdbArg> arguments{TdbArg(cursor), TdbArg(&index)};
  for (size_t i = 0; i < count; ++i) arguments.push_back(TdbArg(&values[i]));
  for (int row = 0; row < rows; ++row) {
    if (TDB_ExecuteArgs(&result, fetch, arguments) != TDB_OK) break;
    // Made anew for each row, so slots without a column reach the callback as 0. The array lives
    // only for that call; a callback that wants to keep the ratings must copy them.
    uint8_t ratings[LEAGUE_PLAYER_RATING_COUNT] = {};
    for (size_t i = 0; i < count; ++i) ratings[columns[i].position - 1] = uint8_t(values[i]);
    found(index, ratings, context);
  }
  TDB_CloseCursor(cursor);
}

int LeaguePlayer_InsertRatingRow(const char* table, const LeaguePlayerRecord& record, int32_t index) {
  const bool goalie = record.position == LEAGUE_POSITION_GOALIE;
  const RatingColumn* columns = goalie ? GOALIE_COLUMNS : SKATER_COLUMNS;
  const size_t count = goalie ? std::size(GOALIE_COLUMNS) : std::size(SKATER_COLUMNS);
  // The statement of a table and kind, made once: callers insert many rows.
  static std::map<std::pair<std::string, bool>, std::string> statements;
  // The kind is part of the key because it decides the columns. A first use creates an empty text,
  // which is the sign to build it.
  std::string& text = statements[{table, goalie}];
  if (text.empty()) {
    const std::string t = std::string("'") + table + "'.";
    text = std::string("insert into '") + table + "' set " + t + "'XDNI' = %d4";
    for (size_t i = 0; i < count; ++i) text += " and " + t + "'" + dbTable_Written(columns[i].code) + "' = %d1";
    text += "\n";
  }
  std::vector<TdbArg> arguments{TdbArg(index)};
  // Walks the list that produced the placeholders; the index goes first because INDX is set first.
  for (size_t i = 0; i < count; ++i) arguments.push_back(TdbArg(int8_t(record.ratings[columns[i].position - 1])));
  TdbResult result{};
  return TDB_ExecuteArgs(&result, text, arguments);
}
