/*
 * Builds StatsQuery objects for season 2003 and compares their cells with independent sources:
 * fixture records, team trees, RosterBrain and the record readers. A query loads its rows by kind,
 * a filter decides which are visible, and cells are then read by visible row and column number.
 * Two column functions, StatsQuery_TeamColumn and StatsQuery_PlayerColumn, are also called on
 * hand-made rows to reach cases the stored league lacks. The last test checks the position filter
 * alone, without a league.
 */
#include "cmn/leaguelogic/stats_query.h"

#include <memory>
#include <set>
#include <vector>

#include "cmn/league/records/league_free_agents_reader.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/stats_fixture.h"

namespace {

// A team of 0 or more goes through the keyed factory, whose raw pointer the unique_ptr takes over.
// Team 0 is a valid key, so "no team" has to be -1.
std::unique_ptr<StatsQuery> query(int kind, int32_t playoff = 0, int32_t team = -1) {
  if (team >= 0) return std::unique_ptr<StatsQuery>(StatsQuery::StatsQueryWithKey(kind, 2003, playoff, team));
  return std::make_unique<StatsQuery>(kind, 2003, playoff);
}

// The filtered row of a query whose column 9 (team id) is the team, or -1.
int32_t rowOfTeam(const StatsQuery& q, int32_t team) {
  // Rows are numbered after filtering, so a row found here is stale once a filter changes.
  for (int32_t row = 0; row < q.GetRowCount(); ++row)
    if (q.Value(row, 9) == team) return row;
  return -1;
}

int32_t rosterSize(int32_t team) { return RosterBrain(team).GetPlayerCount(); }

}  // namespace

class StatsQueryTest : public StatsFixture {};

TEST_F(StatsQueryTest, StandingsHoldTheSeasonRowsOfTheLeagueAndThePlayoffRowsOfItsPlayoffTree) {
  for (int32_t playoff : {0, 1}) {
    SCOPED_TRACE(playoff);
    auto q = query(STATS_QUERY_STANDINGS, playoff);
    // The playoff query reads the first playoff tree that holds teams.
    const LeagueTeamStructure* tree = season->GetStructure(playoff ? 1 : 0);
    ASSERT_NE(tree, nullptr);
    // The row count differs by source: all TEAMS for the season, 16 for the playoff tree.
    ASSERT_EQ(q->GetRowCount(), playoff ? 16 : TEAMS);
    // A team listed twice would still give the right row count, so the ids are also gathered in a
    // set.
    std::set<int32_t> ids;
    for (int32_t row = 0; row < q->GetRowCount(); ++row) ids.insert(q->Value(row, 9));
    EXPECT_EQ(ids.size(), size_t(q->GetRowCount()));
    // Indexes 0, 7 and 15 exist in both trees, 15 being the last of the 16 playoff teams. They are
    // places in the tree, not team ids.
    for (int i : {0, 7, 15}) {
      const int32_t t = tree->GetTeamByIndex(i);
      const LeagueTeamStatsRecord r = TeamRecord(t, playoff);
      const int32_t row = rowOfTeam(*q, t);
      // A missing team gives row -1, which must stop the test before it is used to read cells.
      ASSERT_GE(row, 0);
      // Points: 2 a win, 1 an overtime loss (state value 30), 2 an overtime win, 1 a tie.
      EXPECT_EQ(q->Value(row, 92), 2 * r.wins + r.overtimeLosses + 2 * r.overtimeWins + r.ties) << t;
      EXPECT_EQ(q->Value(row, 86), r.wins + r.losses + r.ties + r.overtimeWins + r.overtimeLosses);
      EXPECT_EQ(q->Value(row, 87), r.goalsFor);
      // Column 88 counts overtime wins as wins: 4 wins and 2 overtime wins show as 6.
      EXPECT_EQ(q->Value(row, 88), r.wins + r.overtimeWins);
    }
    StatsCell name;
    ASSERT_TRUE(q->GetRow(0, 84, &name));
    EXPECT_EQ(name.type, STATS_CELL_TEXT);
    EXPECT_NE(name.text[0], 0);
  }
}

