/*
 * Writes rosters as one row per player and edits the draft pick and free agent tables. Roster
 * inserts go through one helper, whose argument order has to match the statement text built beside
 * it. Replacing a roster is a delete of the team's rows followed by the same inserts. Roster
 * inserts, replacements and single removals, like the free agent changes, choose between the
 * league and the shipped table at each call.
 */
#include "cmn/league/records/league_roster_writer.h"

#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "platform/runtime/print.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// Rows keep the first 50 line slots in order; the last 14 follow in the
// statement's X, G, S, H order.
constexpr int ORDERED_LINE_SLOTS = 50;
// Indexes into LEAGUE_ROSTER_LINE_ORDER: 62 and 63 are the X slots, 60 and 61 G, 55 to 59 S, 50 to
// 54 H. With the first 50 they cover each of the 64 slots once.
constexpr int TRAILING_SLOTS[] = {62, 63, 60, 61, 55, 56, 57, 58, 59, 50, 51, 52, 53, 54};

// The text takes 69 values: team, index, jersey, dressed, 64 slots and captaincy. A change here
// needs the same change in insertRows.
std::string rosterInsert(const char* table) {
  const std::string t = std::string("'") + table + "'.";
  std::string text = "insert into '" + std::string(table) + "' set " + t + "'MAET' = %d4 and " + t + "'XDNI' = %d2 and " +
                     t + "'SREJ' = %d1 and " + t + "'SERD' = %d1";
  for (int slot = 0; slot < ORDERED_LINE_SLOTS; ++slot)
    text += " and " + t + "'" + dbTable_Written(LEAGUE_ROSTER_LINE_ORDER[slot]) + "' = %d1";
  for (int slot : TRAILING_SLOTS) text += " and " + t + "'" + dbTable_Written(LEAGUE_ROSTER_LINE_ORDER[slot]) + "' = %d1";
  return text + " and " + t + "'TPAC' = %d4\n";
}

bool insertRows(int32_t team, const LeagueTeamRoster& roster) {
  static const std::string texts[2] = {rosterInsert("TSOR"), rosterInsert("SORL")};
  const std::string& text = texts[League_IsActive() ? 1 : 0];
  // The count is a byte and could name up to 255 rows, but the arrays hold 40.
  const int count = roster.playerCount < LEAGUE_ROSTER_ROWS ? roster.playerCount : LEAGUE_ROSTER_ROWS;
  for (int row = 0; row < count; ++row) {
    std::vector<TdbArg> arguments;
    arguments.push_back(TdbArg(team));
    arguments.push_back(TdbArg(int32_t(roster.playerIndex[row])));
    arguments.push_back(TdbArg(int32_t(roster.jersey[row])));
    arguments.push_back(TdbArg(int32_t(roster.dressed[row])));
    // The same two loops as in rosterInsert, so each slot value meets its own column. The slots
    // are unsigned here, so 255 is passed on as 255.
    for (int slot = 0; slot < ORDERED_LINE_SLOTS; ++slot) arguments.push_back(TdbArg(int32_t(roster.lines[row][slot])));
    for (int slot : TRAILING_SLOTS) arguments.push_back(TdbArg(int32_t(roster.lines[row][slot])));
    arguments.push_back(TdbArg(LeagueRoster_CaptaincyCode(roster.captaincy[row][0], roster.captaincy[row][1])));
    TdbResult result{};
    if (TDB_ExecuteArgs(&result, text, arguments) != TDB_OK) {
      PRINT_print(PRINT_DATABASE, "LeagueRosterWriter::WriteRoster - row %d of team %d not stored\n", row, team);
      return false;
    }
  }
  return true;
}

}  // namespace

// Only the exact pairs 1, 0 and 0, 1 give a code, so the flags must be 0 or 1; a captain flag of 2
// gives 0.
int32_t LeagueRoster_CaptaincyCode(int32_t captain, int32_t alternate) {
  if (captain == 1 && alternate == 0) return 1;
  if (captain == 0 && alternate == 1) return 2;
  return 0;
}

// Takes a reference on the database manager for this writer, given back in the destructor.
LeagueRosterWriter::LeagueRosterWriter() { dbManager::Acquire(); }

LeagueRosterWriter::~LeagueRosterWriter() { dbManager::Release(); }

