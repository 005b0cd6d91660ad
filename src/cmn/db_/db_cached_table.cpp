/*
 * Copies database tables of player biographies, skater and goalie ratings and arenas into memory
 * for reading without a query. Load builds a select statement whose targets point into a staging
 * record, fetches row by row, turns the staging into a cache record and, for players, rebuilds the
 * index from id to position. Shipped rows come first in an array and draft rows follow in the room
 * reserved at the shipped load, so a shipped type must be loaded before its draft type. One shared
 * store holds the four caches between dbCachedTable_Create and dbCachedTable_Destroy.
 */
#include "cmn/db_/db_cached_table.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"
#include "tdb/table.h"

namespace {

dbCachedTable* store = nullptr;

// One selected field and the staging place its value goes to.
struct Column {
  const char* field;
  const char* placeholder;
  // Points into a staging record, so that record must stay in place until the cursor is closed.
  TdbArg target;
};

// "declare %c fastcursor for select 'T'.'F' into %x and ... from 'T'\n"
std::string selectText(const char* table, const std::vector<Column>& columns) {
  const std::string t = dbTable_Written(table);
  std::string text = "declare %c fastcursor for select ";
  // The placeholders follow the cursor's %c in column order, the same order in which loadRows
  // lines up the arguments; the two must stay in step.
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i) text += " and ";
    text += "'" + t + "'.'" + dbTable_Written(columns[i].field) + "' into " + columns[i].placeholder;
  }
  return text + " from '" + t + "'\n";
}

uint32_t place(uint32_t word, dbBioField field, int32_t value) {
  // Shifting a 32-bit value by 32 is undefined, so a full-width field takes its mask directly.
  const uint32_t mask = field.width == 32 ? 0xFFFFFFFFu : (1u << field.width) - 1;
  // The value is cut to the field's width and ORed in, so the field's bits in word must still be
  // zero: with width 4 and shift 8, 18 (binary 10010) becomes 2 and is stored as 0x200.
  return word | ((uint32_t(value) & mask) << field.shift);
}

// The biography fields as the statement moves them, before packing.
struct BioStaging {
  char first[16], last[16], city[20];
  // The member widths must match the placeholders in bioColumns: %d4 for 32 bits, %d2 for 16 and
  // %d1 for 8.
  int32_t STAT, ART_, AUDI, INDX;
  int16_t YEAD, POSD, YEAR, WEIG;
  int8_t MONT, DAY_, HEIG, HAND, POS_, JERS, NECK, STIC, HBRA, SKAT, SKIN, HELM, ROOK, PORT;
};

std::vector<Column> bioColumns(BioStaging& s, bool shipped) {
  std::vector<Column> columns = {
      {"FNME", "%s", TdbArg(s.first)},  {"LNME", "%s", TdbArg(s.last)},  {"CITY", "%s", TdbArg(s.city)},
      {"STAT", "%d4", TdbArg(&s.STAT)}, {"YEAD", "%d2", TdbArg(&s.YEAD)}, {"POSD", "%d2", TdbArg(&s.POSD)},
      {"YEAR", "%d2", TdbArg(&s.YEAR)}, {"MONT", "%d1", TdbArg(&s.MONT)}, {"DAY_", "%d1", TdbArg(&s.DAY_)},
      {"HEIG", "%d1", TdbArg(&s.HEIG)}, {"WEIG", "%d2", TdbArg(&s.WEIG)}, {"HAND", "%d1", TdbArg(&s.HAND)},
      {"POS_", "%d1", TdbArg(&s.POS_)}, {"ART_", "%d4", TdbArg(&s.ART_)}, {"AUDI", "%d4", TdbArg(&s.AUDI)},
      {"JERS", "%d1", TdbArg(&s.JERS)}, {"NECK", "%d1", TdbArg(&s.NECK)}, {"STIC", "%d1", TdbArg(&s.STIC)},
      {"HBRA", "%d1", TdbArg(&s.HBRA)}, {"SKAT", "%d1", TdbArg(&s.SKAT)}, {"SKIN", "%d1", TdbArg(&s.SKIN)},
      {"HELM", "%d1", TdbArg(&s.HELM)}};
  if (shipped) {
    columns.push_back({"ROOK", "%d1", TdbArg(&s.ROOK)});
    columns.push_back({"PORT", "%d1", TdbArg(&s.PORT)});
  }
  columns.push_back({"INDX", "%d4", TdbArg(&s.INDX)});
  return columns;
}

