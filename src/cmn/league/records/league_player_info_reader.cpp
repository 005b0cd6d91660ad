/*
 * Turns a player index, a shipped id or a name into a filled player record, and lists player
 * indexes for callers to walk. A read by index goes link first, bio second, ratings third: the
 * link picks the table family, the bio brings the position, and the position picks skater or
 * goalie ratings. finishRead then computes the overall, copies the link's values and converts the
 * record from stored to real values. Shipped players come from the cached tables, created ones
 * from database statements. The listings share the mixin's cursor, so each closes it when done.
 */
#include "cmn/league/records/league_player_info_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "cmn/db_/db_cached_table.h"
#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_player_columns.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_team_links.h"
#include "tdb/execute.h"
#include "tdb/status.h"
#include "platform/text/str.h"

namespace {

constexpr size_t SHIPPED_NAME_LENGTH = 16;  // first and last names of the shipped bio rows
constexpr size_t SHIPPED_CITY_LENGTH = 20;

// The created-player bio select on CPBT or LCPT (statement form), by INDX.
std::string createdBioSelect(const char* table) {
  // The order here must match the output arguments in readCreatedBio, and the widths must match
  // the record's fields: %d1 for int8_t, %d2 for int16_t, %d4 for int32_t. A column added in one
  // place but not the other shifts the later values into the wrong fields.
  const struct {
    const char* code;
    const char* placeholder;
  } fields[] = {{"FNME", "%s"},  {"LNME", "%s"},  {"YEAD", "%d2"}, {"POSD", "%d2"}, {"YEAR", "%d2"}, {"MONT", "%d1"},
                {"DAY_", "%d1"}, {"HEIG", "%d1"}, {"WEIG", "%d2"}, {"HAND", "%d1"}, {"POS_", "%d1"}, {"CITY", "%s"},
                {"STAT", "%d2"}, {"ART_", "%d4"}, {"AUDI", "%d4"}, {"PORT", "%d1"}, {"JERS", "%d1"}, {"NECK", "%d1"},
                {"STIC", "%d1"}, {"HBRA", "%d1"}, {"SKAT", "%d1"}, {"SKIN", "%d1"}, {"HELM", "%d1"}};
  // The table name arrives already in its written form, while the column codes go through
  // dbTable_Written. With TBPC the text begins: select 'TBPC'.'EMNF' into %s and 'TBPC'.'EMNL'
  // into %s.
  const std::string t = std::string("'") + table + "'.";
  std::string text = "select ";
  for (size_t i = 0; i < std::size(fields); ++i)
    text += (i ? " and " : "") + t + "'" + dbTable_Written(fields[i].code) + "' into " + fields[i].placeholder;
  return text + " from '" + table + "' where " + t + "'XDNI' = %d4\n";
}

// CPBT outside a league, LCPT inside one.
bool readCreatedBio(bool league, int32_t id, LeaguePlayerRecord* r) {
  static const std::string texts[2] = {createdBioSelect("TBPC"), createdBioSelect("TPCL")};
  int8_t helm = 0;
  TdbResult result{};
  // A select can succeed and still match nothing, so the row count is tested as well as the
  // status. On either failure the helmet step below is skipped.
  if (TDB_Execute(&result, texts[league ? 1 : 0], r->firstName, r->lastName, &r->draftYear, &r->draftRound,
                  &r->birthYear, &r->birthMonth, &r->birthDay, &r->height, &r->weight, &r->hand, &r->position,
                  r->birthCity, &r->birthPlace, &r->art, &r->audi, &r->port, &r->jersey, &r->neck, &r->stick, &r->hbra,
                  &r->skates, &r->skin, &helm, id) != TDB_OK ||
      result.rows == 0)
    return false;
  LeaguePlayer_ApplyHelmet(helm, r);
  return true;
}

// Created ratings: CPAI/CGAI outside a league, LPAI/LGAI inside one.
bool readCreatedRatings(bool league, int32_t index, LeaguePlayerRecord* record) {
  static const std::string texts[2][2] = {
      {LeaguePlayer_RatingSelect("IAPC", false), LeaguePlayer_RatingSelect("IAGC", true)},
      {LeaguePlayer_RatingSelect("IAPL", false), LeaguePlayer_RatingSelect("IAGL", true)}};
  // The position comes from the record, so the bio has to be read before the ratings. If the bio
  // read found nothing, the position the record already held decides the table.
  const bool goalie = record->position == LEAGUE_POSITION_GOALIE;
  if (!LeaguePlayer_ReadRatingRow(texts[league ? 1 : 0][goalie ? 1 : 0], index, record)) return false;
  LeaguePlayer_CleanRatings(record);
  return true;
}

// A name of up to `length` significant characters against `wanted`, case ignored.
bool sameName(const char* wanted, size_t wantedLength, const char* stored, size_t length) {
  // strnlen stops at the field's width, so a stored name that fills its field needs no terminator.
  // Different lengths cannot match, which also keeps the loop inside both strings.
  if (wantedLength != strnlen(stored, length)) return false;
  // The casts to unsigned char are required: std::tolower is undefined for negative values, which
  // accented letters give where char is signed.
  for (size_t i = 0; i < wantedLength; ++i)
    if (std::tolower(static_cast<unsigned char>(wanted[i])) != std::tolower(static_cast<unsigned char>(stored[i])))
      return false;
  return true;
}

// Unpacks a cached shipped bio row into the record, in stored values.
void fillFromShippedBio(const dbBioRecord& bio, LeaguePlayerRecord* r) {
  STR_copy(r->firstName, sizeof r->firstName, bio.firstName, sizeof bio.firstName);
  STR_copy(r->lastName, sizeof r->lastName, bio.lastName, SHIPPED_NAME_LENGTH);
  STR_copy(r->birthCity, sizeof r->birthCity, bio.city, SHIPPED_CITY_LENGTH);
  r->draftYear = int16_t(dbBio_Get(bio, dbBio::YEAD));
  r->draftRound = int16_t(dbBio_Get(bio, dbBio::POSD));
  r->birthPlace = int16_t(dbBio_Get(bio, dbBio::STAT));
  r->birthYear = int16_t(dbBio_Get(bio, dbBio::YEAR));
  r->birthMonth = int8_t(dbBio_Get(bio, dbBio::MONT));
  r->birthDay = int8_t(dbBio_Get(bio, dbBio::DAY_));
  r->position = int8_t(dbBio_Get(bio, dbBio::POS_));
  r->skin = int8_t(dbBio_Get(bio, dbBio::SKIN));
  r->hand = int8_t(dbBio_Get(bio, dbBio::HAND));
  r->neck = int8_t(dbBio_Get(bio, dbBio::NECK));
  LeaguePlayer_ApplyHelmet(int(dbBio_Get(bio, dbBio::HELM)), r);
  r->jersey = int8_t(dbBio_Get(bio, dbBio::JERS));
  r->audi = int32_t(dbBio_Get(bio, dbBio::AUDI));
  r->height = int8_t(dbBio_Get(bio, dbBio::HEIG));
  r->weight = int16_t(dbBio_Get(bio, dbBio::WEIG));
  r->hbra = int8_t(dbBio_Get(bio, dbBio::HBRA));
  r->stick = int8_t(dbBio_Get(bio, dbBio::STIC));
  r->skates = int8_t(dbBio_Get(bio, dbBio::SKAT));
  r->art = int32_t(dbBio_Get(bio, dbBio::ART_));
  // The created-bio select has no rookie column, so this flag is set here for shipped players
  // alone. ReadPlayerLeague later replaces it with the league row's flag.
  r->rookie = int8_t(dbBio_Get(bio, dbBio::ROOK));
  r->port = int8_t(dbBio_Get(bio, dbBio::PORT));
}

}  // namespace

