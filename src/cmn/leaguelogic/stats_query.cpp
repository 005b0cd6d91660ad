/*
 * Builds the tables behind the statistics screens: each query loads its rows once for its kind,
 * year and team, then answers single cells by row and column number. Load picks the team tree and
 * the statistics kind, and one loader fills the player, team or manager rows. For the filtered
 * kinds, `order` is a sorted permutation of the loaded rows and `rowList` is the part of it that
 * passes the filters, so GetRow goes through `rowList` to the row itself. Sorting rearranges
 * `order` and filtering rebuilds `rowList` from it. Prospects and managers bypass both and are
 * read straight from their own lists.
 */
#include "cmn/leaguelogic/stats_query.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cmn/db_/db_file_ops.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_free_agents_reader.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/stats_sort.h"
#include "cmn/leaguelogic/stats_units.h"
#include "platform/runtime/print.h"

namespace {

// While set, StatsQuery_Create hands each request to this function instead of making a StatsQuery
// itself.
StatsQueryFactory g_factory = nullptr;

// Statistics years before this one are in the history database.
constexpr int32_t FIRST_LEAGUE_YEAR = 2003;
// Row statuses of kind 8.
constexpr int32_t ROW_DRESSED = 0, ROW_OUT = 1, ROW_NOT_DRESSED = 2, ROW_DRAFTED = 3;
// Status kinds above this one keep a player out.
constexpr int32_t LAST_PLAYING_STATUS = 5;
// A draft pick whose player field holds this value has no rookie row to show.
constexpr int32_t NO_DRAFTED_PLAYER = 255;
// Rating levels of the roster copies: with every effect, and without the franchise's.
constexpr int32_t ROSTER_LEVEL = 1;
constexpr int32_t UNBOOSTED_LEVEL = 0;

// The type tag has to be set together with the value, since Value decides by the tag which member
// to read.
void setInt(StatsCell* out, int32_t value) {
  out->type = STATS_CELL_INTEGER;
  out->integer = value;
}

void setFloat(StatsCell* out, float value) {
  out->type = STATS_CELL_FLOAT;
  out->real = value;
}

// Text longer than the cell is cut to fit and still ends with a terminator.
void setText(StatsCell* out, const char* text) {
  out->type = STATS_CELL_TEXT;
  std::snprintf(out->text, sizeof out->text, "%s", text);
}

bool isGoalie(const LeaguePlayerRecord& record) { return record.position == LEAGUE_POSITION_GOALIE; }

// A rating element by the player's layout: the skater's or the goalie's.
bool setRating(StatsCell* out, const LeaguePlayerRecord& r, int skaterElement, int goalieElement) {
  // Skaters and goalies keep ratings at different element numbers, so the position picks the
  // element. A negative element means this layout lacks the rating: the answer is false and the
  // cell stays untouched.
  const int element = isGoalie(r) ? goalieElement : skaterElement;
  if (element < 0) return false;
  setInt(out, r.RatingElement(element));
  return true;
}

// The five results are counted apart, so overtime games must be added: 40 wins, 25 losses, 5 ties,
// 4 overtime wins and 8 overtime losses make 82 games.
int32_t teamGames(const LeagueTeamStatsRecord& s) {
  return s.wins + s.losses + s.ties + s.overtimeWins + s.overtimeLosses;
}

// The skater-only statistics columns and their record fields.
struct StatColumn {
  int column;
  int32_t LeaguePlayerStats::* field;
};
constexpr StatColumn SKATER_STATS[] = {
    {53, &LeaguePlayerStats::counterF008},    {54, &LeaguePlayerStats::plusMinus},
    {55, &LeaguePlayerStats::shots},          {56, &LeaguePlayerStats::powerPlayGoals},
    {59, &LeaguePlayerStats::shortHandedGoals}, {62, &LeaguePlayerStats::gameWinningGoals},
    {63, &LeaguePlayerStats::gameTyingGoals}, {64, &LeaguePlayerStats::counterF002},
    {65, &LeaguePlayerStats::counterF003},    {66, &LeaguePlayerStats::counterF009},
    {67, &LeaguePlayerStats::counterF010},
};

// Skater-only and goalie-only rating columns: the rating element of each.
struct RatingColumn {
  int column;
  int element;
};
// Columns 25 and 26 both read element 10. Column 27 is left out because both layouts have it, and
// the switch in StatsQuery_PlayerColumn answers it.
constexpr RatingColumn SKATER_RATINGS[] = {{19, 2},  {20, 4},  {21, 5},  {22, 6},  {23, 9}, {24, 18},
                                           {25, 10}, {26, 10}, {28, 14}, {29, 15}, {30, 17}};
constexpr RatingColumn GOALIE_RATINGS[] = {{33, 10}, {34, 5},  {35, 6},  {36, 8}, {37, 9},
                                           {38, 11}, {39, 20}, {40, 4},  {41, 14}};

bool goalieStatColumn(const LeaguePlayerStats& s, int column, StatsCell* out) {
  const LeagueGoalieStats& g = static_cast<const LeagueGoalieStats&>(s);
  switch (column) {
    case 70: setInt(out, s.goalsAgainst); return true;
    case 71: setInt(out, s.shotsAgainst); return true;
    case 72: setInt(out, s.wins); return true;
    case 73: setInt(out, 0); return true;  // F014 is not a goalie row field
    case 74: setInt(out, 0); return true;  // nor is F015
    case 75: setInt(out, s.shutouts); return true;
    case 76: setFloat(out, g.GetGoalsAgainstAverage()); return true;
    case 78: setFloat(out, g.GetSavePercentage()); return true;
    default: return false;
  }
}

}  // namespace

