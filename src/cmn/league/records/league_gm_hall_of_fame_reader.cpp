/*
 * Loads the whole hall of fame into one heap array and writes single rows back. ReadAll binds one
 * staging record to a cursor; each fetch refills it, and the loop copies it into the array.
 * GetRecord then serves copies by position without going to the database. Update goes straight to
 * the table, so an array loaded earlier shows the change only after another ReadAll.
 */
#include "cmn/league/records/league_gm_hall_of_fame_reader.h"

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "tdb/execute.h"
#include "tdb/status.h"

LeagueGMHallOfFameReader::~LeagueGMHallOfFameReader() { MEM_free(records); }

int LeagueGMHallOfFameReader::ReadAll() {
  MEM_free(records);
  records = nullptr;
  count = 0;
  // The old records are gone by now, so after this return Count gives 0.
  if (!cursor) return TDB_NO_ROW;
  LeagueGMHallOfFameRecord staging{};
  TdbResult result{};
  const int status = TDB_Execute(
      &result,
      "declare %c fastcursor for select 'FHMG'.'XDNI' into %d4 and 'FHMG'.'MANF' into %s and 'FHMG'.'MANL' into %s "
      "and 'FHMG'.'MAET' into %s and 'FHMG'.'EPXE' into %d4 and 'FHMG'.'LIKS' into %d4 and 'FHMG'.'SPUC' into %d4 "
      "and 'FHMG'.'ROCS' into %d4 and 'FHMG'.'_TRA' into %d4 from 'FHMG' order by 'FHMG'.'XDNI' asc\n",
      cursor, &staging.index, staging.firstName, staging.lastName, staging.team, &staging.expe, &staging.skil,
      &staging.cups, &staging.scor, &staging.art);
  const int rows = status == TDB_OK ? result.rows : 0;
  records = static_cast<LeagueGMHallOfFameRecord*>(NSMEM_allocsrc(
      int32_t(sizeof(LeagueGMHallOfFameRecord)) * rows, "leaguegmhalloffamereader", __LINE__, 0));
  // A failed allocation skips the loop, but the cursor is still closed below.
  for (int i = 0; records && i < rows; ++i) {
    if (TDB_Execute(&result, "fetch from %c\n", cursor) != TDB_OK) break;
    records[i] = staging;
    // Raised only once the row is copied: if the third fetch fails, the first 2 records stay
    // readable.
    count = i + 1;
  }
  return TDB_CloseCursor(cursor);
}

bool LeagueGMHallOfFameReader::GetRecord(int32_t n, LeagueGMHallOfFameRecord* record) const {
  if (n < 0 || n >= count) return false;
  *record = records[n];
  return true;
}

bool LeagueGMHallOfFameWriter::Update(const LeagueGMHallOfFameRecord& r) {
  TdbResult result{};
  return TDB_Execute(&result,
                     "update 'FHMG' set 'FHMG'.'MANF' = %s and 'FHMG'.'MANL' = %s and 'FHMG'.'MAET' = %s and "
                     "'FHMG'.'EPXE' = %d4 and 'FHMG'.'LIKS' = %d4 and 'FHMG'.'SPUC' = %d4 and 'FHMG'.'ROCS' = %d4 and "
                     "'FHMG'.'_TRA' = %d4 where 'FHMG'.'XDNI' = %d4\n",
                     static_cast<const char*>(r.firstName), static_cast<const char*>(r.lastName),
                     static_cast<const char*>(r.team), r.expe, r.skil, r.cups, r.scor, r.art, r.index) == TDB_OK &&
         result.rows > 0;
}
