/*
 * Tests the ordering of player and team rows, where a sort rearranges a list of row indexes and
 * leaves the rows themselves untouched. Awkward rows are run through the comparators to prove them
 * usable for sorting, and small hand-made sets pin down tie-breaks and the figure a column sorts
 * by. Team order by points depends on point values shared across the program, so the tests that
 * rely on them set them first. The last two tests sort whole queries over the fixture league and
 * compare the result with its records and team tree.
 */
#include "cmn/leaguelogic/stats_sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "cmn/leaguelogic/stats_fixture.h"

namespace {

// Names are cut to fit their arrays and always terminated. The fields not set here keep the row's
// defaults.
StatsPlayerRow player(const char* first, const char* last, int32_t position) {
  StatsPlayerRow row;
  std::snprintf(row.record.firstName, sizeof row.record.firstName, "%s", first);
  std::snprintf(row.record.lastName, sizeof row.record.lastName, "%s", last);
  row.record.position = int8_t(position);
  return row;
}

// Overtime losses, ties and shots keep their defaults; a test that needs them sets them
// afterwards.
StatsTeamRow team(int32_t id, int32_t wins, int32_t overtimeWins, int32_t losses, int32_t goalsFor) {
  StatsTeamRow row;
  row.stats.teamIndex = id;
  row.stats.wins = wins;
  row.stats.overtimeWins = overtimeWins;
  row.stats.losses = losses;
  row.stats.goalsFor = goalsFor;
  return row;
}

// The starting order 0, 1, 2 and so on; a sort that changes nothing returns it as it was.
std::vector<int32_t> identity(size_t n) {
  std::vector<int32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = int32_t(i);
  return order;
}

// Rows made to trip a comparator: equal names, names that are prefixes of
// others, a goalie among skaters, zero shots, zero minutes, unrated (255)
// ratings and equal figures.
std::vector<StatsPlayerRow> awkwardPlayers() {
  // The seed is fixed, so a failing column fails again on the next run.
  std::mt19937 random(7);
  const char* firsts[] = {"A", "Ab", "Ac", "Ab", "", "Abc", "B", "A"};
  const char* lasts[] = {"Smith", "Smit", "Smith", "Smithe", "Smith", "", "Smit", "Smith"};
  std::vector<StatsPlayerRow> rows;
  for (int i = 0; i < 16; ++i) {
    // Stepping the last names by 3 pairs them differently from the first names, yet rows 8 apart
    // repeat a full name: rows 0 and 8 are both "A Smith", at positions 0 and 3.
    StatsPlayerRow row = player(firsts[i % 8], lasts[(i * 3) % 8], i % 5);
    std::snprintf(row.teamAbbreviation, sizeof row.teamAbbreviation, "%s", i % 3 ? "AB" : "A");
    // About a third of the ratings are 255 and the rest lie between 0 and 3, so unrated, level and
    // differing values all meet in each column.
    for (int r = 0; r < LEAGUE_PLAYER_RATING_COUNT; ++r) row.record.ratings[r] = uint8_t(random() % 3 == 0 ? 255 : random() % 4);
    row.record.overall = uint8_t(i % 3);
    // The cast comes before the subtraction because the generator's numbers are unsigned; taking 2
    // from an unsigned 0 would wrap around. The range is -2 to 2.
    row.record.morale = int8_t(int(random() % 5) - 2);
    row.stats.gamesPlayed = i % 4 == 0 ? 0 : int32_t(random() % 3);
    row.stats.goals = int32_t(random() % 3);
    row.stats.assists = int32_t(random() % 3);
    // Odd rows have no shots but may have goals, which gives ratio columns a zero divisor under a
    // non-zero figure.
    row.stats.shots = i % 2 ? 0 : int32_t(random() % 3);
    // Only each third row can have time, in whole minutes: 0, 60 or 120 seconds.
    row.stats.timeOnIce = i % 3 ? 0 : 60 * int32_t(random() % 3);
    row.stats.goalieSeconds = i % 3 ? 0 : 60 * int32_t(random() % 3);
    row.stats.goalsAgainst = int32_t(random() % 3);
    row.stats.shotsAgainst = i % 2 ? 0 : int32_t(random() % 3);
    row.stats.counterF002 = int32_t(random() % 2);
    row.stats.counterF003 = int32_t(random() % 2);
    row.age = int32_t(random() % 3);
    rows.push_back(row);
  }
  return rows;
}

// The team counterpart: repeated, empty and prefix names with figures from tiny ranges, so that
// many teams are level on a key and some divisors are 0.
std::vector<StatsTeamRow> awkwardTeams() {
  std::mt19937 random(11);
  const char* names[] = {"North", "Nor", "North", "", "Northe", "N"};
  std::vector<StatsTeamRow> rows;
  for (int i = 0; i < 14; ++i) {
    StatsTeamRow row = team(i, int32_t(random() % 3), int32_t(random() % 2), int32_t(random() % 3),
                            int32_t(random() % 3));
    std::snprintf(row.stats.name, sizeof row.stats.name, "%s", names[i % 6]);
    row.stats.overtimeLosses = int32_t(random() % 2);
    row.stats.ties = int32_t(random() % 2);
    row.stats.powerPlays = int32_t(random() % 2);
    // Power-play goals need a power play, but the short-handed goals below are drawn regardless,
    // so they can stand over a zero count.
    row.stats.powerPlayGoalsFor = row.stats.powerPlays ? int32_t(random() % 2) : 0;
    row.stats.timesShortHanded = int32_t(random() % 2);
    row.stats.shortHandedGoalsFor = int32_t(random() % 2);
    row.stats.working[0] = int32_t(random() % 3);
    rows.push_back(row);
  }
  return rows;
}

// Irreflexive, asymmetric and transitive, with transitive incomparability.
template <typename Row, typename Before>
void expectStrictWeakOrder(const std::vector<Row>& rows, Before before, int column) {
  const size_t n = rows.size();
  for (size_t a = 0; a < n; ++a) {
    // A fatal failure leaves only this helper, so the caller goes on to its own sort checks.
    ASSERT_FALSE(before(column, rows[a], rows[a])) << column;
    for (size_t b = 0; b < n; ++b) {
      const bool ab = before(column, rows[a], rows[b]), ba = before(column, rows[b], rows[a]);
      ASSERT_FALSE(ab && ba) << column << " " << a << " " << b;
      // Every triple is tried, which costs n cubed: 4096 triples for 16 players, for each column.
      for (size_t c = 0; c < n; ++c) {
        const bool bc = before(column, rows[b], rows[c]);
        if (ab && bc) {
          ASSERT_TRUE(before(column, rows[a], rows[c])) << column << " " << a << b << c;
        }
        // Two rows are level when neither goes before the other, and being level must carry over.
        // Comparing by prefix alone breaks this: "Ab" is level with "A" and "A" with "Ac", yet
        // "Ab" goes before "Ac". The standard sorts have undefined behaviour with such a
        // comparator.
        const bool equalAB = !ab && !ba;
        const bool equalBC = !bc && !before(column, rows[c], rows[b]);
        const bool equalAC = !before(column, rows[a], rows[c]) && !before(column, rows[c], rows[a]);
        if (equalAB && equalBC) {
          ASSERT_TRUE(equalAC) << column << " " << a << b << c;
        }
      }
    }
  }
}

}  // namespace

