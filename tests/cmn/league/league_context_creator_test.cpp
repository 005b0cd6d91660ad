/*
 * Runs LeagueContextCreator on a LeagueMatchSetUp and reads back the player and team values it
 * leaves there for both sides. Player figures come from rows the tests write into the statistics
 * tables, while team figures come from a scripted query that a factory hook supplies in place of
 * the real standings. The factory, its queries and the tests share one global script, which SetUp
 * resets before a test fills it. A test therefore prepares rows first, calls one or two Fill
 * methods, and then compares the slots.
 */
#include "cmn/league/league_context_creator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "cmn/gameinterface/league_match_setup.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/stats_query.h"
#include "posted_events.h"
#include "platform/events/event_manager.h"
#include "platform/memory/memory.h"

namespace {

// A standings query over rows of (column, value); sorting orders the rows by
// the column, largest first. The test reads what it was asked.
struct QueryScript {
  // A column missing from a row's map reads as 0, and sorting by that column puts the row behind
  // those that have it.
  std::vector<std::map<int, int32_t>> rows;
  // Gains one entry for each query made, so it shows both the year asked for and how many queries
  // were built.
  std::vector<int32_t> years;
  std::vector<int> sorts;
};
// Global because the factory's arguments carry no test state through which it could reach the
// rows.
QueryScript g_script;

class ScriptedQuery : public StatsQuery {
 public:
  // Takes a copy of the rows, so sorting one query does not disturb the script for the next.
  ScriptedQuery() : rows(g_script.rows) {}
  int32_t GetRowCount() const override { return int32_t(rows.size()); }
  int32_t Value(int32_t row, int column) const override {
    const auto found = rows[size_t(row)].find(column);
    return found == rows[size_t(row)].end() ? 0 : found->second;
  }
  // Logs the column and reorders the rows in place, after which a row's index plus one is its
  // rank. The other two arguments are ignored.
  void Sort(int column, int, int) override {
    g_script.sorts.push_back(column);
    // A row without the column never comes before another, which keeps this a valid strict
    // ordering. Rows that compare equal keep the order they had.
    std::stable_sort(rows.begin(), rows.end(), [column](const auto& a, const auto& b) {
      return a.count(column) && (!b.count(column) || a.at(column) > b.at(column));
    });
  }

 private:
  std::vector<std::map<int, int32_t>> rows;
};

// The kind is checked with EXPECT because the fatal ASSERT macros cannot be used in a function
// that returns a value.
StatsQuery* MakeScripted(int kind, int32_t year, int32_t) {
  EXPECT_EQ(kind, STATS_QUERY_STANDINGS);
  g_script.years.push_back(year);
  return new ScriptedQuery();
}

class SeasonInPeriod : public LeagueSeasonMode {
 public:
  SeasonInPeriod() : LeagueSeasonMode(LEAGUE_TYPE_SEASON) {}
  // A fixed number that the team values test expects to find again in team item 13.
  int32_t GetCurrentPeriodValue() override { return 14; }
};

class ContextCreator : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    // Both tables start empty, so the figures shown can only come from rows the test itself
    // writes.
    Empty("'SSPL'");
    Empty("'SPPL'");
    g_script = QueryScript{};
    StatsQuery_SetFactory(MakeScripted);
    setUp.SetTeamId(0, 10);
    setUp.SetTeamId(1, 20);
    // Every slot holds a skater of its own: player 100 + 20 x side + slot.
    for (int side = 0; side < 2; ++side)
      for (int slot = 0; slot < 20; ++slot) setUp.SetRoster(side, slot, 100 + 20 * side + slot, 1);
  }
  void TearDown() override {
    // The factory hook is global and outlives the fixture, so it is cleared before another test
    // can be handed scripted queries.
    StatsQuery_SetFactory(nullptr);
    RecordsTest::TearDown();
  }
  // A statistics row of the year and kind (0 season, 1 playoffs).
  void Stats(int32_t player, int32_t goals, int32_t assists, int32_t kind = 0, int32_t year = 2004,
             int position = LEAGUE_STATS_SKATER) {
    LeaguePlayerStats s{};
    s.Reset();
    s.kind = kind;
    s.playerIndex = player;
    s.year = year;
    s.goals = goals;
    s.assists = assists;
    LeaguePlayerStatsWriter().Write(s, position);
  }
  int MarkedSlot(int side) const { return MarkedSlotOf(setUp, side); }
  // Returns the slot carrying the mark, or -1 if the side has none. The mark is a 1 in column 3,
  // the goals column, of a value kind of its own, so the figures shown stay separate from it.
  static int MarkedSlotOf(const LeagueMatchSetUp& shown, int side) {
    int marked = -1;
    for (int slot = 0; slot < 20; ++slot)
      if (shown.SkaterValue(side, slot, ILeagueMatchSetUp::kValueMark, 3) == 1) {
        EXPECT_EQ(marked, -1) << "two marks on side " << side;
        marked = slot;
      }
    return marked;
  }
  LeagueMatchSetUp setUp;
};