// Only adds rows; ReplaceRoster is the call for a team that already has some.
bool LeagueRosterWriter::WriteRoster(int32_t team, const LeagueTeamRoster& roster) { return insertRows(team, roster); }

// The delete has to come first, since afterwards it would take the new rows too. If an insert then
// fails, the old rows are already gone and the new ones before the failure remain.
bool LeagueRosterWriter::ReplaceRoster(int32_t team, const LeagueTeamRoster& roster) {
  TdbResult result{};
  const char* text = League_IsActive() ? "delete from 'SORL' where 'SORL'.'MAET' = %d4\n"
                                       : "delete from 'TSOR' where 'TSOR'.'MAET' = %d4\n";
  const int status = TDB_Execute(&result, text, team);
  // A team without rows has nothing to delete; that is no failure.
  if (status != TDB_OK && status != TDB_NO_ROW) return false;
  return insertRows(team, roster);
}

// The row is a position in the given roster and serves only to look up the player index. The
// roster itself is not changed and still lists the player afterwards.
bool LeagueRosterWriter::RemovePlayer(int32_t team, int32_t row, const LeagueTeamRoster& roster) {
  if (row < 0 || row >= LEAGUE_ROSTER_ROWS) return false;
  TdbResult result{};
  const char* text = League_IsActive() ? "delete from 'SORL' where 'SORL'.'MAET' = %d4 and 'SORL'.'XDNI' = %d4\n"
                                       : "delete from 'TSOR' where 'TSOR'.'MAET' = %d4 and 'TSOR'.'XDNI' = %d4\n";
  return TDB_Execute(&result, text, team, int32_t(roster.playerIndex[row])) == TDB_OK && result.rows > 0;
}

// Stays on the shipped table even while a league is active. Unlike in ReplaceRoster, a status of
// no row gives false here.
bool LeagueRosterWriter::ClearTeam(int32_t team) {
  TdbResult result{};
  return TDB_Execute(&result, "delete from 'TSOR' where 'TSOR'.'MAET' = %d4\n", team) == TDB_OK;
}

// The index names the row and stays as it is, while team, owner, round and player are all
// overwritten. To change only the owner, pass a pick that was read in full.
bool LeagueRosterWriter::MoveDraftPick(const LeagueDraftPick& pick) {
  // Four-byte values: a one-byte store turned "no player" (255) into -1 and
  // player 300 into 44.
  TdbResult result{};
  return TDB_Execute(&result,
                     "update '_PDL' set '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 and '_PDL'.'NUOR' = %d4 and "
                     "'_PDL'.'YALP' = %d4 where '_PDL'.'XDNI' = %u1\n",
                     int32_t(pick.team), int32_t(pick.owner), int32_t(pick.round), pick.player,
                     int32_t(pick.index)) == TDB_OK;
}

// The row count is tested as well, so a delete that matches nothing gives false.
bool LeagueRosterWriter::DeleteDraftPicksOfPlayer(int32_t player) {
  TdbResult result{};
  return TDB_Execute(&result, "delete from '_PDL' where '_PDL'.'YALP' = %d4\n", player) == TDB_OK && result.rows > 0;
}

bool LeagueRosterWriter::DeleteDraftPicksOwnedBy(int32_t owner) {
  TdbResult result{};
  return TDB_Execute(&result, "delete from '_PDL' where '_PDL'.'_NWO' = %d4\n", owner) == TDB_OK && result.rows > 0;
}

// The list is chosen at the time of the call, so a player added outside a league is not in the
// league's list.
bool LeagueFreeAgentWriter::Add(int32_t player) {
  TdbResult result{};
  const char* text =
      League_IsActive() ? "insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n" : "insert into 'EERF' set 'EERF'.'XDNI' = %d4\n";
  return TDB_Execute(&result, text, player) == TDB_OK;
}

bool LeagueFreeAgentWriter::Remove(int32_t player) {
  TdbResult result{};
  const char* text =
      League_IsActive() ? "delete from 'ERFL' where 'ERFL'.'XDNI' = %d4\n" : "delete from 'EERF' where 'EERF'.'XDNI' = %d4\n";
  // Only the status decides; unlike the pick deletes, the number of rows is not looked at.
  return TDB_Execute(&result, text, player) == TDB_OK;
}
