/*
 * Reads a team's roster with its line slots, finds the team of a player, and reads draft picks. A
 * roster read binds the staging fields once in its declare, and each fetch then refills them
 * before they are copied into the caller's roster. The team of a player comes either from a query
 * per call or from a map that ReadAllRosterLinks has to fill first. The roster, link and pick list
 * reads share the inherited cursor, so each closes it before returning.
 */
#include "cmn/league/records/league_roster_info_reader.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"

// The position in this list is the index into a roster row's lines, for the reader and the writer
// alike. H1__ is slot 50, S1__ 55, G1__ 60 and X1__ 62, so moving an entry changes what every
// stored slot index refers to.
const char* const LEAGUE_ROSTER_LINE_ORDER[LEAGUE_ROSTER_LINE_SLOTS] = {
    "L1LW", "L1C_", "L1RW", "L2LW", "L2C_", "L2RW", "L3LW", "L3C_", "L3RW", "L4LW", "L4C_", "L4RW", "L1LD",
    "L1RD", "L2LD", "L2RD", "L3LD", "L3RD", "P1LW", "P1C_", "P1RW", "P1LD", "P1RD", "P2LW", "P2C_", "P2RW",
    "P2LD", "P2RD", "41LW", "41C_", "41LD", "41RD", "42LW", "42C_", "42LD", "42RD", "K1LW", "K1C_", "K1LD",
    "K1RD", "K2LW", "K2C_", "K2LD", "K2RD", "31C_", "31LD", "31RD", "32C_", "32LD", "32RD", "H1__", "H2__",
    "H3__", "H4__", "H5__", "S1__", "S2__", "S3__", "S4__", "S5__", "G1__", "G2__", "X1__", "X2__"};

namespace {

// Statement text spells a code backwards: "L1LW" becomes "WL1L". The code must have four
// characters.
std::string written(const char* code) { return std::string{code[3], code[2], code[1], code[0]}; }

// The roster declare on a table (statement code) with the dressed operator.
std::string rosterDeclare(const char* table, const char* dressedOperator) {
  // The targets run index, jersey, dressed, the 64 slots, captaincy; the team and the dressed
  // value follow for the where clause. ReadRosterOf pushes its arguments in exactly this order.
  const std::string t = std::string("'") + table + "'.";
  std::string text = "declare %c fastcursor for select " + t + "'XDNI' into %d2 and " + t + "'SREJ' into %d1 and " + t +
                     "'SERD' into %d1";
  for (const char* slot : LEAGUE_ROSTER_LINE_ORDER) text += " and " + t + "'" + written(slot) + "' into %d1";
  text += " and " + t + "'TPAC' into %d4 from '" + table + "' where " + t + "'MAET' = %d4 and " + t + "'SERD' " +
          dressedOperator + " %d4 order by " + t + "'XDNI' asc\n";
  return text;
}

}  // namespace

// Both arrays belong to the reader; either may still be null, which delete[] accepts.
LeagueRosterInfoReader::~LeagueRosterInfoReader() {
  delete[] picks;
  delete[] playerTeams;
}

bool LeagueRosterInfoReader::ReadRoster(int32_t team, LeagueTeamRoster* target) {
  return ReadRosterOf(League_IsActive(), team, target);
}

bool LeagueRosterInfoReader::ReadShippedRoster(int32_t team, LeagueTeamRoster* target) {
  return ReadRosterOf(false, team, target);
}

