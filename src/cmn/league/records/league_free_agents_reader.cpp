/*
 * Loads the free agents of the league or shipped list into an array of player records that the
 * reader owns. A read first collects the listed indexes through the cursor, closes it, and then
 * has LeaguePlayerInfoReader fill one record per index. Each read replaces the previous list, and
 * GetRecord copies out of the current one. IsFreeAgent asks the shipped list directly and needs no
 * read beforehand.
 */
#include "cmn/league/records/league_free_agents_reader.h"

#include <new>
#include <vector>

#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"

LeagueFreeAgentsReader::~LeagueFreeAgentsReader() { Free(); }

// Leaves an empty list behind, so it can run again at the next read or in the destructor without
// deleting twice.
void LeagueFreeAgentsReader::Free() {
  delete[] records;
  records = nullptr;
  count = 0;
}

void LeagueFreeAgentsReader::ReadAll() { Read(League_IsActive()); }

void LeagueFreeAgentsReader::ReadAllShipped() { Read(false); }

void LeagueFreeAgentsReader::Read(bool league) {
  // Dropping the old list first means a read that fails leaves no records of an earlier one.
  Free();
  if (!cursor) return;
  TdbResult result{};
  const int status = TDB_Execute(
      &result, league ? "declare %c cursor for select * from 'ERFL'\n" : "declare %c cursor for select * from 'EERF'\n",
      cursor);
  const int rows = status == TDB_OK ? result.rows : 0;
  // The listed indexes first, so that reading the players runs no statement
  // while the cursor is open.
  std::vector<int32_t> indexes;
  for (int i = 0; i < rows; ++i) {
    int32_t index = 0;
    if (TDB_Execute(&result, league ? "fetch from %c 'ERFL'.'XDNI' into %d4\n" : "fetch from %c 'EERF'.'XDNI' into %d4\n",
                    cursor, &index) != TDB_OK)
      break;
    indexes.push_back(index);
  }
  TDB_CloseCursor(cursor);
  if (indexes.empty()) return;
  // The parentheses value-initialise the records before the player reader gets them. If the memory
  // is refused, count is still 0 and GetRecord answers false.
  records = new (std::nothrow) LeaguePlayerRecord[indexes.size()]();
  if (!records) {
    PRINT_print(PRINT_DATABASE, "LeagueFreeAgentsReader::ReadAll - no room for %d records\n", int(indexes.size()));
    return;
  }
  LeaguePlayerInfoReader reader;
  for (const int32_t index : indexes) {
    // Records keep the order of the list: record n belongs to the nth index fetched.
    LeaguePlayerRecord* record = &records[count++];
    if (league)
      reader.ReadPlayerLeague(index, record);
    else
      reader.ReadPlayerShipped(index, record);
  }
}

bool LeagueFreeAgentsReader::GetRecord(int32_t n, LeaguePlayerRecord* record) const {
  if (n < 0 || n >= count || !record) return false;
  *record = records[n];
  return true;
}

bool LeagueFreeAgentsReader::IsFreeAgent(int32_t id) {
  int32_t found = 0;
  TdbResult result{};
  const int status =
      TDB_Execute(&result, "select 'EERF'.'XDNI' into %d4 from 'EERF' where 'EERF'.'XDNI' = %d4\n", &found, id);
  return status == TDB_OK && result.rows > 0;
}
