/*
 * Tests the playoff side of the schedule: writing the games of a round, deciding a series from its
 * results, advancing the winners and ranking teams for seeding. Games are written as schedule rows
 * and results as game statistics, and the schedule brain joins the two when asked about a series.
 * Each team's progress is kept as a status number in its league team row, so seeding has to come
 * before deciding where a test depends on it. Structures carry the teams from round to round, with
 * their order standing for the seeds. The ranking test at the end runs on a whole league with
 * standings.
 */
#include "cmn/leaguelogic/schedule_brain.h"

#include <memory>
#include <vector>

#include "cmn/db_/db_manager.h"
#include "cmn/league/league_playoffs.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/stats_fixture.h"
#include "cmn/leaguelogic/stats_query.h"
#include "platform/text/date.h"
#include "tdb/code.h"

namespace {

// Takes month and day as people write them; DATE_fromymd counts both from zero. date(4, 10)
// becomes month 3, day 9, which is 10 April.
uint16_t date(int month, int day) { return DATE_fromymd(nullptr, 2003, month - 1, day - 1); }

std::vector<int32_t> teamsOf(const LeagueTeamStructure& node) {
  std::vector<int32_t> teams;
  for (int i = 0; i < node.CountTeams(); ++i) teams.push_back(node.GetTeamByIndex(i));
  return teams;
}

// A group that holds teams directly; the order of the list is the order of the seeds.
LeagueTeamStructure node(const char* name, const std::vector<int32_t>& teams) {
  LeagueTeamStructure n;
  n.SetName(name);
  n.SetTeams(int32_t(teams.size()), teams.data());
  return n;
}

// A group that holds other groups, such as a league with its two conferences.
LeagueTeamStructure parent(const char* name, std::vector<LeagueTeamStructure> children) {
  LeagueTeamStructure n;
  n.SetName(name);
  n.SetChildren(int32_t(children.size()), children.data());
  return n;
}

// A 1 puts the team nearer the front of the list at home, a 0 its opponent. The better seed is
// therefore at home in games 1, 2, 5 and 7.
constexpr int32_t SEVEN[SERIES_PATTERN_GAMES] = {1, 1, 0, 0, 1, 0, 1};

class ScheduleBrainTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    // Tests address games by schedule row, so the schedule must start empty for the first game
    // written to be row 0.
    for (const char* table : {"'HCSL'", "'TSGL'", "'ATSL'", "'AETL'"}) Empty(table);
    // League team rows 0 to 19, whose CONT values hold the series statuses.
    for (int32_t team = 0; team < 20; ++team)
      Run("insert into 'AETL' set 'AETL'.'XDNI' = %d4 and 'AETL'.'__DI' = %d4 and 'AETL'.'ELBT' = %d4\n", team, team,
          0);
  }

  // Returns a copy of the rows, because the reader and its array end with this function.
  static std::vector<LeagueGameRecord> games() {
    LeagueGameReader reader;
    reader.ReadAllGames();
    return std::vector<LeagueGameRecord>(reader.Games(), reader.Games() + reader.Count());
  }
  // Plays schedule row `row` with the given score.
  static void Play(int32_t row, int32_t home, int32_t away) {
    // Zeroed, so overtime and shootout stay off and the score alone decides who won.
    LeagueGameStats stats{};
    stats.game = row;
    stats.home.values[LeagueStatBlock::SCORE] = home;
    stats.away.values[LeagueStatBlock::SCORE] = away;
    ASSERT_EQ(LeagueGameStatsWriter().Insert(stats), TDB_OK);
  }
  static int32_t Status(int32_t team) { return LeagueTeamInfoReader().ReadTeamCont(team); }
  // The record's month and day already count from zero and go in unchanged, unlike the arguments
  // of date().
  static uint16_t DayOf(const LeagueGameRecord& g) { return DATE_fromymd(nullptr, 2003, g.month, g.day); }
};

