#pragma once
// The database manager: the single owner of the table database. It opens the
// shipped database "GelvaroPC.tdb" of "db/db.viv" into its engine slot, keeps
// a register of the slot's tables, fills the default tables from the tuning
// texts, caches the big shipped tables, loads side databases by reference
// count, builds a new league's tables, and packs the league and created
// tables before a match so that the database's memory is free while it runs.
// It is driven by numbered events of the global event manager; every reader
// and writer brackets its statements with Acquire and Release.

#include <cstdint>

#include "tdb/code.h"

struct EventNode;
class NamedValueList;

enum dbEvent : int {
  DB_EVENT_OPEN = 4,
  DB_EVENT_PACK_AND_CLOSE = 5,
  DB_EVENT_SNAPSHOT = 6,
  DB_EVENT_RESTORE = 7,
  DB_EVENT_ROSTER_DB = 8,
  DB_EVENT_IMPORT_ROSTER = 9,
  DB_EVENT_ACQUIRE_STATS = 10,
  DB_EVENT_RELEASE_STATS = 11,
  DB_EVENT_ACQUIRE_AWARDS = 12,
  DB_EVENT_RELEASE_AWARDS = 13,
  DB_EVENT_RESET_LEAGUE = 16,
  DB_EVENT_PRACTICE = 17,
  DB_EVENT_GM_DEFAULTS = 22,
  DB_EVENT_MARK_OPTIONS = 23,
  DB_EVENT_MARK_OPTS = 24,
  DB_EVENT_MARK_LOPT = 25,
  DB_EVENT_BEGIN_STATS_INDEXES = 109,
  DB_EVENT_END_STATS_INDEXES = 110,
};

constexpr int32_t DB_SLOT_ID = 0x444201;
// Side databases pass through this slot, never open between calls.
constexpr int32_t DB_SIDE_SLOT = 255;
constexpr const char* DB_SHIPPED_IMAGE = "GelvaroPC.tdb";

class dbManager {
 public:
  static dbManager* Get();
  static int32_t SlotId() { return DB_SLOT_ID; }

  // Makes the manager's slot current (the first holder creates the statement
  // pools); counted, not locked.
  static void Acquire();
  static void Release();
  static int32_t UseCount();
  // Above 0 while the stats indexes (events 109 and 110) are made.
  static int32_t StatsIndexCount();
  // 0 for a table the slot does not hold (stored codes).
  static uint16_t GetTableCapacity(TdbCode code);
  static uint16_t GetTableRecordCount(TdbCode code);

  // True when the shipped image loaded and the packed tables (if any) came back.
  bool Open();
  bool Close();
  bool PackAndClose();
  bool IsOpen() const;
  bool CreateLeagueTables(const NamedValueList& settings);
  bool ClearMode();
  int32_t LeagueMode() const;

  bool SnapshotTables();
  bool RestoreTables();
  void AcquireRosterDb();
  // image: a database image in memory (the roster file's bytes) and its size.
  void ImportTablesFromDb(const void* image, uint32_t size);
  void AcquireStatsDb();
  void ReleaseStatsDb();
  void AcquireAwardsDb();
  void ReleaseAwardsDb();
  void BeginStatsIndexes();
  void EndStatsIndexes();
  void ResetLeagueTables(bool longSchedule);
  void ClearLeagueTables();

  static void OnEvent(EventNode* event);

  ~dbManager();

 private:
  friend void dbManager_Create();
  dbManager();
  void RegisterTables();
  // Loads a side database into the side slot; false (side slot closed) when it does not load.
  bool OpenSideDb(const char* name);
  bool CopyFromSide(TdbCode code, bool markChanged);
  void ReloadRosters(bool fromMemory, const void* image, uint32_t size);
  void LoadCaches();

  uint8_t* snapshots[2] = {};
  uint32_t snapshotSizes[2] = {};
};

// The payload of event 9: the roster image in memory.
struct dbImageRef {
  const void* data;
  uint32_t size;
};

void dbManager_CreateGlobals();
void dbManager_Create();
void dbManager_Destroy();
void dbManager_DestroyGlobals();