TEST_F(ContextCreator, TheLeadingScorerOfEachSideIsMarked) {
  struct Scorer {
    int slot;
    int32_t goals, assists;
  };
  struct Case {
    const char* what;
    std::vector<Scorer> scorers;  // side 0
    int marked;
  };
  // Goals decide first: in the first case 4 goals beat 3, although the points are 4 against 12.
  // Only equal goals bring in the points, so in the second case 3 + 2 = 5 beats 3 + 1 = 4.
  const Case cases[] = {
      {"more goals", {{2, 4, 0}, {5, 3, 9}}, 2},
      {"equal goals, more points", {{2, 3, 1}, {5, 3, 2}}, 5},
      {"equal goals and points: the earlier slot", {{2, 3, 2}, {5, 3, 2}}, 2},
      {"one goal is enough", {{7, 1, 0}}, 7},
      {"no goal, no mark", {{2, 0, 6}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the scorers of the previous case would still compete for the mark.
    Empty("'SSPL'");
    for (const Scorer& s : c.scorers) Stats(100 + s.slot, s.goals, s.assists);
    Stats(120 + 4, 2, 0);  // side 1's leader
    // Each case fills its own copy, since a mark left over from the previous case would be found
    // as a second one.
    LeagueMatchSetUp fresh = setUp;
    LeagueContextCreator(&fresh, 2004, 0, 0).FillPlayerYearStats();
    EXPECT_EQ(MarkedSlotOf(fresh, 0), c.marked);
    EXPECT_EQ(MarkedSlotOf(fresh, 1), 4);
  }
}

TEST_F(ContextCreator, AGoalieIsNotMarkedAndShowsHisOwnColumns) {
  setUp.SetRoster(0, 0, 100, ILeagueMatchSetUp::kGoaliePosition);
  setUp.SetRoster(0, 1, 101, ILeagueMatchSetUp::kGoaliePosition);
  LeaguePlayerStats goalie{};
  goalie.Reset();
  goalie.kind = 0;
  goalie.playerIndex = 100;
  goalie.year = 2004;
  // More goals than the skater in slot 2 has, so the mark would land on slot 0 if goalies were
  // considered.
  goalie.goals = 5;
  goalie.gamesPlayed = 2;
  goalie.goalieSeconds = 7 * 60;
  goalie.goalsAgainst = 3;
  goalie.shotsAgainst = 7;
  goalie.wins = 1;
  goalie.shutouts = 1;
  goalie.starSelections = 4;
  LeaguePlayerStatsWriter().Write(goalie, LEAGUE_STATS_GOALIE);
  Stats(102, 1, 0);
  LeagueContextCreator(&setUp, 2004, 0, 0).FillPlayerYearStats();
  EXPECT_EQ(MarkedSlot(0), 2);
  // Fractions are stored as scaled whole numbers: 3 x 60 / 7 = 25.714 becomes 2571 in hundredths,
  // and 4 / 7 = 0.5714 becomes 571 in thousandths.
  struct Column {
    int column;
    int32_t value;
  };
  // 3 against in 7 minutes: 25.71 a game; 4 of 7 shots saved: 0.5714.
  for (const Column& c : {Column{0, 4}, Column{1, 2}, Column{2, 7}, Column{3, 5}, Column{6, 3}, Column{7, 7},
                          Column{8, 1}, Column{11, 1}, Column{12, 2571}, Column{13, 571}})
    EXPECT_EQ(setUp.GoalieValue(0, 0, 0, c.column), c.value) << c.column;
  // No shots against: a save fraction of 1.
  EXPECT_EQ(setUp.GoalieValue(0, 1, 0, 13), 1000);
  // This goalie has no time in net either; the average must read 0 where the plain formula would
  // divide by zero.
  EXPECT_EQ(setUp.GoalieValue(0, 1, 0, 12), 0);
}

TEST_F(ContextCreator, SkaterColumnsOfTheYearAndOfTheCareer) {
  LeaguePlayerStats s{};
  s.Reset();
  s.kind = 0;
  s.playerIndex = 103;
  s.year = 2004;
  // The fields get different values so that two swapped columns cannot pass unnoticed. Time is
  // stored in seconds and shown in minutes, so 300 must appear as 5.
  s.starSelections = 1;
  s.gamesPlayed = 2;
  s.timeOnIce = 5 * 60;
  s.goals = 3;
  s.assists = 4;
  s.penaltyMinutes = 6;
  s.counterF008 = 7;
  s.plusMinus = -8;
  s.shots = 9;
  s.powerPlayGoals = 10;
  s.shortHandedGoals = 11;
  s.gameWinningGoals = 12;
  s.gameTyingGoals = 13;
  s.counterF002 = 14;
  s.counterF003 = 15;
  LeaguePlayerStatsWriter().Write(s, LEAGUE_STATS_SKATER);
  // The same figures in an earlier season: the career must show them doubled, and the year's
  // columns must not include them.
  s.year = 2003;
  LeaguePlayerStatsWriter().Write(s, LEAGUE_STATS_SKATER);
  // A marker value: if the year's fill wrote this column, the 77 would be lost.
  setUp.SetSkaterValue(0, 3, 0, 5, 77);  // column 5 is not a skater's

  LeagueContextCreator creator(&setUp, 2004, 0, 0);
  creator.FillPlayerYearStats();
  creator.FillPlayerCareerStats();
  const int32_t year[16] = {1, 2, 5, 3, 4, 77, 6, 7, -8, 9, 10, 11, 12, 13, 14, 15};
  for (int column = 0; column < 16; ++column) {
    EXPECT_EQ(setUp.SkaterValue(0, 3, 0, column), year[column]) << column;
    // The career sums both seasons; column 5 stays unset.
    EXPECT_EQ(setUp.SkaterValue(0, 3, 1, column), column == 5 ? 0 : 2 * year[column]) << column;
  }
}

TEST_F(ContextCreator, InThePlayoffsTheLeaderIsChosenByTheRegularSeason) {
  // The two kinds rank the players in opposite order, 5 to 1 in the playoffs and 1 to 4 in the
  // season, so a mark on slot 1 can only come from the season rows.
  Stats(100, 5, 0, 1);  // playoffs
  Stats(100, 1, 0, 0);
  Stats(101, 1, 0, 1);
  Stats(101, 4, 0, 0);
  LeagueContextCreator(&setUp, 2004, 0, 1).FillPlayerYearStats();
  EXPECT_EQ(MarkedSlot(0), 1);
  EXPECT_EQ(setUp.SkaterValue(0, 0, 0, 3), 5);  // the playoff figures are shown
  EXPECT_EQ(setUp.SkaterValue(0, 1, 0, 3), 1);
}


TEST_F(ContextCreator, TheHistoryDatabaseIsHeldForOldYearsAndForCareers) {
  struct Case {
    int32_t year;
    bool career;
    std::vector<int> events;  // 10 attach, 11 release
  };
  const Case cases[] = {{2003, false, {10, 11}}, {2004, false, {}}, {2004, true, {10, 11}}};
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  ASSERT_NE(EVMGR_get(), nullptr);
  // The handler stays registered through the three cases, so each case clears the list before it
  // acts.
  EVMGR_get()->AddHandler(recordPostedEvent, 0);
  for (const Case& c : cases) {
    // Packs both inputs into one number for the failure message: 2004 with career gives 4009,
    // without it 4008.
    SCOPED_TRACE(c.year * 2 + c.career);
    postedEvents().clear();
    // The creator is still alive when the events are compared, so the release has to come from the
    // Fill call and not from its destructor.
    LeagueContextCreator creator(&setUp, c.year, 0, 0);
    if (c.career)
      creator.FillPlayerCareerStats();
    else
      creator.FillPlayerYearStats();
    EXPECT_EQ(postedEvents(), c.events);
  }
  EVMGR_get()->RemoveHandler(recordPostedEvent);
  EVMGR_destroy();
}

// Query rows: team 10 (side 0), team 20 (side 1), team 30; column c of team
// t holds t x 1000 + c, and the rank columns put the teams in a known order.
void ScriptStandings() {
  for (const int32_t team : {30, 10, 20}) {
    std::map<int, int32_t> row;
    for (int column = 80; column < 124; ++column) row[column] = team * 1000 + column;
    // Column 9 identifies the team. The rows are not in side order, so a side's values have to be
    // found by team id and not by row index.
    row[9] = team;
    row[92] = team == 20 ? 3 : team == 10 ? 2 : 1;    // 20, 10, 30
    row[109] = team == 30 ? 3 : team == 10 ? 2 : 1;   // 30, 10, 20
    row[110] = team == 30 ? 3 : team == 20 ? 2 : 1;   // 30, 20, 10
    g_script.rows.push_back(row);
  }
}

TEST_F(ContextCreator, TeamValuesTotalsItemsAndRanksOfTheYear) {
  ScriptStandings();
  SeasonInPeriod season;
  League_GetCurrent()->league = &season;
  // Old values on side 0 show that the items not filled for this view are cleared and not just
  // left alone.
  for (int item = 0; item < 14; ++item) setUp.SetTeamItem(0, item, 5);
  LeagueContextCreator(&setUp, 2004, 1, 0).FillTeamValues();
  // The season is a local object, so the holder gets the fixture's league back before a failing
  // check or the end of the test could leave it with a dangling pointer.
  League_GetCurrent()->league = league.get();

  EXPECT_EQ(g_script.years, (std::vector<int32_t>{2004}));
  EXPECT_EQ(g_script.sorts, (std::vector<int>{92, 109, 110}));
  struct Pair {
    int query, slot;
  };
  // Maps query columns to value slots, which do not follow the column order: 91 goes to slot 2 and
  // 90 to slot 3. Team 10's slot 0 must read 10 x 1000 + 88 = 10088.
  const Pair values[] = {{88, 0}, {89, 1},  {91, 2},  {90, 3},  {112, 4}, {114, 5}, {113, 6}, {115, 7}, {117, 8},
                         {116, 9}, {87, 10}, {93, 11}, {95, 12}, {94, 13}, {98, 14}, {99, 15}, {96, 16}, {97, 17}};
  const Pair totals[] = {{121, 0}, {123, 1}, {122, 2}, {104, 3}, {106, 4}, {107, 5}, {105, 6}};
  for (int side = 0; side < 2; ++side) {
    const int32_t team = side == 0 ? 10 : 20;
    for (const Pair& p : values) EXPECT_EQ(setUp.TeamValue(side, 0, p.slot), team * 1000 + p.query) << p.slot;
    for (const Pair& p : totals) EXPECT_EQ(setUp.TeamTotal(side, p.slot), team * 1000 + p.query) << p.slot;
    EXPECT_EQ(setUp.TeamItem(side, 11), team * 1000 + 83);
    EXPECT_EQ(setUp.TeamItem(side, 13), 14);
    for (const int cleared : {0, 5, 10, 12}) EXPECT_FALSE(setUp.TeamItem(side, cleared).has_value()) << cleared;
  }
  // Ranks by 92, 109, 110 as value columns 20, 21, 22.
  EXPECT_EQ(setUp.TeamValue(0, 0, 20), 2);
  // Ranks count from 1. Team 20 holds the largest value in column 92, 3 against 2 and 1, so it is
  // first there and team 10 second.
  EXPECT_EQ(setUp.TeamValue(1, 0, 20), 1);
  EXPECT_EQ(setUp.TeamValue(0, 0, 21), 2);
  EXPECT_EQ(setUp.TeamValue(1, 0, 21), 3);
  EXPECT_EQ(setUp.TeamValue(0, 0, 22), 3);
  EXPECT_EQ(setUp.TeamValue(1, 0, 22), 2);
}

TEST_F(ContextCreator, ThePreviousYearFillsKindOneOnly) {
  ScriptStandings();
  setUp.SetTeamItem(0, 11, 5);
  LeagueContextCreator(&setUp, 2004, 1, 0).FillPreviousYearTeamValues();
  EXPECT_EQ(g_script.years, (std::vector<int32_t>{2003}));
  EXPECT_EQ(setUp.TeamValue(0, 1, 0), 10088);
  EXPECT_EQ(setUp.TeamValue(0, 1, 17), 10097);
  EXPECT_EQ(setUp.TeamValue(0, 1, 4), 0);  // the year's own values are kind 0 only
  EXPECT_EQ(setUp.TeamValue(0, 0, 0), 0);
  EXPECT_EQ(setUp.TeamTotal(0, 0), 0);
  EXPECT_EQ(setUp.TeamItem(0, 11), 5);  // items untouched
  // The ranks are filled for the previous year too, under the same kind: team 20 again leads
  // column 92.
  EXPECT_EQ(setUp.TeamValue(1, 1, 20), 1);
}

TEST_F(ContextCreator, WithoutTheStandingsFlagNoItemsAndNoRowNoValues) {
  ScriptStandings();
  // Side 1 then finds no team row and keeps zeros, its rank included, while side 0 is filled as
  // usual.
  setUp.SetTeamId(1, 99);  // no row
  LeagueContextCreator(&setUp, 2004, 0, 0).FillTeamValues();
  EXPECT_FALSE(setUp.TeamItem(0, 11).has_value());
  EXPECT_EQ(setUp.TeamValue(0, 0, 0), 10088);
  EXPECT_EQ(setUp.TeamValue(1, 0, 0), 0);
  EXPECT_EQ(setUp.TeamValue(1, 0, 20), 0);
}

}  // namespace
