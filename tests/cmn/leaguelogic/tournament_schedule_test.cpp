/*
 * Checks how a tree of pools becomes a list of home and away pairings, and how that list is spread
 * over calendar days as stored games. The plain tests look at the pairing list alone, picking
 * random seeds by their first draw so that a wanted case is certain to come up. The TournamentDays
 * tests pass the pairings on to the day filler and read the games back from the league records,
 * grouped by date. The last test sets up a whole tournament season and compares its stored games
 * with the period that follows them.
 */
#include "cmn/leaguelogic/tournament_schedule.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/math/runtime_rand.h"
#include "platform/text/date.h"

namespace {

// Month and day are both handed over counting from zero, so october(13) passes month 9 and day 12.
// byDay passes the month and day of a game record unchanged, and the two agree because the records
// count the same way.
uint16_t october(int day) { return DATE_fromymd(nullptr, 2003, 9, day - 1); }

LeagueTeamStructure pools(const std::vector<std::vector<int32_t>>& groups) {
  std::vector<LeagueTeamStructure> children(groups.size());
  for (size_t i = 0; i < groups.size(); ++i) {
    children[i].SetName(i == 0 ? "POOL_A" : "POOL_B");
    children[i].SetTeams(int32_t(groups[i].size()), groups[i].data());
  }
  LeagueTeamStructure root;
  root.SetName("TOURNAMENT");
  root.SetChildren(int32_t(children.size()), children.data());
  return root;
}

// The draw must lie in 0 to 3, since no remainder of 4 can match another value and the search
// would not end.
std::vector<TournamentPair> pairsWithDraw(const LeagueTeamStructure& tree, int32_t cycles, int draw) {
  // Seeds until the generator's first draw modulo 4 is the wanted one.
  for (uint32_t seed = 1;; ++seed) {
    RuntimeRandom probe;
    probe.Seed(seed);
    if (probe.Next() % 4 == draw) {
      // The probe has already used up its first draw, so a fresh generator with the same seed is
      // needed to give that draw to the pairing code.
      RuntimeRandom random;
      random.Seed(seed);
      return LeagueTournament_Pairs(tree, cycles, &random);
    }
  }
}

// Puts the smaller team first, so 12-10 and 10-12 become one entry. A repeated pairing vanishes in
// the set, which is why callers check the size of the list as well.
std::set<std::pair<int32_t, int32_t>> unordered(const std::vector<TournamentPair>& pairs) {
  std::set<std::pair<int32_t, int32_t>> out;
  for (const TournamentPair& p : pairs) out.insert({std::min(p.home, p.away), std::max(p.home, p.away)});
  return out;
}

TEST(TournamentSchedule, EveryDrawGivesEachPairingOnceAndASecondCycleSwapsSides) {
  const LeagueTeamStructure tree = pools({{0, 1, 2, 3}, {4, 5, 6, 7}});
  std::set<std::pair<int32_t, int32_t>> expected;
  // Each pool of four has 4 * 3 / 2 = 6 pairings, 12 for both, and no pairing crosses the pools.
  for (int32_t pool : {0, 4})
    for (int32_t a = 0; a < 4; ++a)
      for (int32_t b = a + 1; b < 4; ++b) expected.insert({pool + a, pool + b});
  for (int draw = 0; draw < 4; ++draw) {
    SCOPED_TRACE(draw);
    const std::vector<TournamentPair> one = pairsWithDraw(tree, 1, draw);
    ASSERT_EQ(one.size(), 12u);
    EXPECT_EQ(unordered(one), expected);
    RuntimeRandom random;
    random.Seed(5);
    const std::vector<TournamentPair> two = LeagueTournament_Pairs(tree, 2, &random);
    ASSERT_EQ(two.size(), 24u);
    // Each pairing of the second cycle is its first-cycle pairing reversed.
    std::map<std::pair<int32_t, int32_t>, int32_t> homes;
    // Remembers the home team of each first-cycle pairing under its ordered pair, so the second
    // twelve entries can be looked up whichever side is at home.
    for (size_t i = 0; i < 12; ++i) homes[{std::min(two[i].home, two[i].away), std::max(two[i].home, two[i].away)}] = two[i].home;
    for (size_t i = 12; i < 24; ++i) {
      const auto key = std::make_pair(std::min(two[i].home, two[i].away), std::max(two[i].home, two[i].away));
      EXPECT_NE(homes[key], two[i].home) << two[i].home << "-" << two[i].away;
    }
  }
}

// Draw 0 leaves the team order as given. A team meets the ones after it in turn, and the home side
// alternates along that row: 10 is at home to 11, away to 12 and at home to 13. Only the six
// pairings of the first pool are compared.
TEST(TournamentSchedule, AnUnrotatedPoolListsItsPairingsInOrderWithAlternatingHomes) {
  const std::vector<TournamentPair> pairs = pairsWithDraw(pools({{10, 11, 12, 13}, {20, 21, 22, 23}}), 1, 0);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{10, 11}, {12, 10}, {10, 13},
                                                             {11, 12}, {13, 11}, {12, 13}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(pairs[i].home, expected[i].first) << i;
    EXPECT_EQ(pairs[i].away, expected[i].second) << i;
  }
}

