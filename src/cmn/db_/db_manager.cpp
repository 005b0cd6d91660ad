/*
 * Owns the game's main table database: opens it, fills it, packs it away, and brings in tables
 * from other database images. Open loads the shipped image, registers its tables, applies the
 * tuning defaults, unpacks a packed league over them and fills the caches. Rosters, awards and
 * statistics come through a side slot, from which single tables are copied into the main one.
 * Other code reaches these operations through events handled by OnEvent, and the awards,
 * statistics and stats indexes are counted so that nested users share one copy. dbManager_Create
 * must run first, as OnEvent ignores events without a manager.
 */
#include "cmn/db_/db_manager.h"

#include <cstring>
#include <new>

#include "cmn/db_/db_cached_table.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_packer.h"
#include "cmn/db_/db_table.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"
#include "platform/text/named_value_list.h"
#include "tdb/engine.h"
#include "tdb/image.h"
#include "tdb/index.h"
#include "tdb/memory_hooks.h"
#include "tdb/statement.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_image.h"
#include "tdb/table_info.h"

namespace {

constexpr uint32_t EVENT_PRIORITY = 5;
constexpr uint32_t SLOT_CONTEXT = 0xFFFFFFFFu;  // -1

constexpr TdbCode code(const char (&stored)[5]) { return TDB_StoredCode(stored); }

// The order ties each table to its place in snapshots and snapshotSizes, in SnapshotTables and
// RestoreTables alike.
constexpr TdbCode SNAPSHOT_LIST[2] = {code("ROST"), code("FREE")};
constexpr TdbCode DEFAULT_ROSTER_LIST[2] = {code("ROST"), code("FREE")};
// An imported roster image also replaces these last three tables, which a reload of the default
// rosters leaves alone.
constexpr TdbCode IMPORT_LIST[5] = {code("ROST"), code("FREE"), code("DPBT"), code("DGAI"), code("DPAI")};
constexpr TdbCode HISTORY_LIST[6] = {code("SCPG"), code("SCPP"), code("SCSG"), code("SCSP"), code("S3PT"), code("S3ST")};
// Only the first four tables of HISTORY_LIST get an index on INDX and YEAR; S3PT and S3ST must
// stay behind them.
constexpr int HISTORY_INDEXED = 4;
constexpr TdbCode RESET_LIST[7] = {code("LGPS"), code("LGST"), code("LPRA"), code("LRBT"),
                                   code("LRGA"), code("LRPA"), code("LDP_")};
// The tables emptied for a new league. CreateLeagueTables fills some of them again afterwards,
// such as GMDA and LSCH, depending on the mode.
constexpr TdbCode NEW_LEAGUE_LIST[30] = {
    code("GMDA"), code("LARE"), code("LAWA"), code("LCAT"), code("LCPT"), code("LCTT"), code("LFRE"), code("LGPS"),
    code("LGST"), code("LGAI"), code("LNWS"), code("LOPT"), code("LPAI"), code("LPLA"), code("LPPS"), code("LPSS"),
    code("LPRA"), code("LRBT"), code("LRGA"), code("LRPA"), code("LROS"), code("LRUL"), code("LSCH"), code("LSTA"),
    code("LTEA"), code("LTPS"), code("LTSS"), code("LTST"), code("LTWK"), code("LTSK")};
struct StatsIndex {
  TdbCode table;
  // A zero key2 stands for an index on key1 alone.
  uint32_t key1, key2;  // byte-swapped field codes
};
constexpr StatsIndex STATS_INDEX_LIST[6] = {
    {code("LTPS"), TDB_Code("INDX"), TDB_Code("YEAR")}, {code("LTST"), TDB_Code("INDX"), 0},
    {code("LPPS"), TDB_Code("INDX"), TDB_Code("YEAR")}, {code("LPSS"), TDB_Code("INDX"), TDB_Code("YEAR")},
    {code("LPLA"), TDB_Code("INDX"), 0},                {code("LGST"), TDB_Code("INDX"), 0}};
constexpr int CACHE_TYPES[] = {DB_CACHE_BIOS,       DB_CACHE_SKATERS,       DB_CACHE_GOALIES,      DB_CACHE_ARENAS,
                               DB_CACHE_DRAFT_BIOS, DB_CACHE_DRAFT_SKATERS, DB_CACHE_DRAFT_GOALIES};

dbManager* manager = nullptr;

// The process-wide state of the manager.
struct {
  bool globals = false;
  bool open = false;
  // Set by CreateLeagueTables before it empties the tables, because ClearLeagueTables picks
  // capacities by it.
  int32_t leagueMode = 0;
  // Users of the history tables; the first one loads them and the last one drops them. The awards
  // and stats index counts below work the same way.
  int32_t statsCount = 0;
  int32_t awardsCount = 0;
  int32_t statsIndexCount = 0;
  bool attached = false;
  // Whether the push in Acquire succeeded, so that Release pops only a slot that was really
  // pushed.
  bool pushed = false;
  int32_t useCount = 0;
} state;

void printCounts(const char* what) {
  int rows = 0;
  for (const dbTable* table = dbTable_First(); table; table = dbTable_Next(table))
    rows += dbManager::GetTableRecordCount(table->GetCode());
  const dbCachedTable* cache = dbCachedTable::Get();
  PRINT_print(PRINT_DATABASE,
              "dbManager - %s: %d tables, %d rows; cached %d biographies, %d skaters, %d goalies, %d arenas\n", what,
              dbTable_Count(), rows, cache ? cache->Count(0) : 0, cache ? cache->Count(1) : 0,
              cache ? cache->Count(2) : 0, cache ? cache->Count(4) : 0);
}

// A table that is not registered is passed over silently.
void markChanged(TdbCode stored) {
  if (dbTable* table = dbTable_FindStored(stored)) table->MarkChanged();
}

}  // namespace