// The tables for one layout are searched first, then the goalie block, then the switch for columns
// that are mostly common to both. False means the column does not apply to this player, which
// differs from a zero: the cell is not written.
bool StatsQuery_PlayerColumn(const StatsPlayerRow& row, int column, StatsCell* out) {
  const LeaguePlayerRecord& r = row.record;
  const LeaguePlayerStats& s = row.stats;
  const bool goalie = isGoalie(r);
  for (const StatColumn& c : SKATER_STATS)
    if (c.column == column) {
      // A goalie gets no answer here rather than a 0, so the caller can tell a missing column from
      // an empty count.
      if (goalie) return false;
      setInt(out, s.*c.field);
      return true;
    }
  for (const RatingColumn& c : SKATER_RATINGS)
    if (c.column == column) return !goalie && setRating(out, r, c.element, -1);
  for (const RatingColumn& c : GOALIE_RATINGS)
    if (c.column == column) return goalie && setRating(out, r, -1, c.element);
  // Column 77 is kept out of the goalie block because the switch below answers it for skaters and
  // goalies alike.
  if (column >= 70 && column <= 78 && column != 77) return goalie && goalieStatColumn(s, column, out);
  switch (column) {
    case 0: setText(out, r.lastName); return true;
    case 1: setText(out, r.firstName); return true;
    case 2: {
      // John Smith becomes "J. Smith".
      const std::string initialled = std::string(1, r.firstName[0]) + ". " + r.lastName;
      setText(out, initialled.c_str());
      return true;
    }
    case 3: setInt(out, r.jersey); return true;
    case 4: setInt(out, row.age); return true;
    case 5: setInt(out, r.position); return true;
    case 6: setInt(out, r.height); return true;
    case 7: setInt(out, r.weight); return true;
    case 8: setInt(out, r.hand); return true;
    case 9: setInt(out, row.team); return true;
    case 10: setInt(out, r.overall); return true;
    case 11: return setRating(out, r, 1, 1);
    // The two numbers are the skater's element and the goalie's: this column reads element 3 for a
    // skater and element 2 for a goalie.
    case 12: return setRating(out, r, 3, 2);
    case 13: return setRating(out, r, 16, 15);
    case 14: return setRating(out, r, 20, 3);
    case 15: return setRating(out, r, 21, 16);
    case 16: setInt(out, row.money); return true;
    case 17: setInt(out, row.contractYears); return true;
    case 18: setInt(out, row.status); return true;
    case 27: return setRating(out, r, 8, 12);
    case 42: setInt(out, r.morale); return true;
    case 43: setInt(out, r.playerIndex); return true;
    case 44: setInt(out, r.art); return true;
    case 46: setInt(out, s.gamesPlayed); return true;
    case 47: setInt(out, s.goals); return true;
    case 48: setInt(out, s.assists); return true;
    case 49: setInt(out, s.goals + s.assists); return true;
    case 50: setInt(out, s.penaltyMinutes); return true;
    case 51: setInt(out, s.starSelections); return true;
    // Ice time sits in a different field for goalies, here and in column 79.
    case 52: setInt(out, goalie ? s.goalieSeconds : s.timeOnIce); return true;
    case 68: setFloat(out, s.GetShootingPercentage()); return true;
    case 69:
      if (goalie) return false;
      setFloat(out, s.GetF003Ratio());
      return true;
    case 77: setInt(out, 99); return true;
    case 79: {
      const int32_t seconds = goalie ? s.goalieSeconds : s.timeOnIce;
      // Minutes per game: 3600 seconds over 3 games give 20.0. A player without games gets 0
      // instead of a division by zero.
      setFloat(out, s.gamesPlayed > 0 ? float(seconds) / 60.0f / float(s.gamesPlayed) : 0.0f);
      return true;
    }
    case 80: setInt(out, r.source); return true;
    case 85: setText(out, row.teamAbbreviation); return true;
    default: return false;
  }
}

