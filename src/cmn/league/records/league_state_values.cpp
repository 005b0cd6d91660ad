/*
 * Keeps numbered league values in LSTA, one row per type: the writer deletes the type's row and
 * inserts a new one with INDX 0, and the reader looks the value up by the type's low 8 bits.
 */
#include "cmn/league/records/league_state_values.h"

#include "cmn/db_/db_manager.h"
#include "tdb/execute.h"
#include "tdb/status.h"

bool LeagueStateValueReader::Read(int type, int32_t* value) {
  int32_t found = 0;
  int8_t index = 0;
  dbManager::Acquire();
  TdbResult result{};
  const int status = TDB_Execute(
      &result, "select 'ATSL'.'_LAV' into %d4 and 'ATSL'.'XDNI' into %d1 from 'ATSL' where 'ATSL'.'EPYT' = %d1\n",
      &found, &index, int8_t(type));
  dbManager::Release();
  // The query fills locals, so a failed or empty read leaves the caller's default untouched.
  if (status != TDB_OK || result.rows == 0) return false;
  if (value) *value = found;
  return true;
}

int LeagueStateValueWriter::Write(int type, int32_t value) {
  TdbResult result{};
  TDB_Execute(&result, "delete from 'ATSL' where 'ATSL'.'EPYT' = %d1\n", int8_t(type));
  return TDB_Execute(&result,
                     "insert into 'ATSL' set 'ATSL'.'_LAV' = %d4 and 'ATSL'.'EPYT' = %d1 and 'ATSL'.'XDNI' = %d1\n",
                     value, int8_t(type), int8_t(0));
}