class TournamentDays : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    Empty("'HCSL'");
  }
  // Groups the stored games by date number. The map is sorted, so its last key is the last day
  // with a game.
  static std::map<uint16_t, std::vector<LeagueGameRecord>> byDay() {
    LeagueGameReader reader;
    reader.ReadAllGames();
    std::map<uint16_t, std::vector<LeagueGameRecord>> days;
    for (int32_t i = 0; i < reader.Count(); ++i)
      days[DATE_fromymd(nullptr, 2003, reader.Games()[i].month, reader.Games()[i].day)].push_back(reader.Games()[i]);
    return days;
  }
};

// Twelve pairings among eight teams at four games a day need 12 / 4 = 3 days, and the filler
// returns the last of them.
TEST_F(TournamentDays, TwoPoolsOfFourPlayFourGamesOnEachOfThreeDays) {
  RuntimeRandom random;
  random.Seed(9);
  const std::vector<TournamentPair> pairs = LeagueTournament_Pairs(pools({{0, 1, 2, 3}, {4, 5, 6, 7}}), 1, &random);
  EXPECT_EQ(LeagueTournament_FillDays(pairs, 8), october(13));
  const auto days = byDay();
  ASSERT_EQ(days.size(), 3u);
  for (int d : {9, 11, 13}) {
    SCOPED_TRACE(d);
    ASSERT_EQ(days.count(october(d)), 1u);
    const std::vector<LeagueGameRecord>& games = days.at(october(d));
    ASSERT_EQ(games.size(), 4u);
    // Four games have eight places for teams, so eight different ids mean that nobody appears
    // twice on this day.
    std::set<int32_t> teams;
    for (const LeagueGameRecord& g : games) {
      teams.insert(g.home);
      teams.insert(g.away);
      EXPECT_EQ(g.round, 0);
      EXPECT_EQ(g.state, 0);
    }
    EXPECT_EQ(teams.size(), 8u) << "each team plays once a day";
  }
}

// Totals come from the pool sizes: 3 + 3 = 6, 10 + 1 = 11, and 10 for a single pool of five.
TEST_F(TournamentDays, PoolsThatCannotFillADayStillEnd) {
  const struct {
    std::vector<std::vector<int32_t>> groups;
    size_t games;
  } cases[] = {
      {{{0, 1, 2}, {3, 4, 5}}, 6},     // odd pools: a team rests every day
      {{{0, 1, 2, 3, 4}, {5, 6}}, 11},  // uneven pools
      {{{0, 1, 2, 3, 4}}, 10},          // one pool without children
  };
  for (const auto& c : cases) {
    // The cases write to the same table, so the games of the case before must go or they would be
    // counted again.
    Empty("'HCSL'");
    RuntimeRandom random;
    random.Seed(3);
    // A single group is set on the root itself, which covers a tree that has teams but no child
    // pools.
    LeagueTeamStructure tree = c.groups.size() == 1 ? LeagueTeamStructure() : pools(c.groups);
    if (c.groups.size() == 1) tree.SetTeams(int32_t(c.groups[0].size()), c.groups[0].data());
    int32_t teams = 0;
    for (const auto& g : c.groups) teams += int32_t(g.size());
    const uint16_t last = LeagueTournament_FillDays(LeagueTournament_Pairs(tree, 1, &random), teams);
    size_t games = 0;
    const auto days = byDay();
    for (const auto& [day, list] : days) {
      games += list.size();
      // Integer division gives the most games possible without a team playing twice: five teams
      // allow two a day.
      EXPECT_LE(list.size(), size_t(teams / 2));
      // Playing days are two apart counted from 9 October, even when a day could not be filled.
      EXPECT_EQ((day - october(9)) % 2, 0);
    }
    EXPECT_EQ(games, c.games);
    EXPECT_EQ(last, days.rbegin()->first);
  }
}

TEST_F(TournamentDays, TheTournamentStartsItsKnockOutOnTheLastPoolDay) {
  Empty("'KSTL'");
  LeagueSeasonType5 tournament;
  tournament.SetUpSeason(LeagueSettings());
  // 16 teams in two pools of eight: 56 games, at most 8 a day.
  const auto days = byDay();
  size_t games = 0;
  for (const auto& [day, list] : days) games += list.size();
  EXPECT_EQ(games, 56u);
  EXPECT_GE(days.size(), 7u);
  uint16_t start = 0, end = 0;
  // Period 8 has to start and end on the last day that holds a pool game, so it depends on the
  // games being scheduled first.
  ASSERT_TRUE(LeaguePeriodReader().ReadPeriod(8, &start, &end));
  EXPECT_EQ(start, days.rbegin()->first);
  EXPECT_EQ(end, start);
}

}  // namespace