// A team that has not played gets 0 without the record being asked for a percentage.
float StatsQuery_ShootingPercentage(const LeagueTeamStatsRecord& record) {
  return teamGames(record) > 0 ? record.GetShootingPercentage() : 0.0f;
}

bool StatsQuery_TeamColumn(const StatsTeamRow& row, int column, StatsCell* out) {
  const LeagueTeamStatsRecord& s = row.stats;
  // The place in this array is the column number less 86, so the order of the entries must not
  // change: column 92 reads entry 6, the points. Overtime wins are added to the wins in column 88,
  // while overtime losses stay out of column 89 and have column 90 to themselves.
  const int32_t integers[] = {
      teamGames(s),                  // 86
      s.goalsFor,                    // 87
      s.wins + s.overtimeWins,       // 88
      s.losses,                      // 89
      s.overtimeLosses,              // 90
      s.ties,                        // 91
      s.GetPoints(),                 // 92
      s.goalsAgainst,                // 93
      s.powerPlays,                  // 94
      s.powerPlayGoalsFor,           // 95
      s.powerPlayGoalsAgainst,       // 96
      s.timesShortHanded,            // 97
      s.shortHandedGoalsFor,         // 98
      s.shortHandedGoalsAgainst,     // 99
      s.longestWinStreak,            // 100
      s.longestUnbeatenStreak,       // 101
      s.longestLossStreak,           // 102
      s.longestWinlessStreak,        // 103
      s.winStreak,                   // 104
      s.unbeatenStreak,              // 105
      s.lossStreak,                  // 106
      s.winlessStreak,               // 107
  };
  if (column >= 86 && column <= 107) {
    setInt(out, integers[column - 86]);
    return true;
  }
  // Indexed in the same way from column 112: column 114 reads entry 2, the home losses.
  const int32_t places[] = {s.homeWins, s.homeTies, s.homeLosses, s.awayWins, s.awayTies, s.awayLosses};
  if (column >= 112 && column <= 117) {
    setInt(out, places[column - 112]);
    return true;
  }
  switch (column) {
    case 9: setInt(out, s.teamIndex); return true;
    case 83: setInt(out, row.team.cont); return true;
    case 84: setText(out, s.name); return true;
    case 85: setText(out, row.team.abbreviation); return true;
    case 108: setFloat(out, s.GetPointsPercentage()); return true;
    case 109: setFloat(out, s.GetPowerPlayPercentage()); return true;
    case 110: setFloat(out, s.GetPenaltyKillPercentage()); return true;
    case 111: setFloat(out, StatsQuery_ShootingPercentage(s)); return true;
    case 118: case 119: case 120: setInt(out, 0); return true;
    case 121: setInt(out, s.CountInLastTen(LEAGUE_RESULT_WIN)); return true;
    case 122: setInt(out, s.CountInLastTen(LEAGUE_RESULT_LOSS)); return true;
    // Ties and overtime losses share one column: 2 ties and 1 overtime loss among the last ten
    // games show as 3.
    case 123:
      setInt(out, s.CountInLastTen(LEAGUE_RESULT_TIE) + s.CountInLastTen(LEAGUE_RESULT_OVERTIME_LOSS));
      return true;
    default: return false;
  }
}

// Runs of columns map onto the record's arrays by subtracting the first column of the run: column
// 135 is upgrades[2]. Numbers between the runs that the switch does not list answer false.
bool StatsQuery_ManagerColumn(const LeagueGMRecord& gm, int column, StatsCell* out) {
  if (column >= 125 && column <= 129) {
    setInt(out, gm.points[column - 125]);
    return true;
  }
  if (column >= 133 && column <= 142) {
    setInt(out, gm.upgrades[column - 133]);
    return true;
  }
  // Entry order is column order from 144 on, so column 146 reads tpse.
  const int32_t television[] = {gm.tvle, gm.tvam, gm.tpse, gm.tppl, gm.conp};
  if (column >= 144 && column <= 148) {
    setInt(out, television[column - 144]);
    return true;
  }
  switch (column) {
    case 9: setInt(out, gm.index); return true;
    case 124: setText(out, gm.lastName); return true;
    case 131: setInt(out, gm.reve); return true;
    case 132: setInt(out, gm.expe); return true;
    case 150: setInt(out, gm.atte); return true;
    case 151: setInt(out, gm.prof); return true;
    default: return false;
  }
}

