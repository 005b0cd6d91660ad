#include "cmn/league/records/league_reader_writer.h"

#include <algorithm>
#include <new>

#include "cmn/db_/db_manager.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "platform/events/event_manager.h"
#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "tdb/status.h"
#include "tdb/table.h"

LeagueReaderWriterMixin::LeagueReaderWriterMixin() {
  dbManager::Acquire();
  cursor = new (std::nothrow) TdbCursorHandle;
  if (!cursor) PRINT_print(PRINT_DATABASE, "LeagueReaderWriterMixin - no room for the cursor\n");
}

LeagueReaderWriterMixin::~LeagueReaderWriterMixin() {
  delete cursor;
  cursor = nullptr;
  dbManager::Release();
}

void LeagueReaderWriterMixin::OpenHistoryStats() {
  EVMGR_post(DB_EVENT_ACQUIRE_STATS, true);
  historyOpen = true;
}

void LeagueReaderWriterMixin::CloseHistoryStats() {
  EVMGR_post(DB_EVENT_RELEASE_STATS, true);
  historyOpen = false;
}

bool League_IsActive() {
  const LeagueHolder* holder = League_GetCurrent();
  return holder && holder->league && holder->league->IsActiveLeague();
}

int League_InsertGrowing(TdbCode table, const std::function<int()>& insert) {
  const int status = insert();
  if (status != TDB_TABLE_FULL || !League_GrowTable(table)) return status;
  return insert();
}

bool League_GrowTable(TdbCode table) {
  // A table sized for a regular season has no room for the longest playoffs
  // after it (seven-game series), nor the per-game player table for a whole
  // season: it grows by a quarter (at least 128 rows), so that a season's
  // inserts copy the table a few times, not once every few games.
  constexpr uint32_t LEAST_GROWTH = 128;
  const uint32_t capacity = dbManager::GetTableCapacity(table);
  const uint32_t grown = std::min<uint32_t>(capacity + std::max(LEAST_GROWTH, capacity / 4), UINT16_MAX);
  return grown > capacity && TDB_ReserveRows(dbManager::SlotId(), table, uint16_t(grown)) == TDB_OK;
}