TEST_F(ScheduleBrainTest, SeriesGamesAlternateDaysByPairAndFollowTheHomePattern) {
  const int32_t teams[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  const uint16_t first = date(4, 10);
  EXPECT_EQ(ScheduleBrain::WriteSeriesGames(first, 7, SEVEN, 8, teams, 1), uint16_t(first + 1 + 6));
  const std::vector<LeagueGameRecord> rows = games();
  ASSERT_EQ(rows.size(), 28u);
  for (int32_t pair = 0; pair < 4; ++pair) {
    SCOPED_TRACE(pair);
    // The list is paired from both ends: pair 0 is team 17 against team 10, pair 3 is team 14
    // against team 13.
    const int32_t named = teams[7 - pair], other = teams[pair];
    for (int32_t j = 0; j < 7; ++j) {
      // Rows are written series by series, not day by day. Game 4 of the third pair is row 2 * 7 +
      // 3 = 17, played six days after the first.
      const LeagueGameRecord& g = rows[size_t(pair * 7 + j)];
      // Pairs 1 and 3 from the first day, 2 and 4 a day later; games two days apart.
      EXPECT_EQ(DayOf(g), first + pair % 2 + 2 * j);
      EXPECT_EQ(g.home, SEVEN[j] ? other : named);
      EXPECT_EQ(g.away, SEVEN[j] ? named : other);
      EXPECT_EQ(g.round, 1);
    }
  }
}

// A full regular season leaves the schedule short of room for seven-game
// series: the schedule grows, and every series of the round is written.
TEST_F(ScheduleBrainTest, ARoundOfSevenGameSeriesIsWrittenWholeIntoAFullSchedule) {
  LeagueGameWriter writer;
  LeagueGameRecord regular;
  regular.month = 2;
  regular.day = 1;
  ASSERT_TRUE(writer.InsertGame(regular));
  const uint16_t capacity = dbManager::GetTableCapacity(TDB_StoredCode("LSCH"));
  ASSERT_GT(capacity, 3);
  // Stops with three rows free, so the 28 games of the round (four series of seven) cannot fit
  // without growth.
  for (int32_t i = 1; i + 3 < capacity; ++i) {
    regular.home = i % 20;
    // One team further round the circle of 20, so no team meets itself.
    regular.away = (i + 1) % 20;
    ASSERT_TRUE(writer.InsertGame(regular)) << i;
  }
  const int32_t teams[8] = {10, 11, 12, 13, 14, 15, 16, 17};
  ScheduleBrain::WriteSeriesGames(date(4, 10), 7, SEVEN, 8, teams, 2);
  const std::vector<int32_t> rounds = [] {
    std::vector<int32_t> r;
    for (const LeagueGameRecord& g : games())
      if (g.round == 2) r.push_back(g.index);
    return r;
  }();
  EXPECT_EQ(rounds.size(), 28u);
  // 28 new games less the 3 free rows need at least 25 more.
  EXPECT_GE(dbManager::GetTableCapacity(TDB_StoredCode("LSCH")), capacity + 25);
}

TEST_F(ScheduleBrainTest, ASevenGameSeriesIsDecidedByItsFourthWin) {
  const int32_t teams[2] = {3, 4};  // team 3 is the second named: home in games 1, 2, 5, 7
  ScheduleBrain::WriteSeriesGames(date(4, 10), 7, SEVEN, 2, teams, 1);
  ScheduleBrain brain;
  int32_t winner = -1, loser = -1;
  // Even an undecided call writes statuses: with no wins both teams are set to 1.
  EXPECT_FALSE(brain.DecideSeries(3, 4, 1, 7, &winner, &loser)) << "no game played";
  EXPECT_EQ(Status(3), 1);
  EXPECT_EQ(Status(4), 1);
  // Team 3 wins games 1-4 (game 3 on the road).
  Play(0, 3, 1);
  Play(1, 5, 2);
  // Team 4 is at home in games 3 and 4, so 2-3 here and 0-1 below are wins for team 3.
  Play(2, 2, 3);
  EXPECT_FALSE(brain.DecideSeries(3, 4, 1, 7, &winner, &loser));
  EXPECT_EQ(Status(3), SERIES_STATUS_ONE_WIN_LEFT);
  EXPECT_EQ(Status(4), 1);
  Play(3, 0, 1);
  // The teams are named the other way round than before; winner and loser must not depend on that
  // order.
  ASSERT_TRUE(brain.DecideSeries(4, 3, 1, 7, &winner, &loser));
  EXPECT_EQ(winner, 3);
  EXPECT_EQ(loser, 4);
  // A decided series stores 6 plus the round for the winner and 10 plus the round for the loser,
  // here 7 and 11.
  EXPECT_EQ(Status(3), 7);
  EXPECT_EQ(Status(4), 11);
  const std::vector<LeagueGameRecord> rows = games();
  // Games 5 to 7 are no longer needed and get state 2; the four that were played keep 0.
  for (size_t j = 0; j < rows.size(); ++j) EXPECT_EQ(rows[j].state, j >= 4 ? 2 : 0) << j;
}

// Playoff games end with a winner, in overtime or the shootout (whose goal
// the final score holds); a tie, stored before they did, counts for neither
// team, and a series whose games are all played with nobody at the wins
// needed goes to the team with more wins, at equal wins to the higher seed
// (the home team of its last game). The schedule brain and the season's
// report judge a series alike.
TEST_F(ScheduleBrainTest, TiedOvertimeAndShootoutGamesInASeries) {
  // Goals of the home and the visiting side, not team numbers.
  struct Game {
    int32_t home, away;
    bool overtime, shootout;
  };
  const struct {
    const char* name;
    int32_t games;
    // Results in schedule order, fewer than `games` if the series is still going. In a series of
    // three, team 5 is home, away, home, so 1-2 in the second game is a win for it.
    std::vector<Game> played;
    int32_t winner, winsA, winsB;  // winner -1: open; A is team 5, the higher seed
  } cases[] = {
      {"one game won by the visitor in overtime", 1, {{2, 3, true, false}}, 6, 0, 1},
      {"one game won at home in the shootout", 1, {{3, 2, true, true}}, 5, 1, 0},
      {"one tied game goes to the higher seed", 1, {{2, 2, false, false}}, 5, 0, 0},
      {"a tie leaves a series of three open", 3, {{1, 1, false, false}}, -1, 0, 0},
      {"a tie, then a road win in overtime: one game left", 3, {{1, 1, false, false}, {1, 2, true, false}}, -1, 1, 0},
      {"three games, one tied: the wins are level, the higher seed goes on", 3,
       {{4, 1, false, false}, {1, 1, false, false}, {0, 2, true, false}}, 5, 1, 1},
      {"a shootout and an overtime win take a series of three", 3,
       {{3, 2, true, true}, {2, 3, true, false}}, 5, 2, 0},
      {"four wins of seven past a tie", 7,
       {{1, 1, false, false}, {5, 0, false, false}, {0, 1, true, false}, {2, 3, true, true}, {4, 3, true, false}},
       5, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same two teams in the same round, so games left from the case before
    // would be counted too.
    Empty("'HCSL'");
    Empty("'TSGL'");
    int32_t pattern[SERIES_PATTERN_GAMES] = {};
    LeaguePlayoff_SeriesPattern(c.games, pattern);
    const int32_t teams[2] = {5, 6};  // team 5 leads the list: the higher seed, at home in the last game
    ScheduleBrain::WriteSeriesGames(date(4, 10), c.games, pattern, 2, teams, 2);
    const std::vector<LeagueGameRecord> rows = games();
    for (size_t j = 0; j < c.played.size(); ++j) {
      const Game& g = c.played[j];
      LeagueGameStats stats{};
      stats.game = rows[j].index;
      stats.overtime = g.overtime;
      stats.shootout = g.shootout;
      stats.home.values[LeagueStatBlock::SCORE] = g.home;
      stats.away.values[LeagueStatBlock::SCORE] = g.away;
      ASSERT_EQ(LeagueGameStatsWriter().Insert(stats), TDB_OK);
    }
    const SeriesTally t = ScheduleBrain_TallySeries(5, 6, 2, c.games);
    EXPECT_EQ(t.winsA, c.winsA);
    EXPECT_EQ(t.winsB, c.winsB);
    EXPECT_EQ(t.winner, c.winner);
    int32_t winner = -1, loser = -1;
    // Asked with the teams reversed, the brain must reach the same verdict as the tally, even
    // where only the seed decides.
    EXPECT_EQ(ScheduleBrain().DecideSeries(6, 5, 2, c.games, &winner, &loser), c.winner >= 0);
    // An open series has no winner or loser to compare.
    if (c.winner < 0) continue;
    EXPECT_EQ(winner, c.winner);
    EXPECT_EQ(loser, c.winner == 5 ? 6 : 5);
    EXPECT_EQ(Status(c.winner), 8);
  }
}

TEST_F(ScheduleBrainTest, OpenSeriesStatusesCountWinsAndMarkTheLastOneNeeded) {
  const struct {
    int32_t round, leader, other;
  } cases[] = {{1, 4, 3}, {4, 6, 3}};
  // A status is one more than the wins: 2 wins give 3, and 3 wins give 4. In round 4 the team that
  // needs one more win gets 6 instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.round);
    Empty("'HCSL'");
    Empty("'TSGL'");
    const int32_t teams[2] = {5, 6};  // team 5 at home in games 1, 2, 5
    ScheduleBrain::WriteSeriesGames(date(4, 10), 7, SEVEN, 2, teams, c.round);
    // Home teams win games 1 to 5: team 5 leads 3-2.
    for (int32_t row = 0; row < 5; ++row) Play(row, 4, 1);
    // Both outputs may be null here, since an open series has nothing to hand back.
    EXPECT_FALSE(ScheduleBrain().DecideSeries(5, 6, c.round, 7, nullptr, nullptr));
    EXPECT_EQ(Status(5), c.leader);
    EXPECT_EQ(Status(6), c.other);
  }
}

TEST_F(ScheduleBrainTest, SeedingSetsStatusesAndCarriesTheSecondStructureAround) {
  int32_t pattern[SERIES_PATTERN_GAMES] = {1};
  const LeagueTeamStructure round = node("FINAL", {7, 8});
  const LeagueTeamStructure losers = node("LOSERS", {1, 2});
  // These two teams play in the same round but do not compete for the title, which is why they get
  // a status of their own.
  ScheduleBrain().SeedPlayoffRound(date(5, 1), 1, pattern, round, 4, &losers);
  EXPECT_EQ(Status(1), SERIES_STATUS_CARRIED);
  EXPECT_EQ(Status(2), SERIES_STATUS_CARRIED);
  // In a single game both finalists need just one win, so they start at this status before
  // anything is played.
  EXPECT_EQ(Status(7), SERIES_STATUS_FINAL_ONE_WIN_LEFT);
  EXPECT_EQ(Status(8), SERIES_STATUS_FINAL_ONE_WIN_LEFT);
  // The list [1, 7, 8, 2]: pairs (2, 1) and (8, 7), the second named at home.
  const std::vector<LeagueGameRecord> rows = games();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].home, 1);
  EXPECT_EQ(rows[0].away, 2);
  EXPECT_EQ(rows[1].home, 7);
  EXPECT_EQ(rows[1].away, 8);
  // The second pair plays a day after the first.
  EXPECT_EQ(DayOf(rows[1]), date(5, 2));
}