// Without an active season the tree is built for a plain season league. If the league has no tree
// to give, the caller's tree is left as it was.
void StatsQuery_GetStructure(LeagueTeamStructure* tree, int32_t playoff) {
  if (!tree) return;
  League* league = League_GetActiveSeason(League_GetCurrent());
  if (!league) {
    League_BuildStructureForType(0, LEAGUE_TYPE_SEASON, tree, nullptr);
    return;
  }
  if (playoff)
    for (int32_t round = 1; round <= 4; ++round) {
      // The lowest round with teams is taken, not the running one. Rounds may be missing: a
      // four-team tournament has no trees before round 3, so rounds 1 and 2 are passed over. When
      // no round has teams, the whole league's tree is used below.
      const LeagueTeamStructure* candidate = league->GetStructure(round);
      if (candidate && candidate->CountTeams() > 0) {
        tree->CopyFrom(*candidate);
        return;
      }
    }
  if (const LeagueTeamStructure* whole = league->GetStructure(0)) tree->CopyFrom(*whole);
}

// Loads nothing, so that StatsQueryWithKey can fill in the whole key before it calls Load.
StatsQuery::StatsQuery() = default;

// Loads at once and takes no team, so the kinds that need a team key go through StatsQueryWithKey
// instead.
StatsQuery::StatsQuery(int kind, int32_t year, int32_t playoff) : kind(kind), year(year), playoff(playoff) { Load(); }

StatsQuery::~StatsQuery() = default;

// The team must be stored before Load runs, because the roster and contract loaders return without
// rows for a negative team. The caller receives a newly allocated query, or null when memory runs
// out.
StatsQuery* StatsQuery::StatsQueryWithKey(int kind, int32_t year, int32_t playoff, int32_t team) {
  StatsQuery* query = new (std::nothrow) StatsQuery;
  if (!query) {
    PRINT_print(PRINT_DATABASE, "StatsQuery::StatsQueryWithKey - no room for the query\n");
    return nullptr;
  }
  query->kind = kind;
  query->year = year;
  query->playoff = playoff;
  query->team = team;
  query->Load();
  return query;
}

StatsQuery* StatsQuery::InitStandings(int32_t year, int32_t flag) {
  return new (std::nothrow) StatsQuery(STATS_QUERY_STANDINGS, year, flag);
}

// Depends on the numeric order of the kinds: a new kind numbered from STATS_QUERY_PLAYERS up is
// treated by ApplyFilters as one whose rows are in `players`.
bool StatsQuery::IsPlayerKind() const { return kind >= STATS_QUERY_PLAYERS && kind != STATS_QUERY_EMPTY; }

// The order matters: the loaders use `statsKind` and `structure`, so both are set first, and the
// filters run last because they need the loaded rows.
void StatsQuery::Load() {
  const League* league = League_GetActiveSeason(League_GetCurrent());
  // A tournament reads statistics kind 1 even when the playoffs were not asked for.
  statsKind = playoff || (league && league->GetLeagueType() == LEAGUE_TYPE_TOURNAMENT) ? 1 : 0;
  StatsQuery_GetStructure(&structure, playoff);
  LeagueReaderWriterMixin history;
  // 2002 opens the history database and 2003 does not. The loaders run between opening and
  // closing, and one that returns early still reaches the close below.
  const bool fromHistory = year < FIRST_LEAGUE_YEAR;
  if (fromHistory) history.OpenHistoryStats();
  switch (kind) {
    case STATS_QUERY_PROSPECTS: LoadProspects(); break;
    case STATS_QUERY_MANAGERS: LoadManagers(); break;
    case STATS_QUERY_STANDINGS: LoadStandings(); break;
    case STATS_QUERY_PLAYERS: LoadPlayers(); break;
    case STATS_QUERY_ROSTER: LoadRoster(true); break;
    case STATS_QUERY_EXPIRING: LoadContracts(true, false); break;
    case STATS_QUERY_SHIPPED: LoadShipped(); break;
    case STATS_QUERY_CONTRACTS: LoadContracts(false, true); break;
    case STATS_QUERY_FREE_AGENTS: LoadFreeAgents(); break;
    case STATS_QUERY_ROSTER_UNBOOSTED: LoadRoster(false); break;
    default: break;
  }
  if (fromHistory) history.CloseHistoryStats();
  ApplyFilters();
}

