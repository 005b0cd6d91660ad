#pragma once
// The statistics brain's query: the rows of one kind (draft prospects,
// general managers, standings, players with their season statistics, rosters,
// contracts, free agents) loaded once through the league readers, filtered by
// structure node and position, sorted by any column and read row by row and
// column by column. A query keeps copies of what it shows and writes nothing.

#include <cstdint>
#include <vector>

#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_player_stats.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_stats.h"
#include "cmn/league/records/league_team_structure.h"

// Query kinds.
enum StatsQueryKind : int {
  STATS_QUERY_PROSPECTS = 0,
  STATS_QUERY_MANAGERS = 1,
  STATS_QUERY_STANDINGS = 2,
  STATS_QUERY_PLAYERS = 3,
  STATS_QUERY_ROSTER = 4,
  STATS_QUERY_EMPTY = 5,
  STATS_QUERY_EXPIRING = 6,
  STATS_QUERY_SHIPPED = 7,
  STATS_QUERY_CONTRACTS = 8,
  STATS_QUERY_FREE_AGENTS = 9,
  STATS_QUERY_ROSTER_UNBOOSTED = 10,
};

// Filters of SetFilter.
constexpr int STATS_FILTER_NODE = 0;
constexpr int STATS_FILTER_POSITION = 1;

// Columns the league reads by number: a row's team id (players and
// standings), a standings row's team name and its points (sorted by points,
// then wins, then goals for).
constexpr int STATS_COLUMN_TEAM = 9;
constexpr int STATS_COLUMN_TEAM_NAME = 84;
constexpr int STATS_COLUMN_POINTS = 92;

// One column value of a row: an integer, a float or a text; a column that
// gives nothing leaves the cell as it was. For kind 0, list picks the
// prospects' list to read (1 skaters, any other value goalies).
enum StatsCellType : int32_t { STATS_CELL_NONE, STATS_CELL_INTEGER, STATS_CELL_FLOAT, STATS_CELL_TEXT };
struct StatsCell {
  StatsCellType type = STATS_CELL_NONE;
  int32_t integer = 0;
  float real = 0.0f;
  char text[256] = {};
  int32_t list = 1;
};

// A player row (kinds 0 and 3-10): the row's team and its abbreviation, the
// row status (kind 8: 0 dressed, 1 out, 2 not dressed, 3 a drafted rookie),
// age, money and contract years, the record and the season's statistics.
struct StatsPlayerRow {
  int32_t rowNumber = 0;
  int32_t team = -1;
  char teamAbbreviation[9] = {};
  int32_t status = 0;
  int32_t age = 0;
  int32_t money = 0;
  int32_t contractYears = 0;
  int32_t spare = 0;
  LeaguePlayerRecord record{};
  LeaguePlayerStats stats{};
};

// A team row (kind 2): its flat index in the structure, the team record and
// its statistics record, whose name holds the team's name.
struct StatsTeamRow {
  int32_t rowNumber = 0;
  int32_t spare = 0;
  LeagueTeamRecord team{};
  LeagueTeamStatsRecord stats{};
};

class StatsQuery {
 public:
  // An empty query (kind 5), the base of other queries.
  StatsQuery();
  // Loads the kind for the year (every team) and applies the filters (the
  // whole structure, skaters only). playoff picks the playoff structure and
  // statistics.
  StatsQuery(int kind, int32_t year, int32_t playoff);
  virtual ~StatsQuery();
  StatsQuery(const StatsQuery&) = delete;
  StatsQuery& operator=(const StatsQuery&) = delete;

  // The same for one team (kinds 3, 4, 6, 8, 10); the caller deletes it.
  static StatsQuery* StatsQueryWithKey(int kind, int32_t year, int32_t playoff, int32_t team);
  // The standings (kind 2) of a season; the caller deletes it.
  static StatsQuery* InitStandings(int32_t year, int32_t flag);