TEST(StatsSort, CompareTextCallsAPrefixEqualAndTheSortsOrderItByLength) {
  EXPECT_EQ(StatsSorter_CompareText("Ab", "A"), 0);
  EXPECT_EQ(StatsSorter_CompareText("A", "Ac"), 0);
  EXPECT_EQ(StatsSorter_CompareText("Ab", "Ac"), -1);
  // The byte E9 is 233 unsigned, above 'z' at 122; as a signed char it would be -23 and sort
  // first.
  EXPECT_EQ(StatsSorter_CompareText("\xE9", "z"), 1) << "bytes compare unsigned";
  EXPECT_EQ(StatsSorter_CompareText("", ""), 0);
  // There is one shared sorter, which is why the column of the latest sort can be read back from
  // it below.
  EXPECT_EQ(StatsSorter_Get(), StatsSorter_Get());
  // Column 1: first names fully, then last names fully.
  const std::vector<StatsPlayerRow> rows = {player("Ac", "Z", 0), player("Ab", "Y", 0), player("A", "X", 0),
                                            player("Ab", "Ya", 0), player("Ab", "Y", 1)};
  std::vector<int32_t> order = identity(rows.size());
  StatsBrain_SortPlayers(1, rows, &order);
  EXPECT_EQ(StatsSorter_Get()->column, 1);
  std::vector<std::string> names;
  for (int32_t i : order) names.push_back(std::string(rows[size_t(i)].record.firstName) + rows[size_t(i)].record.lastName);
  // The full order is AX, AbY, AbY, AbYa, AcZ. Places 1 and 2 read alike, so only the others tell
  // anything.
  EXPECT_EQ(names[0], "AX");
  EXPECT_EQ(names[3], "AbYa");
  EXPECT_EQ(names[4], "AcZ");
  // Columns 0 and 2: last names, then first names.
  order = identity(rows.size());
  StatsBrain_SortPlayers(0, rows, &order);
  // By last name X comes first, which is row 2, and Z last, which is row 0.
  EXPECT_EQ(order.front(), 2);
  EXPECT_EQ(order.back(), 0);
}

