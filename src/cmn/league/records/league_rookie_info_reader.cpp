/*
 * Reads rookies from the bio table and completes each record with ratings from the skater or the
 * goalie table. Both ways of reading share one list of bio fields and one list of targets, which
 * have to agree in order. The single read is a plain select that leaves the held list alone. The
 * list read uses the inherited cursor twice, first for the bio rows and then for one pass over the
 * ratings, which are matched to the list by rookie index. The overall comes last, since it is
 * computed from the filled record.
 */
#include "cmn/league/records/league_rookie_info_reader.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_player_columns.h"
#include "cmn/league/records/league_player_rating.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// The bio field list after "select " or "fetch from %c ".
std::string bioFields() {
  const std::string t = "'TBRL'.";
  // The order here is the order of the targets in addBioTargets, and each placeholder has to fit
  // the type of its target.
  const struct {
    const char* code;
    const char* placeholder;
  } fields[] = {{"INDX", "%d4"}, {"FNME", "%s"},  {"LNME", "%s"},  {"YEAD", "%d2"}, {"POSD", "%d2"},
                {"YEAR", "%d2"}, {"MONT", "%d1"}, {"DAY_", "%d1"}, {"HEIG", "%d1"}, {"WEIG", "%d2"},
                {"HAND", "%d1"}, {"POS_", "%d1"}, {"AUDI", "%d4"}, {"ART_", "%d4"}, {"STAT", "%d2"}};
  std::string text;
  // The first two fields come out as 'TBRL'.'XDNI' into %d4 and 'TBRL'.'EMNF' into %s, because
  // codes stand reversed in statement text.
  for (size_t i = 0; i < std::size(fields); ++i)
    text += (i ? " and " : "") + t + "'" + dbTable_Written(fields[i].code) + "' into " + fields[i].placeholder;
  return text;
}

// Appends the fifteen targets in the order of bioFields, so a field added there needs its target
// at the same place here. The arguments point into the record, which must stay where it is until
// the statement has run.
void addBioTargets(LeaguePlayerRecord* r, std::vector<TdbArg>* arguments) {
  for (TdbArg argument :
       {TdbArg(&r->playerIndex), TdbArg(r->firstName), TdbArg(r->lastName), TdbArg(&r->draftYear),
        TdbArg(&r->draftRound), TdbArg(&r->birthYear), TdbArg(&r->birthMonth), TdbArg(&r->birthDay),
        TdbArg(&r->height), TdbArg(&r->weight), TdbArg(&r->hand), TdbArg(&r->position), TdbArg(&r->audi),
        TdbArg(&r->art), TdbArg(&r->birthPlace)})
    arguments->push_back(argument);
}

// Ratings of rookie `index` by the record's position, then the overall.
void readRatings(int32_t index, LeaguePlayerRecord* record) {
  static const std::string skaterText = LeaguePlayer_RatingSelect("APRL", false);
  static const std::string goalieText = LeaguePlayer_RatingSelect("AGRL", true);
  // The position must already be in the record, so this runs after the bio row has been read and
  // converted.
  LeaguePlayer_ReadRatingRow(record->position == LEAGUE_POSITION_GOALIE ? goalieText : skaterText, index, record);
  record->overall = uint8_t(LeaguePlayer_ComputeOverall(*record));
}

}  // namespace

LeagueRookieInfoReader::~LeagueRookieInfoReader() { delete[] records; }

bool LeagueRookieInfoReader::ReadRookie(int32_t index, LeaguePlayerRecord* record) {
  static const std::string text = "select " + bioFields() + " from 'TBRL' where 'TBRL'.'XDNI' = %d4\n";
  std::vector<TdbArg> arguments;
  addBioTargets(record, &arguments);
  // The index goes last because its placeholder stands in the where clause, behind all the
  // targets.
  arguments.push_back(TdbArg(index));
  TdbResult result{};
  // A statement that succeeds without a row is also a miss; the conversion and the ratings are
  // then skipped.
  if (TDB_ExecuteArgs(&result, text, arguments) != TDB_OK || result.rows == 0) return false;
  record->playerIndex = index;
  // The bio field list does not fetch the city, so the caller's old text is emptied.
  record->birthCity[0] = '\0';
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_FROM_STORED, record);
  readRatings(index, record);
  return true;
}