dbBioRecord packBio(const BioStaging& s, bool shipped) {
  dbBioRecord r{};
  std::memcpy(r.firstName, s.first, sizeof r.firstName);
  std::memcpy(r.lastName, s.last, sizeof r.lastName);
  std::memcpy(r.city, s.city, sizeof r.city);
  // Ends each text in its last byte, whatever the fetch left there, so a name that fills the array
  // is still terminated.
  r.firstName[15] = r.lastName[15] = r.city[19] = 0;
  using namespace dbBio;
  r.words[0] = place(place(place(0, POSD, s.POSD), YEAD, s.YEAD), INDX, s.INDX);
  r.words[1] = place(place(place(place(place(place(0, POS_, s.POS_), SKIN, s.SKIN), YEAR, s.YEAR), MONT, s.MONT),
                           DAY_, s.DAY_),
                     STAT, s.STAT);
  r.words[2] = place(place(place(place(place(place(0, HAND, s.HAND), NECK, s.NECK), HELM, s.HELM), JERS, s.JERS),
                           AUDI, s.AUDI),
                     HEIG, s.HEIG);
  r.words[3] = place(place(place(place(place(0, WEIG, s.WEIG), HBRA, s.HBRA), STIC, s.STIC), SKAT, s.SKAT), ART_,
                     s.ART_);
  // Only the shipped select fills ROOK and PORT, so in a draft record both stay zero.
  if (shipped) {
    r.words[3] = place(r.words[3], ROOK, s.ROOK);
    r.words[4] = place(0, PORT, s.PORT);
  }
  return r;
}

std::vector<Column> skaterColumns(dbSkaterRatings& s) {
  return {{"INDX", "%d4", TdbArg(&s.index)}, {"SPEE", "%d1", TdbArg(&s.SPEE)}, {"ACCE", "%d1", TdbArg(&s.ACCE)},
          {"AGIL", "%d1", TdbArg(&s.AGIL)},  {"BALA", "%d1", TdbArg(&s.BALA)}, {"SHPW", "%d1", TdbArg(&s.SHPW)},
          {"ACCU", "%d1", TdbArg(&s.ACCU)},  {"PASS", "%d1", TdbArg(&s.PASS)}, {"DEKG", "%d1", TdbArg(&s.DEKG)},
          {"FACE", "%d1", TdbArg(&s.FACE)},  {"PENA", "%d1", TdbArg(&s.PENA)}, {"SPBI", "%d1", TdbArg(&s.SPBI)},
          {"PCBI", "%d1", TdbArg(&s.PCBI)},  {"AGGR", "%d1", TdbArg(&s.AGGR)}, {"CHKG", "%d1", TdbArg(&s.CHKG)},
          {"ENDU", "%d1", TdbArg(&s.ENDU)},  {"TOUG", "%d1", TdbArg(&s.TOUG)}, {"PUCK", "%d1", TdbArg(&s.PUCK)},
          {"INJU", "%d1", TdbArg(&s.INJU)},  {"POTE", "%d1", TdbArg(&s.POTE)}, {"HERO", "%d1", TdbArg(&s.HERO)},
          {"ODBI", "%d1", TdbArg(&s.ODBI)},  {"FIGH", "%d1", TdbArg(&s.FIGH)}};
}

std::vector<Column> goalieColumns(dbGoalieRatings& s) {
  // The column 5HOL goes to HOL5, since a C++ name cannot begin with a digit.
  return {{"INDX", "%d4", TdbArg(&s.index)}, {"SPEE", "%d1", TdbArg(&s.SPEE)}, {"AGIL", "%d1", TdbArg(&s.AGIL)},
          {"POTE", "%d1", TdbArg(&s.POTE)},  {"SREC", "%d1", TdbArg(&s.SREC)}, {"GSH_", "%d1", TdbArg(&s.GSH_)},
          {"GSL_", "%d1", TdbArg(&s.GSL_)},  {"PADL", "%d1", TdbArg(&s.PADL)}, {"SSH_", "%d1", TdbArg(&s.SSH_)},
          {"SSL_", "%d1", TdbArg(&s.SSL_)},  {"5HOL", "%d1", TdbArg(&s.HOL5)}, {"REBC", "%d1", TdbArg(&s.REBC)},
          {"PASS", "%d1", TdbArg(&s.PASS)},  {"CONS", "%d1", TdbArg(&s.CONS)}, {"POKE", "%d1", TdbArg(&s.POKE)},
          {"ENDU", "%d1", TdbArg(&s.ENDU)},  {"INTE", "%d1", TdbArg(&s.INTE)}, {"POSI", "%d1", TdbArg(&s.POSI)},
          {"FLOP", "%d1", TdbArg(&s.FLOP)},  {"STYL", "%d1", TdbArg(&s.STYL)}, {"BRKA", "%d1", TdbArg(&s.BRKA)}};
}

