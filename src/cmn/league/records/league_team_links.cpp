/*
 * Looks up where a team's data lives and finds the next index for a new row. Both readers return
 * the struct's defaults when the select fails or matches no row, so a tableKind of -1 marks a
 * missing team.
 */
#include "cmn/league/records/league_team_links.h"

#include "cmn/league/records/league_reader_writer.h"
#include "tdb/execute.h"
#include "tdb/status.h"

LeagueTeamLink LeagueTeamLinks_ReadShipped(int32_t team) {
  LeagueTeamLink link;
  int32_t id = -1, kind = -1;
  TdbResult result{};
  if (TDB_Execute(&result, "select 'MAET'.'__DI' into %d4 and 'MAET'.'ELBT' into %d4 from 'MAET' where 'MAET'.'XDNI' = %d4\n",
                  &id, &kind, team) == TDB_OK &&
      result.rows > 0) {
    link.id = id;
    link.tableKind = kind;
  }
  return link;
}

LeagueTeamLink LeagueTeamLinks_ReadLeague(int32_t team) {
  LeagueTeamLink link;
  int32_t id = -1, kind = -1, cont = 0;
  TdbResult result{};
  if (TDB_Execute(&result,
                  "select 'AETL'.'__DI' into %d4 and 'AETL'.'ELBT' into %d4 and 'AETL'.'TNOC' into %d4 from 'AETL' "
                  "where 'AETL'.'XDNI' = %d4\n",
                  &id, &kind, &cont, team) == TDB_OK &&
      result.rows > 0) {
    link.id = id;
    link.tableKind = kind;
    link.cont = cont;
  }
  return link;
}

LeagueTeamLink LeagueTeamLinks_Read(int32_t team) {
  return League_IsActive() ? LeagueTeamLinks_ReadLeague(team) : LeagueTeamLinks_ReadShipped(team);
}

// Rows holding 0, 1 and 4 give 5: gaps are not filled, and the rows may come in any order. The
// cursor is closed even when a fetch fails, so the caller must declare it again before another
// use.
int32_t League_NextIndexFromCursor(TdbCursorHandle* cursor, int rows, const char* fetchText) {
  int32_t next = 0;
  TdbResult result{};
  for (int i = 0; i < rows; ++i) {
    int32_t index = 0;
    if (TDB_Execute(&result, fetchText, cursor, &index) != TDB_OK) break;
    if (index + 1 > next) next = index + 1;
  }
  TDB_CloseCursor(cursor);
  return next;
}
