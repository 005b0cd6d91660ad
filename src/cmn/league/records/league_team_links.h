#pragma once
// Team links: where a team's data lives. TEAM (outside a league) and LTEA
// (inside one) map a team index to a table kind (0 shipped: STEA and ETST;
// 1 created: CTEA, or its league copy LCTT) and an id in that table.

#include <cstdint>

struct LeagueTeamLink {
  int32_t tableKind = -1;  // -1 when no row
  int32_t id = -1;
  int32_t cont = 0;  // from LTEA only
};

constexpr int32_t LEAGUE_TABLE_SHIPPED = 0;
constexpr int32_t LEAGUE_TABLE_CREATED = 1;

LeagueTeamLink LeagueTeamLinks_ReadShipped(int32_t team);
LeagueTeamLink LeagueTeamLinks_ReadLeague(int32_t team);
// The league link while a league is active, else the shipped one.
LeagueTeamLink LeagueTeamLinks_Read(int32_t team);

// The largest INDX of the rows a declared cursor holds, plus one (0 for none);
// the cursor is closed. fetchText fetches the INDX of the next row into %d4.
struct TdbCursorHandle;
int32_t League_NextIndexFromCursor(TdbCursorHandle* cursor, int rows, const char* fetchText);