// Must be called just before the row is added, since the row number is the current size of
// `players` and thus the index the row will get. The record, its playerIndex and the team have to
// be filled in already.
void StatsQuery::CompleteRow(StatsPlayerRow* row, bool statistics, bool age) {
  row->rowNumber = int32_t(players.size());
  // A negative team stands for no team, so no abbreviation is looked up.
  if (row->team >= 0) {
    LeagueTeamRecord teamRecord{};
    LeagueTeamInfoReader().ReadTeam(row->team, &teamRecord);
    std::snprintf(row->teamAbbreviation, sizeof row->teamAbbreviation, "%.8s", teamRecord.abbreviation);
  }
  if (age) StatsBrain_ComputeAgeToday(&row->age, row->record.birthYear, row->record.birthMonth, row->record.birthDay);
  // The reset comes even when no statistics are wanted, so that the row's counters start out
  // defined.
  row->stats.Reset();
  // The player's position chooses between the goalie and the skater table.
  if (statistics)
    LeaguePlayerStatsReader().Read(row->record.playerIndex, year, &row->stats,
                                   isGoalie(row->record) ? LEAGUE_STATS_GOALIE : LEAGUE_STATS_SKATER, statsKind);
}

// List 1 goes to `players` and list 0 to `goalieProspects`, the same split by which GetRow, Sort
// and ProspectCount choose. Each list numbers its rows from 0, which is why CompleteRow, counting
// only `players`, is not used here.
void StatsQuery::LoadProspects() {
  LeagueRookieInfoReader rookies;
  for (int32_t list : {1, 0}) {
    rookies.ReadRookiesByPosition(list);
    std::vector<StatsPlayerRow>& target = list == 1 ? players : goalieProspects;
    for (int32_t i = 0; i < rookies.Count(); ++i) {
      StatsPlayerRow row;
      row.record = rookies.Records()[i];
      StatsBrain_ComputeAgeToday(&row.age, row.record.birthYear, row.record.birthMonth, row.record.birthDay);
      row.rowNumber = int32_t(target.size());
      target.push_back(row);
    }
  }
}

void StatsQuery::LoadManagers() {
  LeagueGMInfoReader reader;
  reader.ReadSorted(0);
  // The count is held at 0 or more before the conversion to size_t, where a negative number would
  // become a huge size.
  managers.resize(size_t(std::max(reader.Count(), 0)));
  for (int32_t i = 0; i < reader.Count(); ++i) reader.GetRecord(i, &managers[size_t(i)]);
}

// Writes one row for each team of the chosen tree, so a playoff query lists only the teams of that
// round's tree.
void StatsQuery::LoadStandings() {
  LeagueTeamInfoReader teamReader;
  LeagueTeamStatsReader statsReader;
  for (int i = 0; i < structure.CountTeams(); ++i) {
    StatsTeamRow row;
    row.rowNumber = i;
    const int32_t id = structure.GetTeamByIndex(i);
    teamReader.ReadTeam(id, &row.team);
    row.stats.Reset();
    statsReader.Read(id, year, statsKind, &row.stats);
    // The team index is set from the tree whatever the read left in it, because column 9 shows it
    // and ApplyFilters matches the chosen node by it.
    row.stats.teamIndex = id;
    // A statistics row without a name takes the team's full name, so column 84 has something to
    // show.
    if (!row.stats.name[0]) std::snprintf(row.stats.name, sizeof row.stats.name, "%s", row.team.fullName);
    teams.push_back(row);
  }
}

void StatsQuery::LoadPlayers() {
  LeaguePlayerInfoReader playerReader;
  playerReader.ListPlayers(0);
  LeagueRosterInfoReader rosters;
  // All roster links are read once ahead of the loop, and each player's team is then looked up in
  // them.
  rosters.ReadAllRosterLinks();
  for (int32_t i = 0; i < playerReader.ListedCount(); ++i) {
    const int32_t index = playerReader.GetListedIndex(i);
    const int32_t playerTeam = rosters.GetTeamOfPlayerFromLinks(index);
    // With a team key only that team's players stay; a negative key lists everybody.
    if (team >= 0 && playerTeam != team) continue;
    StatsPlayerRow row;
    playerReader.ReadPlayer(index, &row.record);
    row.record.playerIndex = index;
    row.team = playerTeam;
    // Columns 16 and 17 read the row's own money and contract years, not the record's, so every
    // loader that shows them copies them over.
    row.money = row.record.money;
    row.contractYears = row.record.contractYears;
    CompleteRow(&row, true, true);
    players.push_back(row);
  }
}