TEST_F(ScheduleBrainTest, AFinalDecidedWritesTheChampion) {
  int32_t pattern[SERIES_PATTERN_GAMES] = {};
  LeaguePlayoff_SeriesPattern(1, pattern);
  const LeagueTeamStructure final = parent("LEAGUE", {node("EAST", {7}), node("WEST", {8})});
  ScheduleBrain brain;
  brain.SeedPlayoffRound(date(5, 1), 1, pattern, final, 4, nullptr);
  LeagueTeamStructure winners, losers;
  // 0 means that a series is still open, 1 that the round is complete, and 2 that the final is
  // decided.
  EXPECT_EQ(brain.AdvanceRound(final, &winners, 4, 1, &losers), 0) << "the game is not played";
  Play(0, 2, 3);
  EXPECT_EQ(brain.AdvanceRound(final, &winners, 4, 1, &losers), 2);
  // The visitors won 3-2. Reading the away team from the schedule spares the test from assuming
  // which finalist was at home.
  const int32_t winner = games()[0].away;
  int32_t champion = -1;
  ASSERT_TRUE(LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion));
  EXPECT_EQ(champion, winner);
  EXPECT_EQ(teamsOf(winners), std::vector<int32_t>{winner});
  // Round 4 gives 6 + 4 = 10 for the winner and 10 + 4 = 14 for the loser.
  EXPECT_EQ(Status(winner), 10);
  EXPECT_EQ(Status(winner == 7 ? 8 : 7), 14);
}