std::vector<Column> arenaColumns(dbArenaRecord& s) {
  // The record keeps these bytes unsigned while the argument takes a signed pointer; the bits are
  // the same, so a byte 0xC8 still reads as 200 from the record.
  auto b = [](uint8_t* p) { return TdbArg(reinterpret_cast<int8_t*>(p)); };
  return {{"INDX", "%d1", b(&s.index)}, {"NAME", "%s", TdbArg(s.name)},  {"CITY", "%s", TdbArg(s.city)},
          {"MAXA", "%d2", TdbArg(&s.MAXA)}, {"AVGA", "%d1", b(&s.AVGA)}, {"ACID", "%d1", b(&s.ACID)},
          {"AAID", "%d1", b(&s.AAID)},  {"PHOR", "%d1", b(&s.PHOR)},      {"GHOR", "%d1", b(&s.GHOR)},
          {"CAID", "%d1", b(&s.CAID)},  {"PUCK", "%d1", b(&s.PUCK)},      {"TRIM", "%d1", b(&s.TRIM)},
          {"BADD", "%d1", b(&s.BADD)},  {"LINE", "%d1", b(&s.LINE)},      {"LOGO", "%d1", b(&s.LOGO)},
          {"DOOR", "%d1", b(&s.DOOR)},  {"AD1_", "%d1", b(&s.AD1_)},      {"AD2_", "%d1", b(&s.AD2_)},
          {"AD3_", "%d1", b(&s.AD3_)},  {"LOW_", "%d1", b(&s.LOW_)},      {"MED_", "%d1", b(&s.MED_)},
          {"HIGH", "%d1", b(&s.HIGH)},  {"STEP", "%d1", b(&s.STEP)},      {"ROOF", "%d1", b(&s.ROOF)},
          {"TRON", "%d1", b(&s.TRON)},  {"CREA", "%d1", b(&s.CREA)},      {"TYPE", "%d1", b(&s.TYPE)},
          {"WALL", "%d1", b(&s.WALL)},  {"RAIL", "%d1", b(&s.RAIL)},      {"CROW", "%d1", b(&s.CROW)},
          {"ICE_", "%d1", b(&s.ICE_)},  {"ICON", "%d1", b(&s.ICON)},      {"BAON", "%d1", b(&s.BAON)}};
}

template <typename Record>
void freeCache(dbCachedTable::Cache<Record>& cache) {
  delete[] cache.records;
  delete[] cache.index;
  cache.records = nullptr;
  cache.index = nullptr;
  cache.shipped = cache.draft = cache.room = 0;
}