int32_t LeaguePlayerInfoReader::GetListedIndex(int32_t i) const {
  // The bound is the count, not the vector's size: after an empty query or a broken fetch the
  // vector can hold more entries than are valid.
  return i >= 0 && i < listedCount ? listed[size_t(i)] : -1;
}

bool LeaguePlayerInfoReader::GetCondition(int32_t i, int32_t* index, int32_t* kind, int32_t* endDay) const {
  if (i < 0 || i >= conditionCount) return false;
  *index = conditionIndex[size_t(i)];
  *kind = conditionKind[size_t(i)];
  *endDay = conditionEnd[size_t(i)];
  return true;
}

bool LeaguePlayerInfoReader::GetMoneyTableIndex(int32_t i, int32_t* index) const {
  if (i < 0 || i >= moneyCount) return false;
  *index = moneyIndex[size_t(i)];
  return true;
}

void LeaguePlayerInfoReader::ListPlayers(int kind) {
  // Cleared before the cursor test, so a reader without a cursor reports an empty list instead of
  // the previous one.
  listedCount = 0;
  if (!cursor) return;
  const bool league = League_IsActive();
  TdbResult result{};
  // The kind becomes a lower bound on the table kind: 1 keeps created players, 0 keeps shipped
  // ones too. Rows with a negative table kind are left out either way.
  const int status = TDB_Execute(&result,
                                 league ? "declare %c cursor for select * from 'ALPL' where 'ALPL'.'ELBT' >= %d4\n"
                                        : "declare %c cursor for select * from 'YALP' where 'YALP'.'ELBT' >= %d4\n",
                                 cursor, kind == LEAGUE_PLAYERS_CREATED ? 1 : 0);
  const int32_t rows = status == TDB_OK ? result.rows : 0;
  if (rows > 0) listed.assign(size_t(rows), -1);
  const char* fetch = league ? "fetch from %c 'ALPL'.'XDNI' into %d4\n" : "fetch from %c 'YALP'.'XDNI' into %d4\n";
  for (int32_t row = 0; row < rows; ++row) {
    if (TDB_Execute(&result, fetch, cursor, &listed[size_t(row)]) != TDB_OK) break;
    // The count grows only after a successful fetch. If the fourth fetch fails, the list holds
    // three players and the remaining slots stay at -1, out of reach of GetListedIndex.
    listedCount = row + 1;
  }
  TDB_CloseCursor(cursor);
}