  // Kind 1 the managers, kind 2 the filtered teams, kinds 3-10 the filtered
  // rows; kind 0 answers 0 (its lists are read by list).
  virtual int32_t GetRowCount() const;
  // The column of a filtered row into out; false (out unchanged) for a row
  // outside the count or a column that gives nothing.
  virtual bool GetRow(int32_t row, int column, StatsCell* out) const;
  // An integer column's value (a float one truncated); 0 when it gives nothing.
  virtual int32_t Value(int32_t row, int column) const;
  // Sorts the kind's rows by the column, then filters again; list picks the
  // prospects' list (kind 0) or the group kept (kind 7).
  virtual void Sort(int column, int unused, int list);
  // Which 0 the structure node, 1 the position filter; others are only kept.
  void SetFilter(int which, int32_t value);
  void ClearFilter(int which) { SetFilter(which, -1); }

  int Kind() const { return kind; }
  // The prospects of a list (kind 0: 1 skaters, other values goalies).
  int32_t ProspectCount(int32_t list) const;
  const std::vector<StatsPlayerRow>& PlayerRows() const { return players; }
  const std::vector<StatsTeamRow>& TeamRows() const { return teams; }

 private:
  void Load();
  void LoadProspects();
  void LoadManagers();
  void LoadStandings();
  void LoadPlayers();
  void LoadRoster(bool withEffect);
  void LoadContracts(bool expiringOnly, bool withRookies);
  void LoadShipped();
  void LoadFreeAgents();
  // Statistics, team and age of a row whose record is read.
  void CompleteRow(StatsPlayerRow* row, bool statistics, bool age);
  void ApplyFilters();
  bool IsPlayerKind() const;

  int kind = STATS_QUERY_EMPTY;
  int32_t year = 0;
  int32_t team = -1;
  int32_t playoff = 0;
  int32_t statsKind = 0;
  int32_t filters[4] = {0, 0, 0, 0};
  LeagueTeamStructure structure;
  std::vector<StatsPlayerRow> players;
  std::vector<StatsPlayerRow> goalieProspects;
  std::vector<StatsTeamRow> teams;
  std::vector<LeagueGMRecord> managers;
  std::vector<int32_t> order;     // every row of the kind, in sorted order
  std::vector<int32_t> rowList;   // the rows the filters keep, in that order
  int32_t sortedGroup = -1;       // kind 7: the group Sort kept
};

// A query of the kind for a year and a standings flag; the caller deletes it.
StatsQuery* StatsQuery_Create(int kind, int32_t year, int32_t standingsFlag);
// Puts another maker of queries in place (null puts the league's own back).
using StatsQueryFactory = StatsQuery* (*)(int kind, int32_t year, int32_t standingsFlag);
void StatsQuery_SetFactory(StatsQueryFactory factory);

// The structure a query reads: without a league that of type 3; with the
// playoff flag the first non-empty of the league's playoff trees 1-4;
// otherwise the league's whole tree.
void StatsQuery_GetStructure(LeagueTeamStructure* tree, int32_t playoff);

// The column value of a player or team row, shared by GetRow and the sorters.
bool StatsQuery_PlayerColumn(const StatsPlayerRow& row, int column, StatsCell* out);
bool StatsQuery_TeamColumn(const StatsTeamRow& row, int column, StatsCell* out);
bool StatsQuery_ManagerColumn(const LeagueGMRecord& gm, int column, StatsCell* out);
// Whether a position filter keeps a player: -1 and 8 everybody, 0 skaters,
// 1 forwards, 2 defencemen, 3 goalies, 4 to 7 the same among rookies.
bool StatsQuery_KeepsPosition(const LeaguePlayerRecord& record, int32_t filter);
// Goals for x 100 / shots, 0 without shots or without games (value and sort key of column 111).
float StatsQuery_ShootingPercentage(const LeagueTeamStatsRecord& record);