TEST_F(StatsQueryTest, ZeroDivisorsGiveZeroNotInfinityOrNaN) {
  auto q = query(STATS_QUERY_STANDINGS);
  const struct {
    int32_t team;
    int column;
  } cases[] = {{0, 109}, {0, 110}, {5, 110}, {1, 111}};
  for (const auto& c : cases) {
    StatsCell cell;
    ASSERT_TRUE(q->GetRow(rowOfTeam(*q, c.team), c.column, &cell));
    EXPECT_EQ(cell.type, STATS_CELL_FLOAT);
    // NaN is unequal to everything and infinity is not 0, so one equality check rules out both.
    EXPECT_EQ(cell.real, 0.0f) << c.team << " " << c.column;
  }
  // The standings rows keep no shot count: column 111 of a stored season is 0.
  // With shots it is goals for x 100 / shots, and 0 without games.
  StatsTeamRow row;
  // The single win also gives the row its one game; without a game the column would show 0
  // whatever the goals and shots.
  row.stats.wins = 1;
  row.stats.goalsFor = 52;
  // working[0] is the shot count column 111 divides by: 52 x 100 / 102 is about 50.98.
  row.stats.working[0] = 102;
  StatsCell shooting;
  ASSERT_TRUE(StatsQuery_TeamColumn(row, 111, &shooting));
  EXPECT_FLOAT_EQ(shooting.real, 52.0f * 100.0f / 102.0f);
  // Goals and shots stay in place, so the 0 that follows can only come from having no games.
  row.stats.wins = 0;
  ASSERT_TRUE(StatsQuery_TeamColumn(row, 111, &shooting));
  EXPECT_EQ(shooting.real, 0.0f);

  StatsPlayerRow goalie;
  goalie.record.position = LEAGUE_POSITION_GOALIE;
  goalie.stats.goalsAgainst = 3;  // goals without shots or time
  // Column 78 has two answers for zero shots: 0 here, where 3 goals went in, and 1 for the idle
  // goalie below, who let in none.
  for (int column : {76, 78}) {
    StatsCell cell;
    ASSERT_TRUE(StatsQuery_PlayerColumn(goalie, column, &cell));
    EXPECT_EQ(cell.real, 0.0f) << column;
  }
  StatsPlayerRow idle;
  idle.record.position = LEAGUE_POSITION_GOALIE;
  StatsCell cell;
  ASSERT_TRUE(StatsQuery_PlayerColumn(idle, 78, &cell));
  EXPECT_EQ(cell.real, 1.0f) << "no shots and no goals: a clean sheet";
  ASSERT_TRUE(StatsQuery_PlayerColumn(idle, 79, &cell));
  EXPECT_EQ(cell.real, 0.0f) << "minutes per game without games";
}