bool LeagueRosterInfoReader::ReadRosterOf(bool league, int32_t team, LeagueTeamRoster* target) {
  // Cleared first, so RowCount gives 0 after a call that stops early. The roster pointer is only
  // borrowed from the caller and is not freed here.
  rowCount = 0;
  roster = target;
  if (!cursor || !roster) return false;
  // Four texts, built once: the first subscript picks the table, the second the operator, 0 for
  // below and 1 for equal.
  static const std::string texts[2][2] = {{rosterDeclare("TSOR", "<"), rosterDeclare("TSOR", "=")},
                                          {rosterDeclare("SORL", "<"), rosterDeclare("SORL", "=")}};
  const int32_t selection = roster->selection;
  // A selection of 2 reads the players whose dressed value is below 2, while 1 reads those with
  // exactly 1 and 0 those with exactly 0.
  const std::string& text = texts[league ? 1 : 0][selection > 1 ? 0 : 1];
  std::vector<TdbArg> arguments;
  arguments.push_back(TdbArg(cursor));
  // These addresses stay bound to the cursor after the declare. That is why staging is a member
  // and the fetches below name no targets.
  arguments.push_back(TdbArg(&staging.index));
  arguments.push_back(TdbArg(&staging.jersey));
  arguments.push_back(TdbArg(&staging.dressed));
  for (int8_t& slot : staging.lines) arguments.push_back(TdbArg(&slot));
  arguments.push_back(TdbArg(&staging.captaincy));
  arguments.push_back(TdbArg(team));
  arguments.push_back(TdbArg(selection));
  TdbResult result{};
  if (TDB_ExecuteArgs(&result, text, arguments) == TDB_OK) rowCount = result.rows;
  // The roster's arrays end at 40 rows: of 43 matching rows the first 40 by player index are kept
  // and the others reported.
  if (rowCount > LEAGUE_ROSTER_ROWS) {
    PRINT_print(PRINT_DATABASE, "LeagueRosterInfoReader::ReadRoster - team %d has %d roster rows, %d read\n", team, rowCount,
                LEAGUE_ROSTER_ROWS);
    rowCount = LEAGUE_ROSTER_ROWS;
  }
  roster->playerCount = uint8_t(rowCount);
  for (int row = 0; row < rowCount; ++row) {
    if (TDB_Execute(&result, "fetch from %c\n", cursor) != TDB_OK) {
      // Only the rows already copied count, so the caller does not read past them.
      roster->playerCount = uint8_t(row);
      break;
    }
    roster->playerIndex[row] = staging.index;
    roster->dressed[row] = uint8_t(staging.dressed);
    roster->jersey[row] = uint8_t(staging.jersey);
    // A plain byte copy from signed to unsigned slots: a stored -1 reads as 255 in the roster.
    std::memcpy(roster->lines[row], staging.lines, LEAGUE_ROSTER_LINE_SLOTS);
    // Splits one code into two flags: 2 gives captain 0 and alternate 1, and 0 or any other code
    // gives neither. LeagueRoster_CaptaincyCode joins them again for storing.
    roster->captaincy[row][0] = staging.captaincy == 1;
    roster->captaincy[row][1] = staging.captaincy == 2;
  }
  TDB_CloseCursor(cursor);
  return rowCount > 0;
}

// Asks the database at each call and needs neither the cursor nor the map; -1 means no team was
// found.
int32_t LeagueRosterInfoReader::FindTeamOfPlayer(int32_t player) {
  int32_t team = -1;
  TdbResult result{};
  int status;
  if (League_IsActive())
    status = TDB_Execute(&result, "select 'SORL'.'MAET' into %d4 from 'SORL' where 'SORL'.'XDNI' = %d4\n", &team, player);
  else
    status = TDB_Execute(&result,
                         "select 'TSOR'.'MAET' into %d4 from 'TSOR' where 'TSOR'.'XDNI' = %d4 and 'TSOR'.'MAET' < %d4\n",
                         &team, player, LEAGUE_SHIPPED_TEAM_BOUND);
  return status == TDB_OK && result.rows > 0 ? team : -1;
}