// The flag only changes the rating level at which the roster copies its players; which players are
// listed does not depend on it.
void StatsQuery::LoadRoster(bool withEffect) {
  if (team < 0) return;
  RosterBrain roster(team);
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) {
    StatsPlayerRow row;
    if (!roster.CopyPlayerInfo(pos, &row.record, withEffect ? ROSTER_LEVEL : UNBOOSTED_LEVEL)) continue;
    row.team = team;
    row.money = row.record.money;
    row.contractYears = row.record.contractYears;
    row.status = roster.IsDressed(pos) ? ROW_DRESSED : ROW_NOT_DRESSED;
    CompleteRow(&row, true, true);
    players.push_back(row);
  }
}

// With `expiringOnly` the list holds players with no contract years left, and neither statistics
// nor ages are read. With `withRookies` the rookies drafted with the team's picks follow the
// roster.
void StatsQuery::LoadContracts(bool expiringOnly, bool withRookies) {
  if (team < 0) return;
  {
    // The inner block ends the roster's life before the picks and rookies are read.
    RosterBrain roster(team);
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) {
      StatsPlayerRow row;
      if (!roster.CopyPlayerInfo(pos, &row.record, ROSTER_LEVEL)) continue;
      // A player with 1 year left is skipped; one with 0 is listed.
      if (expiringOnly && row.record.contractYears > 0) continue;
      row.team = team;
      row.money = row.record.money;
      row.contractYears = row.record.contractYears;
      // The condition is tested before the line-up: kind 6 shows as out even if the player is
      // dressed, while kind 5 falls through to the dressed test.
      row.status = row.record.conditionKind > LAST_PLAYING_STATUS ? ROW_OUT
                   : roster.IsDressed(pos)                        ? ROW_DRESSED
                                                                  : ROW_NOT_DRESSED;
      CompleteRow(&row, !expiringOnly, !expiringOnly);
      players.push_back(row);
    }
  }
  if (!withRookies) return;
  LeagueRosterInfoReader picks;
  picks.ReadDraftPicksOwnedBy(team);
  LeagueRookieInfoReader rookies;
  for (int32_t i = 0; i < picks.DraftPickCount(); ++i) {
    LeagueDraftPick pick{};
    picks.GetDraftPick(i, &pick);
    StatsPlayerRow row;
    // The test for 255 comes first, so that value is never used as a rookie index. A pick whose
    // rookie cannot be read is dropped too.
    if (pick.player == NO_DRAFTED_PLAYER || !rookies.ReadRookie(pick.player, &row.record)) continue;
    row.team = team;
    row.status = ROW_DRAFTED;
    CompleteRow(&row, false, true);
    players.push_back(row);
  }
}

// Puts each player together from the shipped tables. The biography comes first because its
// position decides which ratings to read, and the stored fields are converted before the overall
// rating is computed from them.
void StatsQuery::LoadShipped() {
  LeaguePlayerInfoReader reader;
  reader.ListMoneyTableIndexes();
  for (int32_t i = 0; i < reader.MoneyTableCount(); ++i) {
    int32_t id = 0;
    StatsPlayerRow row;
    if (!reader.GetMoneyTableIndex(i, &id) || !reader.ReadShippedBio(id, &row.record)) continue;
    if (isGoalie(row.record))
      reader.ReadShippedGoalieRatings(id, &row.record);
    else
      reader.ReadShippedSkaterRatings(id, &row.record);
    LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_FROM_STORED, &row.record);
    row.record.overall = uint8_t(LeaguePlayer_ComputeOverall(row.record));
    row.record.playerIndex = id;
    CompleteRow(&row, false, true);
    players.push_back(row);
  }
}

// No team is set on these rows, which is why ApplyFilters does not apply the node filter to this
// kind.
void StatsQuery::LoadFreeAgents() {
  LeagueFreeAgentsReader reader;
  reader.ReadAll();
  for (int32_t i = 0; i < reader.Count(); ++i) {
    StatsPlayerRow row;
    if (!reader.GetRecord(i, &row.record)) continue;
    row.money = row.record.money;
    row.contractYears = row.record.contractYears;
    CompleteRow(&row, true, true);
    players.push_back(row);
  }
}