// Reads every row of a table through a fast cursor into the cache: shipped
// rows from position 0 into a new array with room for the extra rows, draft
// rows after the shipped ones into the array there is. stage turns the
// cursor's targets into the record.
template <typename Record, typename Stage>
void loadRows(dbCachedTable::Cache<Record>& cache, const char* table, const std::vector<Column>& columns, bool draft,
              int extraRoom, bool indexed, Stage stage) {
  dbManager::Acquire();
  std::vector<TdbArg> arguments;
  TdbCursorHandle cursor;
  arguments.push_back(TdbArg(&cursor));
  for (const Column& column : columns) arguments.push_back(column.target);
  TdbResult result{};
  const int status = TDB_ExecuteArgs(&result, selectText(table, columns), arguments);
  const int rows = status == TDB_OK ? result.rows : 0;
  // A missing table is an ordinary case: it counts as zero rows and prints nothing.
  if (status != TDB_OK && status != TDB_NO_TABLE)
    PRINT_print(PRINT_DATABASE, "dbCachedTable::Load - %s not read (status %d)\n", table, status);
  // Only a shipped load with rows allocates, and it discards the draft rows too, since both share
  // one array. With 700 shipped rows and an extraRoom of 60 the array holds 760 records, and the
  // draft rows later take positions 700 to 759.
  if (!draft && rows > 0) {
    freeCache(cache);
    cache.room = rows + extraRoom;
    cache.records = new (std::nothrow) Record[size_t(cache.room)]();
    if (indexed) cache.index = new (std::nothrow) int16_t[DB_CACHE_PLAYER_IDS];
    if (!cache.records || (indexed && !cache.index)) {
      PRINT_print(PRINT_DATABASE, "dbCachedTable::Load - no memory for %d rows of %s\n", rows, table);
      // Both arrays go when either allocation fails; the null records pointer then keeps the fetch
      // loop from running, while the cursor is still closed and the manager released.
      freeCache(cache);
    }
  }
  const int first = draft ? cache.shipped : 0;
  int stored = 0;
  for (int i = 0; i < rows && cache.records; ++i) {
    // Each fetch overwrites the staging that the columns point into, so stage has to copy it out
    // before the next one.
    if (TDB_Execute(&result, "fetch from %c\n", &cursor) != TDB_OK) break;
    // A draft table that has grown since the shipped load can exceed the reserved room; the rows
    // that do not fit are left out with a message.
    if (first + stored >= cache.room) {
      PRINT_print(PRINT_DATABASE, "dbCachedTable::Load - %s has more rows than its cache holds\n", table);
      break;
    }
    cache.records[first + stored] = stage();
    ++stored;
  }
  TDB_CloseCursor(&cursor);
  dbManager::Release();
  if (draft)
    cache.draft = stored;
  else
    cache.shipped = stored;
}

template <typename Record, typename IdOf>
void indexRecords(dbCachedTable::Cache<Record>& cache, IdOf idOf) {
  if (!cache.index) return;
  // Filling with 0xFF makes each int16_t entry -1, which lookup takes as no record.
  std::memset(cache.index, 0xFF, sizeof(int16_t) * DB_CACHE_PLAYER_IDS);
  // Shipped and draft rows are indexed again together after each load; where an id occurs twice
  // the later position wins, so a draft row takes precedence.
  for (int i = 0; i < cache.shipped + cache.draft; ++i) {
    const uint32_t id = idOf(cache.records[i]);
    // A negative rating index turns into a very large unsigned id, so this one comparison rejects
    // both ends.
    if (id < DB_CACHE_PLAYER_IDS)
      cache.index[id] = int16_t(i);
    else
      PRINT_print(PRINT_DATABASE, "dbCachedTable::Load - player id %u is beyond the index\n", id);
  }
}

template <typename Record>
bool lookup(const dbCachedTable::Cache<Record>& cache, int playerId, Record* out) {
  if (!cache.index || playerId < 0 || playerId >= DB_CACHE_PLAYER_IDS) return false;
  const int position = cache.index[playerId];
  // The index may still name draft rows that Free dropped by count alone: with 700 shipped rows,
  // an entry of 705 is refused once draft is 0.
  if (position < 0 || position >= cache.shipped + cache.draft) return false;
  *out = cache.records[position];
  return true;
}

uint16_t rowCount(const char* table) {
  return dbManager::GetTableRecordCount(TDB_StoredCode(std::string_view(table)));
}

}  // namespace

// Reverses place, but without sign extension: -1 stored in a 4-bit field reads back as 15.
uint32_t dbBio_Get(const dbBioRecord& record, dbBioField field) {
  const uint32_t mask = field.width == 32 ? 0xFFFFFFFFu : (1u << field.width) - 1;
  return (record.words[field.word] >> field.shift) & mask;
}

dbCachedTable* dbCachedTable::Get() { return store; }

void dbCachedTable_Create() {
  if (!store) store = new (std::nothrow) dbCachedTable;
}

void dbCachedTable_Destroy() {
  if (!store) return;
  // Draft rows live in the arrays of the shipped ones, so these four types cover every array.
  for (int type : {DB_CACHE_BIOS, DB_CACHE_SKATERS, DB_CACHE_GOALIES, DB_CACHE_ARENAS}) store->Free(type);
  delete store;
  store = nullptr;
}