TEST(StatsSort, EveryComparatorIsAStrictWeakOrdering) {
  // The point values outlive a test, so they are set here rather than left to whatever ran before.
  LeagueStandings_SetPointValues(2, 1, 2, 1);
  const std::vector<StatsPlayerRow> players = awkwardPlayers();
  for (int column = 0; column <= 85; ++column) {
    SCOPED_TRACE(column);
    expectStrictWeakOrder(players, StatsBrain_PlayerBefore, column);
    std::vector<int32_t> order = identity(players.size());
    StatsBrain_SortPlayers(column, players, &order);
    // Neighbours may be level, so the check is that no row belongs before the one ahead of it, not
    // that each is strictly later.
    for (size_t i = 1; i < order.size(); ++i)
      EXPECT_FALSE(StatsBrain_PlayerBefore(column, players[size_t(order[i])], players[size_t(order[i - 1])]));
  }
  const std::vector<StatsTeamRow> teams = awkwardTeams();
  // Columns 80 to 85 are tried for both kinds of row, since each kind has its own comparator
  // function.
  for (int column = 80; column <= 123; ++column) {
    SCOPED_TRACE(column);
    expectStrictWeakOrder(teams, StatsBrain_TeamBefore, column);
    std::vector<int32_t> order = identity(teams.size());
    StatsBrain_SortTeams(column, teams, &order);
    for (size_t i = 1; i < order.size(); ++i)
      EXPECT_FALSE(StatsBrain_TeamBefore(column, teams[size_t(order[i])], teams[size_t(order[i - 1])]));
  }
}

TEST(StatsSort, ColumnsWithoutAComparatorKeepTheOrder) {
  // Rows that differ in nearly every field are used, so sorting by some stray key would be likely
  // to disturb the order.
  const std::vector<StatsPlayerRow> players = awkwardPlayers();
  for (int column : {9, 26, 31, 32, 43, 44, 45, 77, 80, 81, 82, 83, 84}) {
    std::vector<int32_t> order = identity(players.size());
    StatsBrain_SortPlayers(column, players, &order);
    EXPECT_EQ(order, identity(players.size())) << column;
  }
}