// Filters 4 to 7 repeat 0 to 3 for rookies only: filter 6 becomes 2 and keeps rookies at position
// 3. A number outside 0 to 7 keeps every player.
bool StatsQuery_KeepsPosition(const LeaguePlayerRecord& record, int32_t filter) {
  const int32_t position = record.position;
  const bool rookiesOnly = filter >= 4 && filter <= 7;
  if (rookiesOnly && !record.rookie) return false;
  switch (rookiesOnly ? filter - 4 : filter) {
    case 0: return position != LEAGUE_POSITION_GOALIE;
    case 1: return position >= 0 && position <= 2;
    case 2: return position == 3;
    case 3: return position == LEAGUE_POSITION_GOALIE;
    default: return true;
  }
}

// Rebuilds `rowList` by walking `order`, so a change of filter keeps the last sorting. No row is
// removed from the loaded data, and a wider filter brings rows back.
void StatsQuery::ApplyFilters() {
  // A size mismatch means `order` has not been set up for the loaded rows, as right after loading.
  // It then starts as 0, 1, 2 and so on, the order of loading.
  if (order.size() != (kind == STATS_QUERY_STANDINGS ? teams.size() : players.size())) {
    order.clear();
    const size_t count = kind == STATS_QUERY_STANDINGS ? teams.size() : players.size();
    for (size_t i = 0; i < count; ++i) order.push_back(int32_t(i));
  }
  rowList.clear();
  // The teams of the chosen node; every team for node -1.
  const int32_t node = filters[STATS_FILTER_NODE];
  std::vector<int32_t> nodeTeams;
  const bool anyTeam = node < 0 || (kind == STATS_QUERY_SHIPPED) || (kind == STATS_QUERY_FREE_AGENTS);
  if (!anyTeam) {
    // Node numbers run through the tree's nodes first and then through its single teams in sorted
    // order. With 9 nodes, 8 is the last node and 11 is sorted team 2. A number past both leaves
    // the team list empty, so no row matches by team.
    const int nodes = structure.CountNodes();
    if (node < nodes) {
      if (const LeagueTeamStructure* chosen = structure.FindNode(node))
        for (int i = 0; i < chosen->CountTeams(); ++i) nodeTeams.push_back(chosen->GetTeamByIndex(i));
    } else if (node - nodes < structure.CountTeams()) {
      nodeTeams.push_back(structure.GetSortedTeam(node - nodes));
    }
  }
  const auto inNode = [&](int32_t id) {
    return anyTeam || std::find(nodeTeams.begin(), nodeTeams.end(), id) != nodeTeams.end();
  };
  for (int32_t index : order) {
    if (kind == STATS_QUERY_STANDINGS) {
      if (inNode(teams[size_t(index)].stats.teamIndex)) rowList.push_back(index);
      continue;
    }
    if (!IsPlayerKind()) continue;
    const StatsPlayerRow& row = players[size_t(index)];
    if (kind == STATS_QUERY_SHIPPED) {
      const bool goalie = isGoalie(row.record);
      // Group 0 keeps the goalies and group 1 the skaters, as with the prospect lists; another
      // value keeps both. The position filter is not used for this kind.
      if ((sortedGroup == 0 && !goalie) || (sortedGroup == 1 && goalie)) continue;
      rowList.push_back(index);
      continue;
    }
    // Rows of one team's kinds and of drafted rookies belong to the key team.
    const bool teamKind = team >= 0 && kind != STATS_QUERY_PLAYERS;
    if (StatsQuery_KeepsPosition(row.record, filters[STATS_FILTER_POSITION]) && (teamKind || inNode(row.team))) rowList.push_back(index);
  }
}

// Values outside the four slots are ignored. Only the node and position filters rebuild the rows;
// the other slots just keep their value.
void StatsQuery::SetFilter(int which, int32_t value) {
  if (which < 0 || which >= 4) return;
  filters[which] = value;
  if (which == STATS_FILTER_NODE || which == STATS_FILTER_POSITION) ApplyFilters();
}

// Prospects answer 0 because their two lists have separate lengths, which ProspectCount gives.
int32_t StatsQuery::GetRowCount() const {
  switch (kind) {
    case STATS_QUERY_MANAGERS: return int32_t(managers.size());
    case STATS_QUERY_STANDINGS: return int32_t(rowList.size());
    case STATS_QUERY_PROSPECTS:
    case STATS_QUERY_EMPTY: return 0;
    default: return int32_t(rowList.size());
  }
}