TEST_F(StatsQueryTest, EveryKindLoadsItsRows) {
  // Kind 3: every rostered player of the structure; the default filter keeps skaters.
  auto players = query(STATS_QUERY_PLAYERS);
  const int32_t skaters = players->GetRowCount();
  // Filter 3 shows goalies only. Setting it replaces the default skater filter on the same loaded
  // rows, so no new query is needed.
  players->SetFilter(STATS_FILTER_POSITION, 3);
  const int32_t goalies = players->GetRowCount();
  players->ClearFilter(STATS_FILTER_POSITION);
  int32_t rostered = 0;
  for (int32_t t = 0; t < TEAMS; ++t) rostered += rosterSize(t);
  EXPECT_EQ(players->GetRowCount(), rostered);
  // Skaters and goalies must split the rosters with no player in both groups or in neither.
  EXPECT_EQ(skaters + goalies, rostered);
  EXPECT_GT(goalies, 0);
  LeaguePlayerInfoReader list;
  list.ListPlayers(0);
  // The fourth listed player: place 3 selects him here and selects his fixture record below.
  const int32_t first = list.GetListedIndex(3);
  // Without this flag the loop would pass even if the player were in no row.
  bool seen = false;
  for (int32_t row = 0; row < players->GetRowCount(); ++row) {
    if (players->Value(row, 43) != first) continue;
    seen = true;
    const LeaguePlayerStats s = PlayerRecord(first, 3, 0);
    EXPECT_EQ(players->Value(row, 47), s.goals);
    EXPECT_EQ(players->Value(row, 48), s.assists);
    EXPECT_EQ(players->Value(row, 49), s.goals + s.assists);
  }
  EXPECT_TRUE(seen);

  // One team's kinds.
  for (int kind : {STATS_QUERY_ROSTER, STATS_QUERY_ROSTER_UNBOOSTED}) {
    auto roster = query(kind, 0, 4);
    // The default filter hides goalies, while rosterSize counts them, so it has to go before the
    // counts are compared.
    roster->ClearFilter(STATS_FILTER_POSITION);
    EXPECT_EQ(roster->GetRowCount(), rosterSize(4)) << kind;
    for (int32_t row = 0; row < roster->GetRowCount(); ++row) EXPECT_EQ(roster->Value(row, 9), 4);
  }
  auto expiring = query(STATS_QUERY_EXPIRING, 0, 4);
  expiring->ClearFilter(STATS_FILTER_POSITION);
  // Only the limit is checked: an expiring row has at most 0 in column 17. A team with no such
  // rows passes too.
  for (int32_t row = 0; row < expiring->GetRowCount(); ++row) EXPECT_LE(expiring->Value(row, 17), 0);
  auto contracts = query(STATS_QUERY_CONTRACTS, 0, 4);
  contracts->ClearFilter(STATS_FILTER_POSITION);
  // The contract list may be longer than the roster but not shorter.
  EXPECT_GE(contracts->GetRowCount(), rosterSize(4));
  for (int32_t row = 0; row < contracts->GetRowCount(); ++row) {
    EXPECT_GE(contracts->Value(row, 18), 0);
    EXPECT_LE(contracts->Value(row, 18), 3);
  }

  // The league-wide lists, counted against their own readers.
  auto agents = query(STATS_QUERY_FREE_AGENTS);
  agents->ClearFilter(STATS_FILTER_POSITION);
  LeagueFreeAgentsReader free;
  free.ReadAll();
  EXPECT_EQ(agents->GetRowCount(), free.Count());
  auto managers = query(STATS_QUERY_MANAGERS);
  LeagueGMInfoReader gms;
  gms.ReadSorted(0);
  EXPECT_EQ(managers->GetRowCount(), gms.Count());
  auto prospects = query(STATS_QUERY_PROSPECTS);
  LeagueRookieInfoReader rookies;
  rookies.ReadRookiesByPosition(1);
  // The list number 1 must match the position given to the reader for the counts to agree.
  EXPECT_EQ(prospects->ProspectCount(1), rookies.Count());
  EXPECT_EQ(prospects->GetRowCount(), 0) << "prospects are read by list";
  EXPECT_EQ(query(STATS_QUERY_EMPTY)->GetRowCount(), 0);
  auto shipped = query(STATS_QUERY_SHIPPED);
  LeaguePlayerInfoReader money;
  money.ListMoneyTableIndexes();
  // The money table is only an upper bound, as the query may show fewer rows than the table has
  // entries.
  EXPECT_LE(shipped->GetRowCount(), money.MoneyTableCount());
  EXPECT_GT(shipped->GetRowCount(), 0);
}