dbManager* dbManager::Get() { return manager; }
bool dbManager::IsOpen() const { return state.open; }
int32_t dbManager::LeagueMode() const { return state.leagueMode; }
int32_t dbManager::UseCount() { return state.useCount; }

// The first holder creates the statement pools and makes the manager's slot current; later ones
// only raise the count. Each call needs its Release, or the pools and the slot stay taken.
void dbManager::Acquire() {
  if (!state.attached) {
    state.attached = true;
    TDB_CreateStatementPools(3, 127, 80, 6, 30);
    state.pushed = TDB_PushCurrentSlot(DB_SLOT_ID, nullptr, nullptr) == TDB_OK;
  }
  ++state.useCount;
}

void dbManager::Release() {
  // Only the release that brings the count to 0 undoes the attachment, in reverse order: first the
  // slot, then the pools.
  --state.useCount;
  if (state.attached && state.useCount == 0) {
    state.attached = false;
    if (state.pushed) TDB_PopCurrentSlot();
    state.pushed = false;
    TDB_ReleaseStatementPools();
  }
}

// A table that cannot be examined gives 0.
uint16_t dbManager::GetTableCapacity(TdbCode stored) {
  uint16_t capacity = 0;
  return TDB_GetTableCapacity(DB_SLOT_ID, stored, &capacity) == TDB_OK ? capacity : 0;
}

// Gives 0 for an empty table and for one that cannot be counted, so 0 does not show that the table
// exists.
uint16_t dbManager::GetTableRecordCount(TdbCode stored) {
  uint16_t count = 0;
  return TDB_CountRows(DB_SLOT_ID, stored, nullptr, &count) == TDB_OK ? count : 0;
}

dbManager::dbManager() {
  dbCachedTable_Create();
  dbDefaults_Create();
  dbPacker_Reset();
  // Every block of the engine comes from the game heap under the database's
  // tag; the hooks change only while the engine is stopped (a second manager
  // restarts it, as the engine's start would).
  if (TDB_IsRunning()) TDB_Shutdown();
  // The stop took the statement pools and slots an earlier attachment held.
  state.attached = false;
  state.pushed = false;
  if (TDB_UseGameHeap() != TDB_OK) PRINT_print(PRINT_DATABASE, "dbManager - the engine keeps the C library's memory\n");
  TdbInitParams params;
  TDB_DefaultInitParams(&params);
  params.contextArgument = 0;
  if (TDB_Init(&params) != TDB_OK) PRINT_print(PRINT_DATABASE, "dbManager - the table database did not start\n");
}

