/*
 * Moves arena records between the database and LeagueArenaRecord, in two stages: a team's link row
 * gives a table kind and an id, and these pick the arena row. Whether a league is active decides
 * which link table and which created-arena table are used, while shipped arenas come from the same
 * cache either way. One column list drives both the statement texts and their argument lists, so
 * placeholders and arguments stay in step. Statements spell table and column codes backwards, so
 * 'ERAC' is the CARE table and 'XDNI' its INDX column.
 */
#include "cmn/league/records/league_arena.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/db_/db_cached_table.h"
#include "cmn/db_/db_manager.h"
#include "cmn/league/records/league_team_links.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

enum class Width { Text, Int16, UInt8 };

// One entry ties a column to its field by byte offset. The width picks the placeholder as well as
// the pointer type used on the field, so it has to agree with the field's real type.
struct ArenaColumn {
  const char* written;  // the code as statements spell it
  Width width;
  size_t offset;
  size_t size;
};

// Fits one-byte fields only, as the size is fixed at 1.
#define ARENA_BYTE(code, field) {code, Width::UInt8, offsetof(LeagueArenaRecord, field), 1}

// The created-arena columns in the order of the select.
const ArenaColumn COLUMNS[] = {
    {"EMAN", Width::Text, offsetof(LeagueArenaRecord, name), sizeof(LeagueArenaRecord::name)},
    {"YTIC", Width::Text, offsetof(LeagueArenaRecord, city), sizeof(LeagueArenaRecord::city)},
    {"AXAM", Width::Int16, offsetof(LeagueArenaRecord, MAXA), 2},
    ARENA_BYTE("AGVA", AVGA), ARENA_BYTE("KCUP", PUCK), ARENA_BYTE("MIRT", TRIM), ARENA_BYTE("DDAB", BADD),
    ARENA_BYTE("ENIL", LINE), ARENA_BYTE("OGOL", LOGO), ARENA_BYTE("ROOD", DOOR), ARENA_BYTE("_1DA", AD1_),
    ARENA_BYTE("_2DA", AD2_), ARENA_BYTE("_3DA", AD3_), ARENA_BYTE("_WOL", LOW_), ARENA_BYTE("_DEM", MED_),
    ARENA_BYTE("HGIH", HIGH), ARENA_BYTE("PETS", STEP), ARENA_BYTE("FOOR", ROOF), ARENA_BYTE("NORT", TRON),
    ARENA_BYTE("EPYT", TYPE), ARENA_BYTE("LLAW", WALL), ARENA_BYTE("LIAR", RAIL), ARENA_BYTE("ROHP", PHOR),
    ARENA_BYTE("ROHG", GHOR), ARENA_BYTE("DICA", ACID), ARENA_BYTE("DIAA", AAID), ARENA_BYTE("DIAC", CAID),
};

#undef ARENA_BYTE

const char* placeholder(Width width) {
  return width == Width::Text ? "%s" : width == Width::Int16 ? "%d2" : "%u1";
}

std::string column(const char* table, const ArenaColumn& c) {
  return std::string("'") + table + "'.'" + c.written + "'";
}

// "select ... into ... from T where T.INDX = %d4", "update T set ... where
// T.INDX = %d4" and "insert into T set ... and T.INDX = %d4".
std::string selectText(const char* table) {
  // The text begins "select 'ERAC'.'EMAN' into %s and 'ERAC'.'YTIC' into %s and 'ERAC'.'AXAM' into
  // %d2" for the CARE table. The last placeholder is the row index, which is why the argument
  // builders append the index after all columns.
  std::string text = "select ";
  for (const ArenaColumn& c : COLUMNS)
    text += (&c == COLUMNS ? "" : " and ") + column(table, c) + " into " + placeholder(c.width);
  return text + " from '" + table + "' where '" + table + "'.'XDNI' = %d4\n";
}

std::string setList(const char* table) {
  std::string text;
  // The address test finds the first element because c is a reference into COLUMNS; with a copy it
  // would fail and the list would start with " and ".
  for (const ArenaColumn& c : COLUMNS)
    text += (&c == COLUMNS ? "" : " and ") + column(table, c) + " = " + placeholder(c.width);
  return text;
}

std::string updateText(const char* table) {
  return std::string("update '") + table + "' set " + setList(table) + " where '" + table + "'.'XDNI' = %d4\n";
}

std::string insertText(const char* table) {
  return std::string("insert into '") + table + "' set " + setList(table) + " and '" + table + "'.'XDNI' = %d4\n";
}