void LeagueRookieInfoReader::ReadRookiesByPosition(int kind) {
  // Set before the cursor test, so a reader without a cursor reports an empty list.
  count = 0;
  if (!cursor) return;
  static const std::string fetchText = "fetch from %c " + bioFields() + "\n";
  const char* declare = kind == 1 ? "declare %c cursor for select * from 'TBRL' where 'TBRL'.'_SOP' != %d1\n"
                                  : "declare %c cursor for select * from 'TBRL' where 'TBRL'.'_SOP' = %d1\n";
  TdbResult result{};
  const int rows = TDB_Execute(&result, declare, cursor, LEAGUE_POSITION_GOALIE) == TDB_OK ? result.rows : 0;
  if (rows > 0) {
    delete[] records;
    // The parentheses zero every record. A failed allocation gives null, which stops the loop
    // below and leaves the count at 0.
    records = new (std::nothrow) LeaguePlayerRecord[rows]();
    if (!records)
      PRINT_print(PRINT_DATABASE, "LeagueRookieInfoReader::ReadRookiesByPosition - no room for %d rookies\n", rows);
  }
  for (int row = 0; records && row < rows; ++row) {
    LeaguePlayerRecord& r = records[row];
    std::vector<TdbArg> arguments{TdbArg(cursor)};
    addBioTargets(&r, &arguments);
    if (TDB_ExecuteArgs(&result, fetchText, arguments) != TDB_OK) break;
    r.source = 0;
    r.birthCity[0] = '\0';
    LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_FROM_STORED, &r);
    r.helmetA = r.neck = r.skin = r.helmetB = 0;
    r.rookie = 1;
    r.featured = 0;
    r.conditionKind = 0;
    r.conditionEnd = 0;
    r.money = 0;
    r.contractYears = 0;
    // Counted only once the row is complete: if the fetch of row 5 fails, the list holds rows 0 to
    // 4.
    count = row + 1;
  }
  // Closed before the ratings pass below, which takes the same cursor.
  TDB_CloseCursor(cursor);
  // The ratings of the listed kind (the skater table for kind 1, the
  // goalie table otherwise) in one pass over their table, matched by index.
  struct Listed {
    LeaguePlayerRecord* records;
    std::unordered_map<int32_t, int32_t> rowOf;
  } listed{records, {}};
  // With rookies 7, 12 and 9 in the list, the ratings row of index 12 lands in records[1]. A
  // repeated index keeps its first row.
  for (int32_t row = 0; row < count; ++row) listed.rowOf.emplace(records[row].playerIndex, row);
  const bool goalies = kind != 1;
  LeaguePlayer_ReadAllRatingRows(goalies ? "AGRL" : "APRL", goalies, cursor,
                                 [](int32_t index, const uint8_t* ratings, void* context) {
                                   Listed& l = *static_cast<Listed*>(context);
                                   const auto at = l.rowOf.find(index);
                                   // The pass covers the whole ratings table, so rows of rookies
                                   // outside the list are passed over.
                                   if (at == l.rowOf.end()) return;
                                   LeaguePlayerRecord& r = l.records[at->second];
                                   std::memcpy(r.ratings, ratings, sizeof r.ratings);
                                 },
                                 &listed);
  // Has to wait for the pass above; a rookie without a ratings row is rated from the zeros of his
  // new record.
  for (int32_t row = 0; row < count; ++row) records[row].overall = uint8_t(LeaguePlayer_ComputeOverall(records[row]));
}