// Fills the map behind GetTeamOfPlayerFromLinks in one pass, which spares a query per player. When
// no rows are found, an earlier map stays in place.
void LeagueRosterInfoReader::ReadAllRosterLinks() {
  if (!cursor) return;
  // Paired with the release at the end; a return added in between would have to release as well.
  dbManager::Acquire();
  int32_t team = 0, player = 0;
  TdbResult result{};
  const char* text = League_IsActive()
                         ? "declare %c fastcursor for select 'SORL'.'MAET' into %d4 and 'SORL'.'XDNI' into %d4 from "
                           "'SORL' order by 'SORL'.'XDNI' asc\n"
                         : "declare %c fastcursor for select 'TSOR'.'MAET' into %d4 and 'TSOR'.'XDNI' into %d4 from "
                           "'TSOR' order by 'TSOR'.'XDNI' asc\n";
  linkRows = TDB_Execute(&result, text, cursor, &team, &player) == TDB_OK ? result.rows : 0;
  if (linkRows > 0) {
    delete[] playerTeams;
    playerTeams = new (std::nothrow) int32_t[LEAGUE_PLAYER_MAP_SIZE];
    // -1 marks a player without a team, so that team 0 remains a real answer.
    if (playerTeams)
      for (int i = 0; i < LEAGUE_PLAYER_MAP_SIZE; ++i) playerTeams[i] = -1;
    bool reported = false;
    for (int row = 0; row < linkRows && playerTeams; ++row) {
      if (TDB_Execute(&result, "fetch from %c\n", cursor) != TDB_OK) break;
      // The map covers players 0 to 4095. Others are skipped, and only the first is reported, to
      // keep the log short.
      if (player < 0 || player >= LEAGUE_PLAYER_MAP_SIZE) {
        if (!reported)
          PRINT_print(PRINT_DATABASE, "LeagueRosterInfoReader::ReadAllRosterLinks - player %d is outside the map of %d, left out\n",
                      player, LEAGUE_PLAYER_MAP_SIZE);
        reported = true;
        continue;
      }
      // If a player has several rows, the one fetched last wins.
      playerTeams[player] = team;
    }
  }
  TDB_CloseCursor(cursor);
  dbManager::Release();
}

// Gives -1 before the map is filled, for a player outside it and for one without a team.
int32_t LeagueRosterInfoReader::GetTeamOfPlayerFromLinks(int32_t player) const {
  if (!playerTeams || player < 0 || player >= LEAGUE_PLAYER_MAP_SIZE) return -1;
  return playerTeams[player];
}

void LeagueRosterInfoReader::ReadDraftPicksOwnedBy(int32_t owner) {
  // The old list goes first, so that every early way out leaves a null pointer with a count of 0.
  delete[] picks;
  picks = nullptr;
  pickCount = 0;
  if (!cursor) return;
  TdbResult result{};
  if (TDB_Execute(&result, "declare %c cursor for select * from '_PDL' where '_PDL'.'_NWO' = %d4\n", cursor, owner) ==
      TDB_OK)
    pickCount = result.rows;
  if (pickCount > 0) picks = new (std::nothrow) LeagueDraftPick[pickCount]();
  // Keeps the count in step with the pointer when the allocation fails, so GetDraftPick never
  // indexes a null list.
  if (!picks) pickCount = 0;
  for (int i = 0; i < pickCount; ++i) {
    LeagueDraftPick& pick = picks[i];
    if (TDB_Execute(&result,
                    "fetch from %c '_PDL'.'XDNI' into %u1 and '_PDL'.'MAET' into %d1 and '_PDL'.'NUOR' into %d1 and "
                    "'_PDL'.'_NWO' into %d1 and '_PDL'.'YALP' into %d4\n",
                    cursor, &pick.index, &pick.team, &pick.round, &pick.owner, &pick.player) != TDB_OK) {
      // Cuts the list to the picks read in full; the zeroed rest stays out of reach.
      pickCount = i;
      break;
    }
  }
  TDB_CloseCursor(cursor);
}

void LeagueRosterInfoReader::GetDraftPick(int32_t index, LeagueDraftPick* out) const {
  if (index >= 0 && index < pickCount)
    *out = picks[index];
  else
    *out = LeagueDraftPick{};
}

// Looks the pick up by its team and round rather than by its owner. It writes straight to the
// caller's pick and leaves the held list unchanged.
int LeagueRosterInfoReader::ReadDraftPick(int32_t team, int32_t round, LeagueDraftPick* out) {
  TdbResult result{};
  return TDB_Execute(&result,
                     "select '_PDL'.'XDNI' into %u1 and '_PDL'.'MAET' into %d1 and '_PDL'.'NUOR' into %d1 and "
                     "'_PDL'.'_NWO' into %d1 and '_PDL'.'YALP' into %d4 from '_PDL' where '_PDL'.'MAET' = %d4 and "
                     "'_PDL'.'NUOR' = %d4\n",
                     &out->index, &out->team, &out->round, &out->owner, &out->player, team, round);
}