TEST(StatsSort, RowsLevelOnTheKeyKeepTheirOrder) {
  // Forty skaters without statistics: every numeric column's key is level.
  std::vector<StatsPlayerRow> rows;
  // Many std::sort implementations use insertion sort on short ranges, up to 16 elements in
  // libstdc++, and would keep level rows in order by chance. Forty rows go past that.
  for (int i = 0; i < 40; ++i) rows.push_back(player("Same", "Name", 0));
  for (int column : {46, 49, 54, 76, 78, 109}) {
    std::vector<int32_t> order = identity(rows.size());
    // Starting from the reversed order shows that level rows keep the order they came in, not the
    // order of their indexes.
    std::reverse(order.begin(), order.end());
    std::vector<int32_t> expected = order;
    StatsBrain_SortPlayers(column, rows, &order);
    EXPECT_EQ(order, expected) << column;
  }
  std::vector<StatsTeamRow> teams;
  // The teams are level on points, wins and goals for, and differ only in their id.
  for (int32_t t = 0; t < 40; ++t) teams.push_back(team(t, 3, 0, 3, 10));
  std::vector<int32_t> order = identity(teams.size());
  StatsBrain_SortTeams(92, teams, &order);
  EXPECT_EQ(order, identity(teams.size()));
}

TEST(StatsSort, PassingComparesEachPlayersOwnPassingRating) {
  std::vector<StatsPlayerRow> rows = {player("G", "One", 4), player("S", "Two", 0), player("G", "Three", 4),
                                      player("S", "Four", 3)};
  // Passing is skater element 8 and goalie element 12.
  const int32_t passing[] = {30, 20, 10, 40};
  for (size_t i = 0; i < rows.size(); ++i) {
    const int element = rows[i].record.position == LEAGUE_POSITION_GOALIE ? 12 : 8;
    // Elements count from 1 and the array from 0, so element 12 is ratings[11].
    rows[i].record.ratings[element - 1] = uint8_t(passing[i]);
    // 49 is higher than every real figure here. Reading element 8 for all players would put both
    // goalies in front and give 0, 2, 3, 1.
    rows[i].record.ratings[(element == 8 ? 12 : 8) - 1] = 49;  // the other layout's element
  }
  std::vector<int32_t> order = identity(rows.size());
  StatsBrain_SortPlayers(27, rows, &order);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 0, 1, 2}));
}

TEST(StatsSort, LevelTeamsGoByWinsWithOvertimeWinsThenGoalsFor) {
  // Each on 12 points: 6 wins, 5 + 1 overtime win, 4 + 2 overtime wins with more goals.
  std::vector<StatsTeamRow> rows = {team(0, 6, 0, 0, 10), team(1, 5, 0, 0, 50), team(2, 4, 2, 0, 11),
                                    team(3, 5, 1, 0, 30)};
  // Two ties bring team 1 to 5 x 2 + 2 = 12 points, level with the rest but with only 5 wins.
  rows[1].stats.ties = 2;
  LeagueStandings_SetPointValues(2, 1, 2, 1);
  std::vector<int32_t> order = identity(rows.size());
  StatsBrain_SortTeams(92, rows, &order);
  // Teams 3, 2 and 0 have 6 wins each and go by goals, 30, 11 and 10. Team 1 comes last despite
  // its 50 goals, because wins are compared first.
  EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 0, 1}));
}

TEST(StatsSort, Column111SortsByTheValueItShows) {
  // Goals for per 100 shots: 10 against 30. Short-handed goals per time short-handed would say 50 against 10.
  std::vector<StatsTeamRow> rows = {team(0, 1, 0, 0, 10), team(1, 1, 0, 0, 30), team(2, 0, 0, 0, 90)};
  rows[0].stats.working[0] = 100;
  rows[0].stats.shortHandedGoalsFor = 5;
  rows[0].stats.timesShortHanded = 10;
  rows[1].stats.working[0] = 100;
  rows[1].stats.shortHandedGoalsFor = 1;
  rows[1].stats.timesShortHanded = 10;
  rows[2].stats.working[0] = 100;  // no games: 0
  std::vector<int32_t> order = identity(rows.size());
  StatsBrain_SortTeams(111, rows, &order);
  // The values are 30, 10 and 0. Without the rule for no games, team 2 would show 90 and lead.
  EXPECT_EQ(order, (std::vector<int32_t>{1, 0, 2}));
}