dbManager::~dbManager() {
  for (uint8_t*& snapshot : snapshots) delete[] snapshot;
}

// Rebuilds the registry from what the slot holds now. The first listing call only asks for the
// number of tables, the second fills the codes; with no tables or no memory the registry stays
// empty.
void dbManager::RegisterTables() {
  dbTable_DestroyAll();
  uint32_t count = 0;
  if (TDB_ListTables(DB_SLOT_ID, nullptr, &count) != TDB_OK || count == 0) return;
  TdbCode* codes = new (std::nothrow) TdbCode[count];
  if (!codes) return;
  TDB_ListTables(DB_SLOT_ID, codes, &count);
  for (uint32_t i = 0; i < count; ++i) dbTable_Register(DB_SLOT_ID, codes[i]);
  delete[] codes;
}

void dbManager::LoadCaches() {
  if (dbCachedTable* cache = dbCachedTable::Get())
    for (int type : CACHE_TYPES) cache->Load(DB_SLOT_ID, type);
}

// The order of the steps matters: tables can be registered only once the image is loaded, and the
// defaults come before the unpacking so that a packed league's tables win over them.
bool dbManager::Open() {
  if (state.open) {
    PRINT_print(PRINT_DATABASE, "dbManager::Open - the database is open already\n");
    return false;
  }
  FILELOC_preload(DB_ARCHIVE);
  TDB_OpenSlot(DB_SLOT_ID, SLOT_CONTEXT);
  const int status = dbFileOps_LoadImage(DB_SLOT_ID, DB_SHIPPED_IMAGE);
  RegisterTables();
  FILELOC_purgepreload();
  FILELOC_preload(DB_TUNING_ARCHIVE);
  if (dbDefaults* defaults = dbDefaults::Get()) {
    defaults->LoadRules();
    defaults->LoadTweaks();
    defaults->LoadGMDefaults();
    defaults->LoadHallOfFame();
  }
  FILELOC_purgepreload();
  const bool packed = dbPacker::HasBlock();
  const bool restored = dbPacker::UnpackTables();
  // Has to follow the unpacking, or the caches would hold rows of the shipped image instead of the
  // league's.
  LoadCaches();
  // Set whatever the results were; a caller learns of a failed image or unpacking only from the
  // return value.
  state.open = true;
  printCounts(!packed ? "open" : restored ? "open, the packed tables restored" : "open, the packed tables NOT restored");
  // False when the shipped image or the packed tables failed, even though the database now counts
  // as open.
  return status == TDB_OK && restored;
}

bool dbManager::Close() {
  // Snapshots belong to the open database, so they are discarded with it; after this RestoreTables
  // finds nothing to put back.
  for (int i = 0; i < 2; ++i) {
    delete[] snapshots[i];
    snapshots[i] = nullptr;
  }
  const int status = TDB_CloseSlot(DB_SLOT_ID);
  // The registry goes only when the slot has really closed, since its entries refer to tables in
  // that slot.
  if (status == TDB_OK) dbTable_DestroyAll();
  return status == TDB_OK;
}

bool dbManager::PackAndClose() {
  if (!state.open) {
    PRINT_print(PRINT_DATABASE, "dbManager::PackAndClose - the database is closed already\n");
    return false;
  }
  // A pack that fails keeps the database open: closing it would lose the league.
  if (!dbPacker::PackTables()) return false;
  state.open = false;
  // The cached rows are freed here and loaded again by the next Open.
  if (dbCachedTable* cache = dbCachedTable::Get())
    for (int type : CACHE_TYPES) cache->Free(type);
  const bool closed = Close();
  PRINT_print(PRINT_DATABASE, "dbManager - packed %u tables (%u bytes into %u) and closed\n", dbPacker::TableCount(),
              dbPacker::RawSize(), dbPacker::BlockSize());
  return closed;
}