TEST_F(StatsQueryTest, TheNodeFilterKeepsTheTeamsOfOneNode) {
  auto players = query(STATS_QUERY_PLAYERS);
  LeagueTeamStructure structure;
  StatsQuery_GetStructure(&structure, 0);
  // Node 1 is the first conference; a node past the tree is one team, by id.
  const LeagueTeamStructure* conference = structure.Child(0);
  ASSERT_NE(conference, nullptr);
  std::set<int32_t> teams;
  for (int i = 0; i < conference->CountTeams(); ++i) teams.insert(conference->GetTeamByIndex(i));
  players->SetFilter(STATS_FILTER_NODE, 1);
  // The loop below would pass on an empty result, so rows are required first.
  ASSERT_GT(players->GetRowCount(), 0);
  for (int32_t row = 0; row < players->GetRowCount(); ++row) EXPECT_EQ(teams.count(players->Value(row, 9)), 1u);
  // What remains past the node count is a place among the sorted teams: CountNodes() + 2 leaves 2,
  // hence GetSortedTeam(2).
  players->SetFilter(STATS_FILTER_NODE, structure.CountNodes() + 2);
  ASSERT_GT(players->GetRowCount(), 0);
  for (int32_t row = 0; row < players->GetRowCount(); ++row)
    EXPECT_EQ(players->Value(row, 9), structure.GetSortedTeam(2));
  auto standings = query(STATS_QUERY_STANDINGS);
  standings->SetFilter(STATS_FILTER_NODE, 1);
  EXPECT_EQ(standings->GetRowCount(), conference->CountTeams());
  // Clearing the filter must bring back the hidden teams, which shows that filtering discards no
  // rows.
  standings->ClearFilter(STATS_FILTER_NODE);
  EXPECT_EQ(standings->GetRowCount(), TEAMS);
}

TEST_F(StatsQueryTest, RowsAndColumnsOutOfRangeLeaveTheOutputAlone) {
  auto players = query(STATS_QUERY_PLAYERS);
  auto standings = query(STATS_QUERY_STANDINGS);
  // The row cases sit just outside the range: the row count itself and -1. The columns include
  // numbers inside the general span, such as 31 for players and 82 for standings, that give no
  // cell.
  const struct {
    const StatsQuery* q;
    int32_t row;
    int column;
  } cases[] = {{players.get(), players->GetRowCount(), 0}, {players.get(), -1, 0}, {players.get(), 0, 31},
               {players.get(), 0, 999},  {standings.get(), TEAMS, 92}, {standings.get(), 0, 82},
               {standings.get(), 0, -5}};
  for (const auto& c : cases) {
    StatsCell cell;
    // The cell starts with a known type and value, so a write made before the failure is noticed
    // would show.
    cell.type = STATS_CELL_INTEGER;
    cell.integer = 1234;
    EXPECT_FALSE(c.q->GetRow(c.row, c.column, &cell)) << c.row << " " << c.column;
    EXPECT_EQ(cell.type, STATS_CELL_INTEGER);
    EXPECT_EQ(cell.integer, 1234);
  }
  StatsPlayerRow goalie;
  goalie.record.position = LEAGUE_POSITION_GOALIE;
  // The skater keeps the row's default position, which must not be the goalie's.
  StatsPlayerRow skater;
  StatsCell cell;
  EXPECT_FALSE(StatsQuery_PlayerColumn(goalie, 55, &cell)) << "a skater-only column gives a goalie nothing";
  EXPECT_FALSE(StatsQuery_PlayerColumn(skater, 70, &cell)) << "and a goalie-only one a skater nothing";
}

TEST(StatsQueryPositions, TheFilterValuesKeepTheirGroups) {
  // Positions 0 centre, 1 and 2 wings, 3 defence, 4 goalie.
  const struct {
    // Filters 4 to 7 select the same groups as 0 to 3 but need the rookie flag as well; -1 and 8
    // both keep everyone.
    int32_t filter;
    std::vector<bool> kept;  // positions 0-4 without, then with, the rookie flag
  } cases[] = {
      {-1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {8, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {0, {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}},  {1, {1, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
      {2, {0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},  {3, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {4, {0, 0, 0, 0, 0, 1, 1, 1, 1, 0}},  {5, {0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
      {6, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},  {7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& c : cases)
    for (int i = 0; i < 10; ++i) {
      // The index packs position and flag: 8 is position 3 with the rookie flag, 3 the same
      // position without it.
      LeaguePlayerRecord record{};
      record.position = int8_t(i % 5);
      record.rookie = int8_t(i / 5);
      EXPECT_EQ(StatsQuery_KeepsPosition(record, c.filter), c.kept[size_t(i)]) << c.filter << " " << i;
    }
}