void LeaguePlayerInfoReader::ListPlayersWithCondition(int kind) {
  conditionCount = 0;
  if (!cursor || !League_IsActive()) return;
  TdbResult result{};
  // Same lower bound as in ListPlayers, with a second test that drops players whose condition kind
  // is 0, meaning they have none.
  const int status = TDB_Execute(
      &result, "declare %c cursor for select * from 'ALPL' where 'ALPL'.'ELBT' >= %d4 and 'ALPL'.'PYTI' > %d4\n", cursor,
      kind == LEAGUE_PLAYERS_CREATED ? 1 : 0, 0);
  const int32_t rows = status == TDB_OK ? result.rows : 0;
  if (rows > 0) {
    // The three vectors run in parallel: one position in each describes the same player, so they
    // are sized together and filled by the same fetch.
    conditionIndex.assign(size_t(rows), 0);
    conditionKind.assign(size_t(rows), 0);
    conditionEnd.assign(size_t(rows), 0);
  }
  for (int32_t row = 0; row < rows; ++row) {
    const size_t at = size_t(row);
    if (TDB_Execute(&result,
                    "fetch from %c 'ALPL'.'XDNI' into %d4 and 'ALPL'.'PYTI' into %d4 and 'ALPL'.'NELI' into %d4\n",
                    cursor, &conditionIndex[at], &conditionKind[at], &conditionEnd[at]) != TDB_OK)
      break;
    conditionCount = row + 1;
  }
  TDB_CloseCursor(cursor);
}

void LeaguePlayerInfoReader::ListMoneyTableIndexes() {
  moneyCount = 0;
  if (!cursor) return;
  int32_t index = 0;
  TdbResult result{};
  // A fast cursor binds its output when it is declared, so the fetches name no target and write
  // into the same local. The value must be copied out before the next fetch overwrites it.
  const int status =
      TDB_Execute(&result, "declare %c fastcursor for select 'VYZS'.'XDNI' into %d4 from 'VYZS'\n", cursor, &index);
  const int32_t rows = status == TDB_OK ? result.rows : 0;
  if (rows > 0) moneyIndex.assign(size_t(rows), 0);
  for (int32_t row = 0; row < rows; ++row) {
    if (TDB_Execute(&result, "fetch from %c\n", cursor) != TDB_OK) break;
    moneyIndex[size_t(row)] = index;
    moneyCount = row + 1;
  }
  TDB_CloseCursor(cursor);
}