TEST_F(ScheduleBrainTest, AOneGameFinalAgainstACarriedLoserEndsWith15And16) {
  // The statuses must be stored before the series is decided: the carried mark on the opponent
  // turns the usual 10 and 14 into 15 and 16.
  LeagueTeamInfoWriter().SetContField(8, SERIES_STATUS_CARRIED);
  LeagueTeamInfoWriter().SetContField(7, SERIES_STATUS_FINAL_ONE_WIN_LEFT);
  ScheduleGame(date(5, 1), 7, 8, 4);
  Play(0, 3, 0);
  int32_t winner = 0, loser = 0;
  ASSERT_TRUE(ScheduleBrain().DecideSeries(7, 8, 4, 1, &winner, &loser));
  EXPECT_EQ(Status(7), 15);
  EXPECT_EQ(Status(8), 16);
}

TEST_F(ScheduleBrainTest, ARoundOfTwoGroupsGivesWinnersAndLosersPerGroup) {
  const LeagueTeamStructure round = parent("LEAGUE", {node("EAST", {1, 2, 3, 4}), node("WEST", {5, 6, 7, 8})});
  int32_t pattern[SERIES_PATTERN_GAMES] = {1};
  ScheduleBrain brain;
  brain.SeedPlayoffRound(date(5, 1), 1, pattern, round, 3, nullptr);
  const std::vector<LeagueGameRecord> rows = games();
  // Each group of four is paired within itself, 1 with 4 and 2 with 3, then 5 with 8 and 6 with 7.
  ASSERT_EQ(rows.size(), 4u);
  for (int32_t row = 0; row < 4; ++row) Play(row, 1, 0);  // the top seeds are at home and win
  LeagueTeamStructure winners, losers;
  EXPECT_EQ(brain.AdvanceRound(round, &winners, 3, 1, &losers), 1);
  ASSERT_EQ(winners.ChildCount(), 2);
  EXPECT_STREQ(winners.Name(), "LEAGUE");
  EXPECT_STREQ(winners.Child(1)->Name(), "WEST");
  EXPECT_EQ(teamsOf(*winners.Child(0)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(teamsOf(*winners.Child(1)), (std::vector<int32_t>{5, 6}));
  // Winners keep their groups, but the losers of both groups are read as one list, in the order of
  // their series.
  EXPECT_EQ(teamsOf(losers), (std::vector<int32_t>{4, 3, 8, 7}));
  int32_t champion = -1;
  // A missing value and a stored 0 both mean that no champion was written, as it should be before
  // the final.
  EXPECT_FALSE(LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion) && champion != 0);
}

TEST(ScheduleBrainOrder, ReorderingFollowsTheRankedListPerChild) {
  const LeagueTeamStructure ranked = parent("R", {node("A", {5, 3, 9}), node("B", {2, 8})});
  // Team 42 is last on input and absent from the ranking; it moves to the front, and the ranked
  // three follow as 5, 3, 9.
  LeagueTeamStructure reorder = parent("X", {node("A", {9, 5, 3, 42}), node("B", {8, 2})});
  ScheduleBrain::OrderLikeRanking(ranked, &reorder);
  EXPECT_EQ(teamsOf(*reorder.Child(0)), (std::vector<int32_t>{42, 5, 3, 9})) << "an unranked team goes first";
  EXPECT_EQ(teamsOf(*reorder.Child(1)), (std::vector<int32_t>{2, 8}));
}

// Ranking needs real standings, so this runs on the league with statistics instead of the bare
// tables used above.
class ScheduleBrainRanking : public StatsFixture {};

TEST_F(ScheduleBrainRanking, EachGroupTakesItsPlacesFromItsOffset) {
  const LeagueTeamStructure* layout = season->GetStructure(0);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->ChildCount(), 2);
  ASSERT_EQ(layout->Child(0)->CountTeams(), 15);
  // The standings' own order, read apart.
  std::unique_ptr<StatsQuery> reference(StatsQuery::InitStandings(YEAR, 0));
  reference->Sort(81, 0, 0);
  std::vector<int32_t> places;
  for (int32_t row = 0; row < reference->GetRowCount(); ++row) places.push_back(reference->Value(row, 9));
  ASSERT_EQ(places.size(), 30u);

  // A query of its own, so the sorting done on the reference has no part in the ranking's result.
  std::unique_ptr<StatsQuery> standings(StatsQuery::InitStandings(YEAR, 0));
  LeagueTeamStructure ranked;
  ScheduleBrain().RankTeamsInStructure(standings.get(), *layout, &ranked, 8);
  ASSERT_EQ(ranked.ChildCount(), 2);
  EXPECT_STREQ(ranked.Child(0)->Name(), layout->Child(0)->Name());
  EXPECT_EQ(teamsOf(*ranked.Child(0)), std::vector<int32_t>(places.begin(), places.begin() + 8));
  // The second group starts after the 15 places of the first and takes eight from there, places 15
  // to 22 counted from zero.
  EXPECT_EQ(teamsOf(*ranked.Child(1)), std::vector<int32_t>(places.begin() + 15, places.begin() + 23));
}

}  // namespace
