/*
 * Reads one team's counts for a year and kind into a record, choosing between the yearly league
 * tables and the history tables by the year. Statement texts are built from column lists on first
 * use and kept. Values bind by position, so column codes and record members must stay in step.
 * Read then stamps year, kind and team index on the record whatever the select found.
 */
#include "cmn/league/records/league_team_stats_reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_links.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// History reads the first twelve of its own list.
constexpr const char* HISTORY_COLUMNS[] = {"W___", "L___", "T___", "OTL_", "GF__", "GA__",
                                           "PPT_", "PPGF", "PPGA", "TSH_", "SHGF", "SHGA"};

// Columns come as plain codes and pass through dbTable_Written, while the table name must already
// be in its written form. With byYear the statement takes a second key after the index.
std::string selectText(const char* table, const char* const* columns, size_t count, bool byYear) {
  const std::string t = std::string("'") + table + "'.";
  std::string text = "select ";
  for (size_t i = 0; i < count; ++i) text += (i ? " and " : "") + t + "'" + dbTable_Written(columns[i]) + "' into %d4";
  text += " from '" + std::string(table) + "' where " + t + "'XDNI' = %d4";
  return text + (byYear ? " and " + t + "'RAEY' = %d4\n" : "\n");
}

void readLeague(int32_t team, int32_t year, int32_t kind, LeagueTeamStatsRecord* r) {
  static const std::string texts[2] = {
      selectText("SSTL", LEAGUE_STANDINGS_COLUMN_CODES, LEAGUE_STANDINGS_COLUMNS, true),
      selectText("SPTL", LEAGUE_STANDINGS_COLUMN_CODES, LEAGUE_STANDINGS_COLUMNS, true)};
  int32_t* values[LEAGUE_STANDINGS_COLUMNS];
  LeagueTeamStats_ColumnValues(r, values);
  std::vector<TdbArg> arguments;
  // The targets fill the "into" places first, then the index and the year fill the where clause.
  // Years are stored counted from LEAGUE_FIRST_SEASON_YEAR: with 2003 as the first, 2005 is asked
  // for as 2.
  for (int32_t* target : values) arguments.push_back(TdbArg(target));
  arguments.push_back(TdbArg(team));
  arguments.push_back(TdbArg(year - LEAGUE_FIRST_SEASON_YEAR));
  TdbResult result{};
  TDB_ExecuteArgs(&result, texts[kind == 1 ? 1 : 0], arguments);
}

void readHistory(int32_t team, int32_t kind, LeagueTeamStatsRecord* r) {
  const LeagueTeamLink link = LeagueTeamLinks_Read(team);
  // History is read for shipped teams only; any other link leaves the counts as they were. The
  // tables are keyed by the link's id, not by the team index.
  if (link.tableKind != LEAGUE_TABLE_SHIPPED) return;
  static const std::string texts[2] = {selectText("TS3S", HISTORY_COLUMNS, std::size(HISTORY_COLUMNS), false),
                                       selectText("TP3S", HISTORY_COLUMNS, std::size(HISTORY_COLUMNS), false)};
  TdbResult result{};
  TDB_Execute(&result, texts[kind == 1 ? 1 : 0], &r->wins, &r->losses, &r->ties, &r->overtimeLosses, &r->goalsFor,
              &r->goalsAgainst, &r->powerPlays, &r->powerPlayGoalsFor, &r->powerPlayGoalsAgainst,
              &r->timesShortHanded, &r->shortHandedGoalsFor, &r->shortHandedGoalsAgainst, link.id);
  // The history select fills none of the members from here down, so they are cleared lest a reused
  // record keep another team's values.
  r->homeWins = r->homeLosses = r->homeTies = r->awayWins = r->awayLosses = r->awayTies = 0;
  r->overtimeWins = 0;
  r->winStreak = r->lossStreak = r->winlessStreak = r->unbeatenStreak = 0;
  r->longestWinStreak = r->longestLossStreak = r->longestWinlessStreak = r->longestUnbeatenStreak = 0;
  std::memset(r->lastTen, 0, sizeof r->lastTen);
  std::memset(r->working, 0, sizeof r->working);
}

}  // namespace

// Entry i names the column of values[i] in LeagueTeamStats_ColumnValues: 19 counts, 10 last
// results and 8 streaks make 37. A change to one list needs the same change in the other.
const char* const LEAGUE_STANDINGS_COLUMN_CODES[LEAGUE_STANDINGS_COLUMNS] = {
    "W___", "L___", "T___", "OTW_", "OTL_", "GF__", "GA__", "PPT_", "PPGF", "SHGA", "TSH_", "PPGA", "SHGF",
    "HWIN", "HLOS", "HTIE", "AWIN", "ALOS", "ATIE", "G0__", "G1__", "G2__", "G3__", "G4__", "G5__", "G6__",
    "G7__", "G8__", "G9__", "WSTR", "LSTR", "LTST", "WTST", "LWST", "LLST", "LLTS", "LWTS"};

// The pointers lead into r itself, so a select through them writes the record directly, and they
// last only as long as it does.
void LeagueTeamStats_ColumnValues(LeagueTeamStatsRecord* r, int32_t* values[LEAGUE_STANDINGS_COLUMNS]) {
  int n = 0;
  for (int32_t* member : {&r->wins, &r->losses, &r->ties, &r->overtimeWins, &r->overtimeLosses, &r->goalsFor,
                          &r->goalsAgainst, &r->powerPlays, &r->powerPlayGoalsFor, &r->shortHandedGoalsAgainst,
                          &r->timesShortHanded, &r->powerPlayGoalsAgainst, &r->shortHandedGoalsFor, &r->homeWins,
                          &r->homeLosses, &r->homeTies, &r->awayWins, &r->awayLosses, &r->awayTies})
    values[n++] = member;
  // The last ten results are unsigned codes stored as 32-bit values.
  for (uint32_t& code : r->lastTen) values[n++] = reinterpret_cast<int32_t*>(&code);
  for (int32_t* member : {&r->winStreak, &r->lossStreak, &r->winlessStreak, &r->unbeatenStreak, &r->longestWinStreak,
                          &r->longestLossStreak, &r->longestWinlessStreak, &r->longestUnbeatenStreak})
    values[n++] = member;
}

void LeagueTeamStatsReader::Read(int32_t team, int32_t year, int32_t kind, LeagueTeamStatsRecord* out) {
  if (year >= LEAGUE_FIRST_SEASON_YEAR) {
    readLeague(team, year, kind, out);
    // The working counters are not among the 37 columns, so they are zeroed rather than left with
    // what the record held.
    std::memset(out->working, 0, sizeof out->working);
  } else {
    readHistory(team, kind, out);
  }
  out->year = year;
  out->kind = kind;
  out->teamIndex = team;
}