// Copies ROST and FREE to memory for RestoreTables, first discarding any older copies. Both tables
// are tried even if the first fails, and the result is true only when both were saved.
bool dbManager::SnapshotTables() {
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    delete[] snapshots[i];
    snapshots[i] = nullptr;
    uint32_t size = 0;
    if (TDB_CopyTableImage(DB_SLOT_ID, SNAPSHOT_LIST[i], nullptr, 0, &size) != TDB_OK) {
      ok = false;
      continue;
    }
    snapshots[i] = new (std::nothrow) uint8_t[size];
    snapshotSizes[i] = size;
    ok = snapshots[i] && TDB_CopyTableImage(DB_SLOT_ID, SNAPSHOT_LIST[i], snapshots[i], size, &size) == TDB_OK && ok;
  }
  if (!ok) PRINT_print(PRINT_DATABASE, "dbManager::SnapshotTables - ROST or FREE not saved\n");
  return ok;
}

// Each snapshot serves once: it is freed after the put, whether or not that succeeded. A table
// without a snapshot is skipped and does not count as a failure, so a second call changes nothing
// and answers true.
bool dbManager::RestoreTables() {
  bool ok = true;
  for (int i = 0; i < 2; ++i) {
    if (!snapshots[i]) continue;
    ok = TDB_PutTableImage(DB_SLOT_ID, SNAPSHOT_LIST[i], snapshots[i], snapshotSizes[i], true) == TDB_OK && ok;
    delete[] snapshots[i];
    snapshots[i] = nullptr;
  }
  return ok;
}

// Closes the side slot first so that nothing of an earlier image remains. After true the caller
// must close the slot; after false it is closed already.
bool dbManager::OpenSideDb(const char* name) {
  TDB_CloseSlot(DB_SIDE_SLOT);
  TDB_OpenSlot(DB_SIDE_SLOT, 0);
  if (dbFileOps_LoadImage(DB_SIDE_SLOT, name) == TDB_OK) return true;
  TDB_CloseSlot(DB_SIDE_SLOT);
  return false;
}

// Takes a table over as an image through a temporary heap block. The main slot's table is replaced
// only once the copy from the side has worked, and the change is marked only if the caller asks
// for it.
bool dbManager::CopyFromSide(TdbCode stored, bool mark) {
  uint32_t size = 0;
  if (TDB_CopyTableImage(DB_SIDE_SLOT, stored, nullptr, 0, &size) != TDB_OK) return false;
  uint8_t* image = new (std::nothrow) uint8_t[size];
  const bool ok = image && TDB_CopyTableImage(DB_SIDE_SLOT, stored, image, size, &size) == TDB_OK &&
                  TDB_PutTableImage(DB_SLOT_ID, stored, image, size, true) == TDB_OK;
  delete[] image;
  if (ok && mark) markChanged(stored);
  if (!ok)
    PRINT_print(PRINT_DATABASE, "dbManager - table %s not copied from the side database\n", TDB_CodeText(stored).text);
  return ok;
}

// The common path of both roster reloads. From memory it loads the given image and copies
// IMPORT_LIST unmarked; otherwise it loads the default roster database and copies ROST and FREE,
// marking them as changed.
void dbManager::ReloadRosters(bool fromMemory, const void* image, uint32_t size) {
  bool loaded = false;
  if (fromMemory) {
    TDB_CloseSlot(DB_SIDE_SLOT);
    TDB_OpenSlot(DB_SIDE_SLOT, 0);
    // A null image becomes an empty one whatever size was passed, so the engine never reads
    // through the null pointer.
    const TdbMemoryImage memory{image, image ? size : 0};
    const TdbFileOps ops = TDB_MemoryFileOps(&memory);
    const int status = TDB_LoadImage(DB_SIDE_SLOT, "roster import", TDB_LOAD_REPLACE, &ops);
    loaded = status == TDB_OK;
    if (!loaded) PRINT_print(PRINT_DATABASE, "dbManager::ImportTablesFromDb - the roster image does not load (%d)\n", status);
  } else {
    loaded = OpenSideDb("zyvrost.tdb");
  }
  // A roster that does not load leaves the database as it was.
  if (loaded) {
    dbDefaults* defaults = dbDefaults::Get();
    // Must come before the copies, which replace ROST and with it the created teams' rows.
    if (defaults) defaults->SaveCreatedRosters();
    if (fromMemory)
      for (TdbCode stored : IMPORT_LIST) CopyFromSide(stored, false);
    else
      for (TdbCode stored : DEFAULT_ROSTER_LIST) CopyFromSide(stored, true);
    if (defaults) {
      // The saved rows go back into the new ROST first; the free agents are rebuilt afterwards, so
      // that they reflect the finished rosters.
      defaults->RestoreCreatedRosters();
      defaults->RebuildFreeAgents();
    }
  }
  TDB_CloseSlot(DB_SIDE_SLOT);
}