bool LeaguePlayerInfoReader::ReadShippedBio(int32_t id, LeaguePlayerRecord* record) {
  const dbCachedTable* cache = dbCachedTable::Get();
  dbBioRecord bio{};
  // Without a cache or an entry for the id, the record is left untouched. The ratings readers
  // below behave the same way.
  if (!cache || !cache->GetBio(id, &bio)) return false;
  fillFromShippedBio(bio, record);
  return true;
}

bool LeaguePlayerInfoReader::ReadShippedSkaterRatings(int32_t id, LeaguePlayerRecord* record) {
  const dbCachedTable* cache = dbCachedTable::Get();
  dbSkaterRatings row{};
  if (!cache || !cache->GetSkaterRatings(id, &row)) return false;
  const int8_t first[] = {row.SPEE, row.ACCE, row.AGIL, row.BALA, row.SHPW, row.ACCU};
  const int8_t rest[] = {row.PASS, row.DEKG, row.FACE, row.PENA, row.SPBI, row.PCBI, row.AGGR, row.CHKG,
                         row.ENDU, row.TOUG, row.PUCK, row.INJU, row.POTE, row.HERO, row.ODBI, row.FIGH};
  // The rating constants count from 1, so one is taken off to index the array. The six values here
  // fill the slots before UNUSED7 and the rest start at PASS. The order in both arrays is the
  // record's rating order and must not change.
  std::memcpy(record->ratings, first, sizeof first);
  record->ratings[SkaterRating::UNUSED7 - 1] = 0;
  std::memcpy(record->ratings + SkaterRating::PASS - 1, rest, sizeof rest);
  LeaguePlayer_CleanRatings(record);
  return true;
}

bool LeaguePlayerInfoReader::ReadShippedGoalieRatings(int32_t id, LeaguePlayerRecord* record) {
  const dbCachedTable* cache = dbCachedTable::Get();
  dbGoalieRatings row{};
  if (!cache || !cache->GetGoalieRatings(id, &row)) return false;
  const int8_t values[] = {row.SPEE, row.AGIL, row.POTE, row.SREC, row.GSH_, row.GSL_, row.PADL,
                           row.SSH_, row.SSL_, row.HOL5, row.REBC, row.PASS, row.CONS, row.POKE,
                           row.ENDU, row.INTE, row.POSI, row.FLOP, row.STYL, row.BRKA};
  // This catches a missing or extra value, but not two that are swapped. The order above has to
  // follow the record's goalie rating order.
  static_assert(std::size(values) == LEAGUE_GOALIE_RATING_COUNT);
  std::memcpy(record->ratings, values, sizeof values);
  LeaguePlayer_CleanRatings(record);
  return true;
}

namespace {

// Cached ratings of a shipped id by the record's position.
void readShippedRatings(LeaguePlayerInfoReader* reader, int32_t id, LeaguePlayerRecord* record) {
  if (record->position == LEAGUE_POSITION_GOALIE)
    reader->ReadShippedGoalieRatings(id, record);
  else
    reader->ReadShippedSkaterRatings(id, record);
}

// The overall, the link's values and the index, then real values.
void finishRead(const LeaguePlayerLink& link, int32_t index, LeaguePlayerRecord* r) {
  // The overall is computed while the fields still hold stored values, so this must stay ahead of
  // the conversion at the end.
  r->overall = uint8_t(LeaguePlayer_ComputeOverall(*r));
  r->source = int8_t(link.tableKind);
  for (int i = 0; i < 4; ++i) r->modifiers[i] = int8_t(link.modifiers[i]);
  r->morale = int8_t(link.morale);
  r->conditionKind = int8_t(link.conditionKind);
  r->conditionEnd = int16_t(link.conditionEnd);
  r->money = link.money;
  r->contractYears = int8_t(link.contractYears);
  r->playerIndex = index;
  r->featured = 0;
  r->captainCopy = r->alternateCopy = 0;
  // Last, because it rewrites the record in place. Running it a second time on the same record
  // would convert values that are already real.
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_FROM_STORED, r);
}

}  // namespace

void LeaguePlayerInfoReader::ReadPlayer(int32_t index, LeaguePlayerRecord* record) {
  if (League_IsActive())
    ReadPlayerLeague(index, record);
  else
    ReadPlayerShipped(index, record);
}