// The record's columns as targets (into) or values, then the index.
std::vector<TdbArg> targets(LeagueArenaRecord* record, int32_t index) {
  // The arguments point into the caller's record, which must therefore outlive the statement's
  // execution. They follow COLUMNS order, as the placeholders do.
  std::vector<TdbArg> arguments;
  auto* base = reinterpret_cast<uint8_t*>(record);
  for (const ArenaColumn& c : COLUMNS) {
    // A text target carries its field's full size, 60 bytes for the name and 30 for the city.
    if (c.width == Width::Text)
      arguments.push_back(TdbArg(TdbBuffer{base + c.offset, c.size}));
    else if (c.width == Width::Int16)
      arguments.push_back(TdbArg(reinterpret_cast<int16_t*>(base + c.offset)));
    else
      arguments.push_back(TdbArg(base + c.offset));
  }
  arguments.push_back(TdbArg(index));
  return arguments;
}

// The caller owns the two strings because the arguments keep only their c_str pointers. Copying
// through strnlen also gives a terminator to a text that fills its whole field.
std::vector<TdbArg> values(const LeagueArenaRecord& record, int32_t index, std::string* name, std::string* city) {
  *name = std::string(record.name, strnlen(record.name, sizeof record.name));
  *city = std::string(record.city, strnlen(record.city, sizeof record.city));
  std::vector<TdbArg> arguments;
  const auto* base = reinterpret_cast<const uint8_t*>(&record);
  for (const ArenaColumn& c : COLUMNS) {
    // Text other than the name is taken from city, and the 16-bit case reads MAXA directly instead
    // of using the offset. A further text or 16-bit column needs its own case here, though a
    // further byte column does not.
    if (c.width == Width::Text)
      arguments.push_back(TdbArg((c.offset == offsetof(LeagueArenaRecord, name) ? name : city)->c_str()));
    else if (c.width == Width::Int16)
      arguments.push_back(TdbArg(int32_t(record.MAXA)));
    else
      arguments.push_back(TdbArg(int32_t(base[c.offset])));
  }
  arguments.push_back(TdbArg(index));
  return arguments;
}

void readCreatedRow(const char* table, int32_t index, LeagueArenaRecord* out) {
  // Built on the first call and kept, one per table; a table name other than "ERAC" selects the
  // TACL text.
  static const std::string texts[2] = {selectText("ERAC"), selectText("TACL")};
  const std::string& text = texts[std::strcmp(table, "ERAC") == 0 ? 0 : 1];
  // The row is read into a local record, so the caller's record is replaced in one assignment,
  // either by zeros or by a complete arena.
  LeagueArenaRecord record{};
  TdbResult result{};
  const int status = TDB_ExecuteArgs(&result, text, targets(&record, index));
  if (status == TDB_NO_ROW || result.rows == 0) {
    *out = LeagueArenaRecord{};
    return;
  }
  // These three fields have no column and are filled in after the read. The index keeps its low
  // byte only, so row 300 would be held as 44.
  record.rowIndex = uint8_t(index);
  record.marker = LEAGUE_CREATED_ARENA_MARKER;
  record.source = 1;
  *out = record;
}

int runWithValues(const std::string& text, const LeagueArenaRecord& arena, int32_t index) {
  // Declared here so that both texts live until the execute call has returned.
  std::string name, city;
  TdbResult result{};
  return TDB_ExecuteArgs(&result, text, values(arena, index, &name, &city));
}

// The two statements differ only in the link table. The values land in locals and are copied only
// when a row was found, so otherwise both link fields keep their default of -1.
LeagueArenaLink readLink(bool league, int32_t team) {
  LeagueArenaLink link;
  int32_t id = -1, kind = -1;
  TdbResult result{};
  const int status =
      league ? TDB_Execute(&result,
                           "select 'ERAL'.'__DI' into %d4 and 'ERAL'.'ELBT' into %d4 from 'ERAL' where 'ERAL'.'XDNI' = "
                           "%d4\n",
                           &id, &kind, team)
             : TDB_Execute(&result,
                           "select 'NERA'.'__DI' into %d4 and 'NERA'.'ELBT' into %d4 from 'NERA' where 'NERA'.'XDNI' = "
                           "%d4\n",
                           &id, &kind, team);
  if (status == TDB_OK && result.rows > 0) {
    link.id = id;
    link.tableKind = kind;
  }
  return link;
}

}  // namespace