void dbManager::AcquireRosterDb() { ReloadRosters(false, nullptr, 0); }

void dbManager::ImportTablesFromDb(const void* image, uint32_t size) { ReloadRosters(true, image, size); }

void dbManager::AcquireAwardsDb() {
  // Only the step from 0 to 1 loads the table; further users share it. Each call is to be paired
  // with ReleaseAwardsDb.
  if (++state.awardsCount != 1) return;
  if (OpenSideDb("zyvawards.tdb")) CopyFromSide(code("SAWA"), false);
  TDB_CloseSlot(DB_SIDE_SLOT);
}

void dbManager::ReleaseAwardsDb() {
  // The old count is compared, so the table is dropped by the last user: with two users the first
  // release sees 2 and keeps it, the second sees 1.
  if (state.awardsCount-- == 1) TDB_DropTable(DB_SLOT_ID, code("SAWA"));
}

// The first user copies the six history tables from the side database and then indexes four of
// them; later users only raise the count.
void dbManager::AcquireStatsDb() {
  if (++state.statsCount != 1) return;
  if (OpenSideDb("zyvstats.tdb")) {
    for (TdbCode stored : HISTORY_LIST) CopyFromSide(stored, false);
    for (int i = 0; i < HISTORY_INDEXED; ++i) {
      TdbSortKey keys[2] = {{HISTORY_LIST[i], code("INDX"), 0, TDB_FIELD_NONE},
                            {HISTORY_LIST[i], code("YEAR"), 0, TDB_FIELD_NONE}};
      TDB_CreateIndex(DB_SLOT_ID, HISTORY_LIST[i], DB_INDEX_I001, keys, nullptr, true);
    }
  }
  TDB_CloseSlot(DB_SIDE_SLOT);
}

void dbManager::ReleaseStatsDb() {
  if (state.statsCount-- != 1) return;
  // The indexes are dropped before the tables they belong to.
  for (int i = 0; i < HISTORY_INDEXED; ++i) TDB_DropIndex(DB_SLOT_ID, HISTORY_LIST[i], DB_INDEX_I001);
  for (TdbCode stored : HISTORY_LIST) TDB_DropTable(DB_SLOT_ID, stored);
}

int32_t dbManager::StatsIndexCount() { return state.statsIndexCount; }

// Creates the indexes for the first user only. Tables that are not registered are left out, so the
// set may be smaller than the list.
void dbManager::BeginStatsIndexes() {
  if (state.statsIndexCount == 0)
    for (const StatsIndex& entry : STATS_INDEX_LIST)
      if (dbTable* table = dbTable_FindStored(entry.table)) table->CreateIndex(entry.key1, entry.key2);
  ++state.statsIndexCount;
}

void dbManager::EndStatsIndexes() {
  // An end without a begin is ignored, which keeps the count from going below 0.
  if (state.statsIndexCount == 0) return;
  if (state.statsIndexCount-- == 1)
    for (const StatsIndex& entry : STATS_INDEX_LIST)
      if (dbTable* table = dbTable_FindStored(entry.table)) table->DropIndex();
}