void LeaguePlayerInfoReader::ReadPlayerShipped(int32_t index, LeaguePlayerRecord* record) {
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadShipped(index);
  record->rookie = 0;  // a shipped bio brings its own flag
  if (link.tableKind == LEAGUE_TABLE_SHIPPED)
    ReadShippedBio(link.id, record);
  else if (link.tableKind == LEAGUE_TABLE_CREATED)
    readCreatedBio(false, link.id, record);
  if (link.tableKind == LEAGUE_TABLE_SHIPPED)
    readShippedRatings(this, link.id, record);
  else
    readCreatedRatings(false, link.id, record);
  finishRead(link, index, record);
}

void LeaguePlayerInfoReader::ReadPlayerLeague(int32_t index, LeaguePlayerRecord* record) {
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadLeague(index);
  if (link.tableKind == LEAGUE_TABLE_CREATED) {
    readCreatedBio(true, link.id, record);
    // Inside a league the created ratings are looked up by the league player index, while the bio
    // above goes by the link's id.
    readCreatedRatings(true, index, record);
  } else {
    if (link.tableKind == LEAGUE_TABLE_SHIPPED) ReadShippedBio(link.id, record);
    readShippedRatings(this, link.id, record);
  }
  // Set after the bio, since a shipped bio writes its own flag and the league's value has to win.
  record->rookie = int8_t(link.rookie);
  finishRead(link, index, record);
}

bool LeaguePlayerInfoReader::FindPlayerIdByName(const char* first, const char* last, LeaguePlayerRecord* record) {
  if (!first || !last) return false;
  const size_t firstLength = std::strlen(first);
  // The last name is cut to the stored width, so a 20-letter name is compared on its first 16
  // letters. The first name is not cut, so one longer than its field finds no shipped player.
  const size_t lastLength = std::min(std::strlen(last), SHIPPED_NAME_LENGTH);
  if (const dbCachedTable* cache = dbCachedTable::Get()) {
    dbBioRecord bio{};
    // Walks the cache by position, not by id, until GetBioAt reports the end. The first match wins
    // when several players share a name.
    for (int position = 0; cache->GetBioAt(position, &bio); ++position) {
      if (!sameName(first, firstLength, bio.firstName, sizeof bio.firstName) ||
          !sameName(last, lastLength, bio.lastName, SHIPPED_NAME_LENGTH))
        continue;
      // No link is read here, so the money, modifiers, condition and player index keep what the
      // record held, and the values are not converted.
      if (record) {
        const int32_t id = int32_t(dbBio_Get(bio, dbBio::INDX));
        ReadShippedBio(id, record);
        readShippedRatings(this, id, record);
        record->overall = uint8_t(LeaguePlayer_ComputeOverall(*record));
      }
      return true;
    }
  }
  // Reached when no shipped player matched or there is no cache. The names go into the statement
  // uncut.
  int32_t index = -1;
  TdbResult result{};
  if (TDB_Execute(&result, "select 'TBPC'.'XDNI' into %d4 from 'TBPC' where 'TBPC'.'EMNF' = %s and 'TBPC'.'EMNL' = %s\n",
                  &index, first, last) != TDB_OK ||
      result.rows == 0 || !record)
    return false;
  readCreatedBio(League_IsActive(), index, record);
  return true;
}

std::string LeaguePlayer_DisplayName(const LeaguePlayerRecord& record) {
  const std::string first(record.firstName, strnlen(record.firstName, sizeof record.firstName));
  const std::string last(record.lastName, strnlen(record.lastName, sizeof record.lastName));
  // With one name missing, the other is returned without a stray space. With both missing the
  // result is empty, which the overload below relies on.
  if (first.empty() || last.empty()) return first + last;
  return first + " " + last;
}

std::string LeaguePlayer_DisplayName(int32_t player) {
  // The record starts zeroed, so a player whose bio is not found has empty names and gets the
  // numbered fallback, for example "player 12".
  LeaguePlayerRecord record{};
  LeaguePlayerInfoReader().ReadPlayer(player, &record);
  const std::string name = LeaguePlayer_DisplayName(record);
  return name.empty() ? "player " + std::to_string(player) : name;
}