LeagueArenaLink LeagueArenaLinks_ReadShipped(int32_t team) { return readLink(false, team); }
LeagueArenaLink LeagueArenaLinks_ReadLeague(int32_t team) { return readLink(true, team); }

LeagueArenaLink LeagueArenaInfoReader::ReadArenaLink(int32_t team) { return readLink(League_IsActive(), team); }

void LeagueArenaInfoReader::ReadTeamArena(int32_t team, LeagueArenaRecord* out) {
  if (League_IsActive())
    ReadTeamArenaLeague(team, out);
  else
    ReadTeamArenaShipped(team, out);
}

void LeagueArenaInfoReader::ReadTeamArenaShipped(int32_t team, LeagueArenaRecord* out) {
  // The kind tells which table the id belongs to, so an id means nothing without it. With kind -1
  // neither test below matches and the output is not touched.
  const LeagueArenaLink link = LeagueArenaLinks_ReadShipped(team);
  if (link.tableKind == LEAGUE_TABLE_SHIPPED) ReadShippedArena(link.id, out);
  if (link.tableKind == LEAGUE_TABLE_CREATED) ReadCreatedArena(link.id, out);
}

void LeagueArenaInfoReader::ReadTeamArenaLeague(int32_t team, LeagueArenaRecord* out) {
  const LeagueArenaLink link = LeagueArenaLinks_ReadLeague(team);
  if (link.tableKind == LEAGUE_TABLE_SHIPPED) ReadShippedArena(link.id, out);
  // Inside a league a created arena's id is a row of the league's own copies, not of the CARE
  // table.
  if (link.tableKind == LEAGUE_TABLE_CREATED) ReadLeagueArena(link.id, out);
}

void LeagueArenaInfoReader::ReadCreatedArena(int32_t index, LeagueArenaRecord* out) { readCreatedRow("ERAC", index, out); }

void LeagueArenaInfoReader::ReadLeagueArena(int32_t index, LeagueArenaRecord* out) { readCreatedRow("TACL", index, out); }

void LeagueArenaInfoReader::ReadShippedArena(int32_t index, LeagueArenaRecord* out) {
  dbArenaRecord cached{};
  dbCachedTable* cache = dbCachedTable::Get();
  // Without a cache or a cached row the output keeps its old contents, unlike the created-arena
  // readers, which zero it.
  if (!cache || !cache->GetArena(index, &cached)) return;
  LeagueArenaRecord record{};
  // Both texts are cut to leave the record's terminator in place.
  std::memcpy(record.name, cached.name, strnlen(cached.name, std::min(sizeof record.name - 1, sizeof cached.name)));
  std::memcpy(record.city, cached.city, strnlen(cached.city, std::min(sizeof record.city - 1, sizeof cached.city)));
  record.MAXA = cached.MAXA;
  record.AVGA = cached.AVGA;
  record.ACID = cached.ACID;
  record.AAID = cached.AAID;
  record.PHOR = cached.PHOR;
  record.GHOR = cached.GHOR;
  record.CAID = cached.CAID;
  // The copy below fills fifteen consecutive byte fields starting at PUCK, so this list must keep
  // the order in which the record declares PUCK to TRON. Moving a field in the record without
  // changing the list would put values in the wrong fields.
  const uint8_t fifteen[] = {cached.PUCK, cached.TRIM, cached.BADD, cached.LINE, cached.LOGO,
                             cached.DOOR, cached.AD1_, cached.AD2_, cached.AD3_, cached.LOW_,
                             cached.MED_, cached.HIGH, cached.STEP, cached.ROOF, cached.TRON};
  std::memcpy(&record.PUCK, fifteen, sizeof fifteen);
  record.TYPE = cached.TYPE;
  record.WALL = cached.WALL;
  record.RAIL = cached.RAIL;
  record.marker = uint8_t(index);
  record.rowIndex = uint8_t(index);
  // The source field is what InsertLeagueArena tests to tell a shipped arena from a created one;
  // the marker alone would not do, as a shipped row 99 has the created marker's value.
  record.source = 0;
  *out = record;
}

// Returns the team it was given, not a status. The arguments follow the statement's placeholders,
// so the id goes before the table kind, the reverse of the parameter order.
int32_t LeagueArenaWriter::InsertArenaLink(int32_t team, int32_t tableKind, int32_t id) {
  TdbResult result{};
  if (League_IsActive())
    TDB_Execute(&result, "insert into 'ERAL' set 'ERAL'.'XDNI' = %d4 and 'ERAL'.'__DI' = %d4 and 'ERAL'.'ELBT' = %d4\n",
                team, id, tableKind);
  else
    TDB_Execute(&result, "insert into 'NERA' set 'NERA'.'XDNI' = %d4 and 'NERA'.'__DI' = %d4 and 'NERA'.'ELBT' = %d4\n",
                team, id, tableKind);
  return team;
}