void dbCachedTable::Load(int32_t, int type) {
  // Relies on the order of the type constants: the draft types must lie at or above
  // DB_CACHE_DRAFT_BIOS and the shipped player types below it.
  const bool draft = type >= DB_CACHE_DRAFT_BIOS;
  switch (type) {
    case DB_CACHE_BIOS:
    case DB_CACHE_DRAFT_BIOS: {
      const int extra = draft ? 0 : rowCount("DPBT");
      BioStaging staging{};
      const char* table = draft ? "DPBT" : "SPBT";
      loadRows(bios, table, bioColumns(staging, !draft), draft, extra, true, [&] { return packBio(staging, !draft); });
      indexRecords(bios, [](const dbBioRecord& r) { return dbBio_Get(r, dbBio::INDX); });
      // The cache takes over from the shipped table, which is dropped from the manager's slot; a
      // draft table is left in place.
      if (!draft) TDB_DropTable(dbManager::SlotId(), TDB_StoredCode("SPBT"));
      break;
    }
    case DB_CACHE_SKATERS:
    case DB_CACHE_DRAFT_SKATERS: {
      const int extra = draft ? 0 : rowCount("DPAI");
      loadRows(skaters, draft ? "DPAI" : "SPAI", skaterColumns(skaters.staging), draft, extra, true,
               [&] { return skaters.staging; });
      indexRecords(skaters, [](const dbSkaterRatings& r) { return uint32_t(r.index); });
      if (!draft) TDB_DropTable(dbManager::SlotId(), TDB_StoredCode("SPAI"));
      break;
    }
    case DB_CACHE_GOALIES:
    case DB_CACHE_DRAFT_GOALIES: {
      const int extra = draft ? 0 : rowCount("DGAI");
      loadRows(goalies, draft ? "DGAI" : "SGAI", goalieColumns(goalies.staging), draft, extra, true,
               [&] { return goalies.staging; });
      indexRecords(goalies, [](const dbGoalieRatings& r) { return uint32_t(r.index); });
      if (!draft) TDB_DropTable(dbManager::SlotId(), TDB_StoredCode("SGAI"));
      break;
    }
    case DB_CACHE_ARENAS:
      // Arenas have no draft rows and no id index, so GetArena searches them in turn.
      loadRows(arenas, "SARE", arenaColumns(arenas.staging), false, 0, false, [&] {
        dbArenaRecord record = arenas.staging;
        // These two members are not columns of the select, so they are set here for each row.
        record.indexCopy = record.index;
        record.zero = 0;
        return record;
      });
      TDB_DropTable(dbManager::SlotId(), TDB_StoredCode("SARE"));
      break;
    default:
      break;
  }
}

void dbCachedTable::Free(int type) {
  switch (type) {
    case DB_CACHE_BIOS: freeCache(bios); break;
    case DB_CACHE_SKATERS: freeCache(skaters); break;
    case DB_CACHE_GOALIES: freeCache(goalies); break;
    case DB_CACHE_ARENAS: freeCache(arenas); break;
    // Only the count is cleared: the memory belongs to the shared array, and the next draft load
    // writes again from the position after the shipped rows.
    case DB_CACHE_DRAFT_BIOS: bios.draft = 0; break;
    case DB_CACHE_DRAFT_SKATERS: skaters.draft = 0; break;
    case DB_CACHE_DRAFT_GOALIES: goalies.draft = 0; break;
    default: break;
  }
}

int dbCachedTable::Count(int kind) const {
  switch (kind) {
    case 0: return bios.shipped + bios.draft;
    case 1: return skaters.shipped + skaters.draft;
    case 2: return goalies.shipped + goalies.draft;
    case 4: return arenas.shipped;
    default: return 0;
  }
}

bool dbCachedTable::GetBioAt(int position, dbBioRecord* out) const {
  // Positions run through the shipped rows and then the draft rows, so a full walk goes from 0 to
  // Count(0) - 1.
  if (position < 0 || position >= bios.shipped + bios.draft) return false;
  *out = bios.records[position];
  return true;
}

bool dbCachedTable::GetBio(int playerId, dbBioRecord* out) const { return lookup(bios, playerId, out); }
bool dbCachedTable::GetSkaterRatings(int playerId, dbSkaterRatings* out) const {
  return lookup(skaters, playerId, out);
}
bool dbCachedTable::GetGoalieRatings(int playerId, dbGoalieRatings* out) const {
  return lookup(goalies, playerId, out);
}

bool dbCachedTable::GetArena(int arenaId, dbArenaRecord* out) const {
  // The first match wins. The index is one byte, so an arenaId outside 0 to 255 finds nothing, and
  // out is left untouched on a miss.
  for (int i = 0; i < arenas.shipped; ++i)
    if (arenas.records[i].index == arenaId) {
      *out = arenas.records[i];
      return true;
    }
  return false;
}