// Empties the tables of RESET_LIST, then replaces the schedule and resets the draft picks. LSCH is
// not in the list because LoadSchedule replaces it as a whole.
void dbManager::ResetLeagueTables(bool longSchedule) {
  for (TdbCode stored : RESET_LIST)
    if (dbTable* table = dbTable_FindStored(stored)) table->Reset();
  if (dbDefaults* defaults = dbDefaults::Get()) {
    defaults->LoadSchedule(longSchedule ? "zyvsch_l.tdb" : "zyvsch_2.tdb");
    defaults->ResetDraftPicks();
  }
}

void dbManager::ClearLeagueTables() {
  const int mode = state.leagueMode;
  // Among modes 1 to 7 only mode 2 is left out and gets the large capacities.
  const bool small = mode == 1 || (mode >= 3 && mode <= 7);
  for (TdbCode stored : NEW_LEAGUE_LIST) {
    dbTable* table = dbTable_FindStored(stored);
    if (!table) {
      PRINT_print(PRINT_DATABASE, "dbManager::ClearLeagueTables - table %s is not registered\n",
                  TDB_CodeText(stored).text);
      continue;
    }
    table->Reset();
    // Small leagues get a twentieth of the rows: 1200 against 24000 here, and 640 against 12800
    // for LPPS.
    if (stored == code("LPSS")) table->SetCapacity(small ? 1200 : 24000);
    if (stored == code("LPPS")) table->SetCapacity(small ? 640 : 12800);
  }
  // Covers all registered tables, not just those emptied, so a new league starts with nothing
  // marked as changed. Marks made before this call are lost.
  for (dbTable* table = dbTable_First(); table; table = dbTable_Next(table)) table->ClearChanged();
}

// Opens the database if needed, notes the mode and prepares the tables it calls for. A mode
// outside 1 to 7 is stored but leaves the tables alone. The answer is true in each case, even when
// a schedule did not load.
bool dbManager::CreateLeagueTables(const NamedValueList& settings) {
  if (!state.open) Open();
  int mode = 0;
  settings.GetInt("MODE", &mode);
  state.leagueMode = mode;
  const char* schedule = "zyvsch_l.tdb";
  int length = 0;
  // Lengths 29 and 58 choose the short and middle schedules; any other length, or none, gives
  // "zyvsch_l.tdb".
  if (settings.GetInt("SCHEDULE LENGTH", &length)) schedule = length == 29 ? "zyvsch_s.tdb" : length == 58 ? "zyvsch_m.tdb" : "zyvsch_l.tdb";
  int userTeam = 0;
  settings.GetInt("USER TEAM", &userTeam);
  dbDefaults* defaults = dbDefaults::Get();
  PRINT_print(PRINT_DATABASE, "dbManager - new league of mode %d, schedule %s\n", mode, schedule);
  switch (mode) {
    case 1:
      ClearLeagueTables();
      if (defaults) defaults->LoadSchedule(schedule);
      break;
    case 2:
      ClearLeagueTables();
      // Keeps the tuning archive loaded while the defaults are read from it; the purge after the
      // block ends that.
      FILELOC_preload(DB_TUNING_ARCHIVE);
      if (defaults) {
        defaults->ResetDraftPicks();
        // Needed again because ClearLeagueTables has just emptied GMDA.
        defaults->LoadGMDefaults();
        defaults->LoadSchedule(schedule);
        defaults->LoadPracticeDefaults(userTeam, false, true);
      }
      FILELOC_purgepreload();
      break;
    case 3:
    case 4:
    case 5:
      ClearLeagueTables();
      // These modes have schedules of their own, so the SCHEDULE LENGTH setting has no effect on
      // them.
      if (defaults) defaults->LoadSchedule(mode == 3 ? "zyv_sml.tdb" : mode == 4 ? "zyv_elit.tdb" : "zyv_del.tdb");
      break;
    case 6:
    // Modes 6 and 7 begin with empty tables and get no schedule here.
    case 7:
      ClearLeagueTables();
      break;
    default:
      break;
  }
  return true;
}

// Forgets the mode only; the league's tables stay as they are.
bool dbManager::ClearMode() {
  state.leagueMode = 0;
  return false;
}