int32_t StatsQuery::ProspectCount(int32_t list) const {
  if (kind != STATS_QUERY_PROSPECTS) return 0;
  return int32_t(list == 1 ? players.size() : goalieProspects.size());
}

// For prospects `out->list` is an input: the caller sets it before the call to choose the list.
// For the other kinds it is not read.
bool StatsQuery::GetRow(int32_t row, int column, StatsCell* out) const {
  if (!out || row < 0) return false;
  switch (kind) {
    case STATS_QUERY_PROSPECTS: {
      const std::vector<StatsPlayerRow>& list = out->list == 1 ? players : goalieProspects;
      // Prospects answer only a subset of the player columns; team, money, contract and season
      // statistics are among those refused.
      const bool answered = (column >= 0 && column <= 15 && column != 9) || (column >= 19 && column <= 25) ||
                            (column >= 27 && column <= 30) || (column >= 33 && column <= 43);
      if (!answered || size_t(row) >= list.size()) return false;
      return StatsQuery_PlayerColumn(list[size_t(row)], column, out);
    }
    case STATS_QUERY_MANAGERS:
      return size_t(row) < managers.size() && StatsQuery_ManagerColumn(managers[size_t(row)], column, out);
    case STATS_QUERY_STANDINGS:
      // `row` is a place in the filtered list, and `rowList` turns it into the index of the loaded
      // team. The player kinds below do the same.
      return size_t(row) < rowList.size() && StatsQuery_TeamColumn(teams[size_t(rowList[size_t(row)])], column, out);
    case STATS_QUERY_EMPTY: return false;
    default:
      if (size_t(row) >= rowList.size()) return false;
      return StatsQuery_PlayerColumn(players[size_t(rowList[size_t(row)])], column, out);
  }
}

// A fraction loses its decimals, so 2.75 gives 2. Text and unanswered cells give 0, which cannot
// be told from a real zero here.
int32_t StatsQuery::Value(int32_t row, int column) const {
  StatsCell cell;
  if (!GetRow(row, column, &cell)) return 0;
  if (cell.type == STATS_CELL_FLOAT) return int32_t(cell.real);
  return cell.type == STATS_CELL_INTEGER ? cell.integer : 0;
}

// Prospects have no row list, so their rows are physically rearranged. The other sortable kinds
// only permute `order` and leave the loaded rows in place.
void StatsQuery::Sort(int column, int, int list) {
  switch (kind) {
    case STATS_QUERY_PROSPECTS: {
      std::vector<StatsPlayerRow>& rows = list == 1 ? players : goalieProspects;
      std::vector<int32_t> prospectOrder(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) prospectOrder[i] = int32_t(i);
      StatsBrain_SortPlayers(column, rows, &prospectOrder);
      std::vector<StatsPlayerRow> sorted;
      sorted.reserve(rows.size());
      for (int32_t i : prospectOrder) sorted.push_back(rows[size_t(i)]);
      rows = std::move(sorted);
      return;
    }
    case STATS_QUERY_MANAGERS:
    case STATS_QUERY_EMPTY: return;
    case STATS_QUERY_STANDINGS:
      // This first call makes sure `order` has an entry for each row before it is sorted; the one
      // after the switch rebuilds `rowList` in the new order.
      ApplyFilters();
      if (column == STATS_DIVISION_ORDER)
        StatsBrain_SortDivisions(structure, teams, &order);
      else
        StatsBrain_SortTeams(column, teams, &order);
      break;
    default:
      ApplyFilters();
      StatsBrain_SortPlayers(column, players, &order);
      // Has to be stored before the last ApplyFilters, which uses it to choose between goalies and
      // skaters.
      if (kind == STATS_QUERY_SHIPPED) sortedGroup = list;
      break;
  }
  ApplyFilters();
}

// Without a factory the query is made and loaded here, and the result is null when memory runs
// out.
StatsQuery* StatsQuery_Create(int kind, int32_t year, int32_t standingsFlag) {
  if (g_factory) return g_factory(kind, year, standingsFlag);
  return new (std::nothrow) StatsQuery(kind, year, standingsFlag);
}

// Passing null brings back the ordinary StatsQuery.
void StatsQuery_SetFactory(StatsQueryFactory factory) { g_factory = factory; }