class StatsSortLeague : public StatsFixture {};

TEST_F(StatsSortLeague, PointsPutTheMostGoalsAndAssistsFirst) {
  StatsQuery players(STATS_QUERY_PLAYERS, YEAR, 0);
  // The best total below is taken over all players with statistics, goalies included, so the
  // default skater filter must go.
  players.ClearFilter(STATS_FILTER_POSITION);
  players.Sort(49, 1, 2);
  int32_t best = 0;
  for (int i = 0; i < PLAYERS_WITH_STATISTICS; ++i) {
    const LeaguePlayerStats s = PlayerRecord(0, i, 0);
    best = std::max(best, s.goals + s.assists);
  }
  ASSERT_GT(players.GetRowCount(), 0);
  // Only the total is compared, as several players may share the best one.
  EXPECT_EQ(players.Value(0, 47) + players.Value(0, 48), best);
  for (int32_t row = 1; row < players.GetRowCount(); ++row)
    EXPECT_GE(players.Value(row - 1, 49), players.Value(row, 49)) << row;
}

TEST_F(StatsSortLeague, DivisionOrderPutsEachConferencesDivisionLeadersFirst) {
  StatsQuery standings(STATS_QUERY_STANDINGS, YEAR, 0);
  standings.Sort(STATS_DIVISION_ORDER, 1, 2);
  ASSERT_EQ(standings.GetRowCount(), TEAMS);
  const LeagueTeamStructure* tree = season->GetStructure(0);
  ASSERT_NE(tree, nullptr);
  // The first row of the current conference; it moves on by the conference's size after each pass.
  int32_t place = 0;
  for (int c = 0; c < tree->ChildCount(); ++c) {
    const LeagueTeamStructure* conference = tree->Child(c);
    ASSERT_EQ(conference->ChildCount(), 3);
    // The leader of each division by points, then wins, then goals for.
    std::set<int32_t> leaders;
    for (int d = 0; d < 3; ++d) {
      const LeagueTeamStructure* division = conference->Child(d);
      int32_t best = -1;
      // Real figures are not negative, so the first team always replaces this key. Tuples compare
      // left to right, which gives points, then wins, then goals.
      std::tuple<int32_t, int32_t, int32_t> bestKey{-1, -1, -1};
      for (int i = 0; i < division->CountTeams(); ++i) {
        const int32_t t = division->GetTeamByIndex(i);
        const LeagueTeamStatsRecord r = TeamRecord(t, 0);
        const std::tuple<int32_t, int32_t, int32_t> key{2 * r.wins + r.overtimeLosses + 2 * r.overtimeWins + r.ties,
                                                        r.wins + r.overtimeWins, r.goalsFor};
        // The comparison is strict, so of two teams level on all three the one listed first stays
        // leader.
        if (key > bestKey) bestKey = key, best = t;
      }
      leaders.insert(best);
    }
    std::set<int32_t> first;
    // The three leaders are compared as a set, so their order among themselves is left open.
    for (int i = 0; i < 3; ++i) first.insert(standings.Value(place + i, 9));
    EXPECT_EQ(first, leaders) << "conference " << c;
    std::set<int32_t> members;
    for (int i = 0; i < conference->CountTeams(); ++i) members.insert(standings.Value(place + i, 9));
    // A full-size set means no team is repeated, and the check below then proves that the
    // conference fills exactly this block of rows.
    EXPECT_EQ(int(members.size()), conference->CountTeams());
    for (int i = 0; i < conference->CountTeams(); ++i)
      EXPECT_EQ(members.count(conference->GetTeamByIndex(i)), 1u);
    place += conference->CountTeams();
  }
}
