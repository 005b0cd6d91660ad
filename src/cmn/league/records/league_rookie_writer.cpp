/*
 * Stores a rookie as a bio row and a ratings row under one shared index, and empties the three
 * rookie tables for a new class. The index is looked up at the first insert and then counted in
 * memory. Clearing the class forgets it, so the next insert looks at the table again.
 */
#include "cmn/league/records/league_rookie_writer.h"

#include "cmn/db_/db_file_ops.h"
#include "cmn/league/records/league_player_columns.h"
#include "cmn/league/records/league_team_links.h"
#include "tdb/execute.h"
#include "platform/runtime/print.h"
#include "tdb/status.h"

bool LeagueRookieWriter::InsertRookie(LeaguePlayerRecord* record) {
  if (!cursor) return false;
  // One past the largest LRBT index: the row count would name a rookie still
  // held once an earlier one has been drafted or deleted.
  TdbResult result{};
  // A negative value means not looked up yet. With 41 as the largest stored index, the first
  // rookie gets 42 and the next one 43 without another lookup.
  if (nextIndex < 0) {
    const int rows =
        TDB_Execute(&result, "declare %c cursor for select * from 'TBRL'\n", cursor) == TDB_OK ? result.rows : 0;
    nextIndex = League_NextIndexFromCursor(cursor, rows, "fetch from %c 'TBRL'.'XDNI' into %d4\n");
  }
  // The number is used up even if an insert below fails.
  const int32_t index = nextIndex++;
  // Comes before both inserts, since they store the converted values; the caller's record stays
  // converted afterwards.
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_TO_STORED, record);
  const LeaguePlayerRecord& r = *record;
  TDB_Execute(&result,
              "insert into 'TBRL' set 'TBRL'.'XDNI' = %d4 and 'TBRL'.'EMNF' = %s and 'TBRL'.'EMNL' = %s and "
              "'TBRL'.'YTIC' = %s and 'TBRL'.'TATS' = %d4 and 'TBRL'.'DAEY' = %d4 and 'TBRL'.'DSOP' = %d4 and "
              "'TBRL'.'RAEY' = %d4 and 'TBRL'.'TNOM' = %d4 and 'TBRL'.'_YAD' = %d4 and 'TBRL'.'_SOP' = %d4 and "
              "'TBRL'.'_TRA' = %d4 and 'TBRL'.'IDUA' = %d4 and 'TBRL'.'GIEH' = %d4 and 'TBRL'.'GIEW' = %d4 and "
              "'TBRL'.'DNAH' = %d4\n",
              index, static_cast<const char*>(r.firstName), static_cast<const char*>(r.lastName),
              static_cast<const char*>(r.birthCity), int32_t(r.birthPlace), int32_t(r.draftYear),
              int32_t(r.draftRound), int32_t(r.birthYear), int32_t(r.birthMonth), int32_t(r.birthDay),
              int32_t(r.position), r.art, r.audi, int32_t(r.height), int32_t(r.weight), int32_t(r.hand));
  return LeaguePlayer_InsertRatingRow(r.position == LEAGUE_POSITION_GOALIE ? "AGRL" : "APRL", r, index) == TDB_OK;
}

bool LeagueRookieWriter::ClearClass() {
  nextIndex = -1;
  bool cleared = true;
  for (const char* statement : {"delete from 'TBRL'\n", "delete from 'APRL'\n", "delete from 'AGRL'\n"}) {
    TdbResult result{};
    const int status = TDB_Execute(&result, statement);
    // A table that had no rows counts as cleared. After a real failure the loop still goes on to
    // the remaining tables.
    if (status != TDB_OK && status != TDB_NO_ROW) cleared = false;
  }
  if (!cleared) PRINT_print(PRINT_DATABASE, "LeagueRookieWriter::ClearClass - the last class was not cleared\n");
  return cleared;
}