bool LeagueArenaWriter::WriteTeamArena(int32_t team, const LeagueArenaRecord& arena) {
  return League_IsActive() ? InsertLeagueArena(team, arena) : InsertCreatedArena(team, arena);
}

bool LeagueArenaWriter::InsertCreatedArena(int32_t team, const LeagueArenaRecord& arena) {
  // Without a cursor no free index can be found, so neither the arena row nor a link is written.
  if (!cursor) return false;
  TdbResult result{};
  // A failed declare counts as zero rows.
  const int rows = TDB_Execute(&result, "declare %c cursor for select * from 'ERAC'\n", cursor) == TDB_OK ? result.rows : 0;
  const int32_t index = League_NextIndexFromCursor(cursor, rows, "fetch from %c 'ERAC'.'XDNI' into %d4\n");
  static const std::string text = insertText("ERAC");
  const int status = runWithValues(text, arena, index);
  // The link gets the same index as the arena row, which is how the readers find it again. The
  // returned value reports on the arena row alone.
  InsertArenaLink(team, LEAGUE_TABLE_CREATED, index);
  return status == TDB_OK;
}

bool LeagueArenaWriter::InsertLeagueArena(int32_t team, const LeagueArenaRecord& arena) {
  // A shipped arena needs no league copy: the link points at its row in the shipped table. This
  // comes before the cursor test because no index has to be searched for.
  if (arena.source == 0) {
    InsertArenaLink(team, LEAGUE_TABLE_SHIPPED, arena.rowIndex);
    return true;
  }
  if (!cursor) return false;
  // The number of league teams linked so far, unless a held copy already
  // takes that index.
  int32_t index = dbManager::GetTableRecordCount(TDB_StoredCode(std::string_view("LARE")));
  TdbResult result{};
  const int rows = TDB_Execute(&result, "declare %c cursor for select * from 'TACL'\n", cursor) == TDB_OK ? result.rows : 0;
  const int32_t pastCopies = League_NextIndexFromCursor(cursor, rows, "fetch from %c 'TACL'.'XDNI' into %d4\n");
  // The larger candidate wins: with 4 links, a pastCopies of 7 gives index 7, and a pastCopies of
  // 2 gives index 4.
  if (pastCopies > index) index = pastCopies;
  static const std::string text = insertText("TACL");
  const int status = runWithValues(text, arena, index);
  InsertArenaLink(team, LEAGUE_TABLE_CREATED, index);
  return status == TDB_OK;
}

bool LeagueArenaWriter::UpdateArena(int32_t team, const LeagueArenaRecord& arena) {
  const LeagueArenaLink link = LeagueArenaInfoReader::ReadArenaLink(team);
  if (link.tableKind != LEAGUE_TABLE_CREATED) return false;
  // The order of the texts must match the choice made when the link was read: CARE outside a
  // league, the league copies inside one. Otherwise the id would be applied to the wrong table.
  static const std::string texts[2] = {updateText("ERAC"), updateText("TACL")};
  return runWithValues(texts[League_IsActive() ? 1 : 0], arena, link.id) == TDB_OK;
}

bool LeagueArenaWriter::DeleteArena(int32_t team) {
  const bool inLeague = League_IsActive();
  // The link has to be read before anything is deleted, since its id is the only way from the team
  // to its arena row.
  const LeagueArenaLink link = LeagueArenaInfoReader::ReadArenaLink(team);
  // A team without any link has kind -1 and ends here too, with true.
  if (link.tableKind != LEAGUE_TABLE_CREATED) return true;
  TdbResult result{};
  if (inLeague) {
    // The arena row is deleted by the link's id, the link row by the team index; the two numbers
    // are not interchangeable.
    TDB_Execute(&result, "delete from 'TACL' where 'TACL'.'XDNI' = %d4\n", link.id);
    TDB_Execute(&result, "delete from 'ERAL' where 'ERAL'.'XDNI' = %d4\n", team);
  } else {
    TDB_Execute(&result, "delete from 'ERAC' where 'ERAC'.'XDNI' = %d4\n", link.id);
    TDB_Execute(&result, "delete from 'NERA' where 'NERA'.'XDNI' = %d4\n", team);
  }
  return true;
}