// Registered as a plain function, so it works on the global manager and does nothing when there is
// none. Events it does not know return before the debug print.
void dbManager::OnEvent(EventNode* event) {
  if (!manager || !event) return;
  const uint8_t* data = event->Data();
  // Reads the n-th 32-bit word of the event's data; memcpy is used because the data need not be
  // aligned for an int32_t.
  auto word = [&](int n) {
    int32_t value = 0;
    std::memcpy(&value, data + 4 * n, sizeof value);
    return value;
  };
  switch (event->type) {
    case DB_EVENT_OPEN: manager->Open(); break;
    case DB_EVENT_PACK_AND_CLOSE: manager->PackAndClose(); break;
    case DB_EVENT_SNAPSHOT: manager->SnapshotTables(); break;
    case DB_EVENT_RESTORE: manager->RestoreTables(); break;
    case DB_EVENT_ROSTER_DB: manager->AcquireRosterDb(); break;
    case DB_EVENT_IMPORT_ROSTER: {
      // The event carries a reference to the image rather than its bytes, so the image must still
      // exist when the event is handled.
      dbImageRef image{};
      std::memcpy(&image, data, sizeof image);
      manager->ImportTablesFromDb(image.data, image.size);
      break;
    }
    case DB_EVENT_ACQUIRE_STATS: manager->AcquireStatsDb(); break;
    case DB_EVENT_RELEASE_STATS: manager->ReleaseStatsDb(); break;
    case DB_EVENT_ACQUIRE_AWARDS: manager->AcquireAwardsDb(); break;
    case DB_EVENT_RELEASE_AWARDS: manager->ReleaseAwardsDb(); break;
    case DB_EVENT_RESET_LEAGUE: manager->ResetLeagueTables(word(0) != 0); break;
    case DB_EVENT_PRACTICE:
      if (dbDefaults* defaults = dbDefaults::Get()) {
        const int32_t year = word(1);
        // The two flags say whether this year and the next divide by 4: 2003 leaves 3 and gives
        // false and true, 2004 leaves 0 and gives true and false.
        defaults->LoadPracticeDefaults(word(0), year % 4 == 0, year % 4 == 3);
      }
      break;
    case DB_EVENT_GM_DEFAULTS:
      if (dbDefaults* defaults = dbDefaults::Get()) defaults->LoadGMDefaults();
      break;
    // The first data byte chooses the table: 0 marks OPTS, any other value LOPT.
    case DB_EVENT_MARK_OPTIONS: markChanged(data[0] == 0 ? code("OPTS") : code("LOPT")); break;
    case DB_EVENT_MARK_OPTS: markChanged(code("OPTS")); break;
    case DB_EVENT_MARK_LOPT: markChanged(code("LOPT")); break;
    case DB_EVENT_BEGIN_STATS_INDEXES: manager->BeginStatsIndexes(); break;
    case DB_EVENT_END_STATS_INDEXES: manager->EndStatsIndexes(); break;
    default: return;
  }
  PRINT_print(PRINT_DATABASE, "dbManager - event %d handled\n", int(event->type));
}

void dbManager_CreateGlobals() { state.globals = true; }

// A second call does nothing. Events reach the manager only if the event manager exists by now,
// since the handler is added nowhere else.
void dbManager_Create() {
  if (manager) return;
  PRINT_namechannel(PRINT_DATABASE, "database");
  manager = new (std::nothrow) dbManager;
  if (manager && EVMGR_get()) EVMGR_get()->AddHandler(dbManager::OnEvent, EVENT_PRIORITY);
}

void dbManager_Destroy() {
  if (!manager) return;
  // The helpers that work on the tables go first, then the slot is closed, and the handler is
  // removed before the object is deleted.
  dbDefaults_Destroy();
  dbCachedTable_Destroy();
  dbTable_DestroyAll();
  manager->Close();
  if (EVMGR_get()) EVMGR_get()->RemoveHandler(dbManager::OnEvent);
  delete manager;
  manager = nullptr;
  state.open = false;
  // The loaded statistics and awards went with the tables.
  state.statsCount = 0;
  state.awardsCount = 0;
  state.statsIndexCount = 0;
}

void dbManager_DestroyGlobals() { state.globals = false; }
