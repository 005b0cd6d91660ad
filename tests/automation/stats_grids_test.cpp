// The statistics grids over a season of 30 teams whose statistics rows are
// written by the test: every value against a statistics query of the same
// year, through the column maps typed here; the season-part stops, the
// no-season form, numbering and sorting by every column.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "automation/exhibition_manager.h"
#include "cmn/league/league.h"
#include "cmn/leaguelogic/stats_fixture.h"
#include "cmn/leaguelogic/stats_query.h"
#include "grid_order_model.h"
#include "page_object.h"
#include "host/com/dispatch.h"
#include "host/components/grid_control.h"
#include "platform/memory/memory.h"
#include "platform/text/wordapi.h"
#include "test_manager.h"
#include "word_table.h"

namespace {

using namespace host::com;

// Has a manager fill a grid control with team or player statistics and compares the cell texts
// with a separate StatsQuery for the same year and season part. The column maps say which query
// column belongs in which grid column; cells with their own format are checked one by one. A grid
// is set up by an Init call before a Fill call gives it rows. Further tests cover the exhibition
// manager's year, page objects that are no grids, arguments out of range, and sorting, which is
// judged by modelOrder.
struct ColumnMap {
  int from;
  int to;
};
// Query column -> grid column, typed from the grids' definitions.
const ColumnMap kTeamColumns[] = {{86, 2},  {88, 3},  {89, 4},  {91, 5},  {90, 6},  {92, 7},  {87, 9},
                     {93, 10}, {95, 11}, {94, 12}, {99, 14}, {96, 15}, {97, 16}, {98, 18}};
// Kept apart from the plain columns because these cells carry one decimal and a percent sign. The
// query's value is printed as it stands, without scaling.
const ColumnMap kTeamPercentColumns[] = {{108, 8}, {109, 13}, {110, 17}};
// Skater layout. The position, time on ice, shooting percentage in column 16, height, weight and
// hand cells are not mapped, as the player test formats them itself.
const ColumnMap kSkaterColumns[] = {{46, 5},  {3, 3},   {47, 6},  {48, 7},  {49, 8},  {50, 9},  {54, 10}, {56, 11}, {59, 12},
                       {62, 13}, {63, 14}, {55, 15}, {65, 17}, {64, 18}, {66, 19}, {67, 20}, {53, 22}};
// Goalies need their own map because the same query column can land elsewhere: 47 goes to grid
// column 16 here but to 6 for skaters.
const ColumnMap kGoalieColumns[] = {{46, 5},  {3, 3},   {72, 7},  {73, 8},  {74, 9},  {70, 10},
                       {71, 12}, {75, 13}, {50, 15}, {47, 16}, {48, 17}, {49, 18}};

// Gives the text a plainly mapped cell should show. Text passes unchanged, a float loses its
// fraction toward zero (12.9 gives "12"), and a row or column the query refuses gives an empty
// string.
std::string valueText(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  if (!query.GetRow(row, column, &cell)) return "";
  if (cell.type == STATS_CELL_TEXT) return cell.text;
  return std::to_string(cell.type == STATS_CELL_FLOAT ? int32_t(cell.real) : cell.integer);
}
// Keeps the fraction that valueText drops, for cells printed with decimals. Meant for numeric
// columns and for rows below the query's row count.
float realValue(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  query.GetRow(row, column, &cell);
  return cell.type == STATS_CELL_FLOAT ? cell.real : float(cell.integer);
}
// Formats one number the way a cell shows it: 45.5 with "%.1f%%" gives "45.5%". The format must
// take exactly one double.
std::string printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Adds a grid, a word table and a playoff phase to the season of the base fixture. Cell and Rows
// take a new snapshot at each call, so they show the grid as the latest fill or sort left it.
class StatsGrids : public StatsFixture {
 protected:
  void SetUp() override {
    StatsFixture::SetUp();
    std::vector<tools::Word> words;
    // Each word spells its own number, so a cell reading "w1085" tells which word the grid picked.
    for (int n = 0; n < 5000; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    words.push_back({"SHORT_POUNDS", "lbs"});
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    grid = host::GridControl::Create();
    // With the season in its playoffs, mode 2 has rows to show as well as mode 1.
    season->phase = LEAGUE_PHASE_PLAYOFFS;
  }
  void TearDown() override {
    grid->Release();
    WORDAPI_freetables();
    StatsFixture::TearDown();
  }
  // The indexes are not checked, so callers stay below Rows() and the grid's column count.
  std::string Cell(int32_t row, int32_t column) { return grid->Snapshot().rows[size_t(row)][size_t(column)].text; }
  size_t Rows() { return grid->Snapshot().rows.size(); }

  // Matches grid and query row by row at the same index, so it must run after a fill and before
  // any sort. Part is one less than the fill's mode: mode 1 is compared with part 0.
  void ExpectTeamGridMatches(int32_t part, int32_t year) {
    StatsQuery query(STATS_QUERY_STANDINGS, year, part);
    query.SetFilter(STATS_FILTER_NODE, 0);
    ASSERT_EQ(int32_t(Rows()), query.GetRowCount());
    // Two empty results would agree on the count and skip the loop, so at least one row is
    // required.
    ASSERT_GT(Rows(), 0u);
    for (int32_t row = 0; row < query.GetRowCount(); ++row) {
      EXPECT_EQ(Cell(row, 0), std::to_string(row + 1));
      BSTR name = nullptr;
      // Query column 9 holds the team number that the manager turns into the name.
      manager.GetTeamShortName(query.Value(row, 9), &name);
      EXPECT_EQ(Cell(row, 1), ansi(name));
      for (const ColumnMap& map : kTeamColumns) EXPECT_EQ(Cell(row, map.to), valueText(query, row, map.from)) << map.from;
      for (const ColumnMap& map : kTeamPercentColumns)
        EXPECT_EQ(Cell(row, map.to), printed("%.1f%%", realValue(query, row, map.from))) << map.from;
    }
  }

  TestManager manager;
  host::GridControl* grid = nullptr;
};

TEST_F(StatsGrids, TeamRowsShowTheQuerysValues) {
  ASSERT_EQ(manager.InitTeamStatsGrid(grid), S_OK);
  for (int32_t mode : {1, 2}) {
    ASSERT_EQ(manager.FillTeamStatsGrid(0, 0, mode, grid, YEAR), S_OK);
    ExpectTeamGridMatches(mode - 1, YEAR);
  }
  // A view keeps the teams of its node only.
  ASSERT_EQ(manager.FillTeamStatsGrid(1, 0, 1, grid, YEAR), S_OK);
  EXPECT_GT(Rows(), 0u);
  EXPECT_LT(Rows(), size_t(TEAMS));
}

TEST_F(StatsGrids, PlayoffModeBeforeThePlayoffsLeavesBothGridsEmpty) {
  season->phase = LEAGUE_PHASE_REGULAR_SEASON;
  ASSERT_EQ(manager.InitTeamStatsGrid(grid), S_OK);
  ASSERT_EQ(manager.FillTeamStatsGrid(0, 0, 1, grid, YEAR), S_OK);
  // Proves that the grid holds rows, so the playoff fill that follows has to clear them and not
  // merely add none.
  ASSERT_GT(Rows(), 0u);
  ASSERT_EQ(manager.FillTeamStatsGrid(0, 0, 2, grid, YEAR), S_OK);
  EXPECT_EQ(Rows(), 0u);
  ASSERT_EQ(manager.InitPlayerStatsGrid(0, grid), S_OK);
  ASSERT_EQ(manager.FillPlayerStatsGrid(0, 0, 0, 2, grid, YEAR), S_OK);
  EXPECT_EQ(Rows(), 0u);
}

// Skaters and goalies of a team: each mapped column, the percentages and
// rates, the shown units; without a league the season-only columns are "-".
TEST_F(StatsGrids, PlayerRowsShowTheQuerysValues) {
  for (bool withLeague : {true, false}) {
    // The second round repeats the checks with no current league, while the queries still read the
    // same rows.
    if (!withLeague) League_GetCurrent()->league = nullptr;
    // 0 and 3 select the two column layouts, skaters and goalies.
    for (int32_t position : {0, 3}) {
      const bool goalies = position == 3;
      ASSERT_EQ(manager.InitPlayerStatsGrid(position, grid), S_OK);
      ASSERT_EQ(grid->Snapshot().columns.size(), goalies ? 22u : 26u);
      ASSERT_EQ(manager.FillPlayerStatsGrid(0, position, 0, 1, grid, YEAR), S_OK);
      std::unique_ptr<StatsQuery> query(StatsQuery::StatsQueryWithKey(STATS_QUERY_PLAYERS, YEAR, 0, 0));
      query->SetFilter(STATS_FILTER_POSITION, position);
      ASSERT_EQ(int32_t(Rows()), query->GetRowCount());
      ASSERT_GT(Rows(), 0u);
      for (int32_t row = 0; row < query->GetRowCount(); ++row) {
        const std::string at = (withLeague ? "league " : "none ") + std::to_string(position) + " row " +
                               std::to_string(row);
        EXPECT_EQ(Cell(row, 0), std::to_string(row + 1)) << at;
        EXPECT_EQ(Cell(row, 1), valueText(*query, row, 2)) << at;
        // Indexed by query column 5, which must lie between 0 and 4. The word numbers are not
        // consecutive: 3 gives "w148".
        static const char* const kPositionWords[] = {"w143", "w144", "w145", "w148", "w149"};
        EXPECT_EQ(Cell(row, 4), kPositionWords[query->Value(row, 5)]) << at;
        // The query holds the height in inches and the cell shows feet and inches: 74 becomes 6'
        // 2".
        const int32_t inches = query->Value(row, 6);
        EXPECT_EQ(Cell(row, goalies ? 19 : 23), std::to_string(inches / 12) + "' " + std::to_string(inches % 12) + "\"")
            << at;
        EXPECT_EQ(Cell(row, goalies ? 20 : 24), std::to_string(query->Value(row, 7)) + " lbs") << at;
        EXPECT_EQ(Cell(row, goalies ? 21 : 25), query->Value(row, 8) ? "w1085" : "w1084") << at;
        // Whole division drops the rest: 3599 / 60 shows 59.
        const std::string timeOnIce = std::to_string(query->Value(row, 52) / 60);
        if (goalies) {
          EXPECT_EQ(Cell(row, 14), timeOnIce) << at;
          for (const ColumnMap& map : kGoalieColumns) EXPECT_EQ(Cell(row, map.to), valueText(*query, row, map.from)) << at;
          EXPECT_EQ(Cell(row, 6), printed("%0.3f", realValue(*query, row, 76))) << at;
          EXPECT_EQ(Cell(row, 11), printed("%0.3f", realValue(*query, row, 78))) << at;
        } else {
          EXPECT_EQ(Cell(row, 21), withLeague ? timeOnIce : "-") << at;
          for (const ColumnMap& map : kSkaterColumns) {
            // Together with column 21, checked above, these are the skater columns that turn to
            // "-" when no league is current.
            const bool seasonOnly = map.to == 17 || map.to == 18 || map.to == 19 || map.to == 20 || map.to == 22;
            EXPECT_EQ(Cell(row, map.to), !withLeague && seasonOnly ? "-" : valueText(*query, row, map.from))
                << at << " column " << map.to;
          }
          // This value is a fraction and is scaled here, unlike the team percentages: 0.125 shows
          // as "12.5%".
          EXPECT_EQ(Cell(row, 16), printed("%.1f%%", realValue(*query, row, 68) * 100.0f)) << at;
        }
      }
    }
  }
  // The season becomes the current league again before the fixture is torn down.
  League_GetCurrent()->league = season;
}

TEST_F(StatsGrids, TheExhibitionManagerAsksForTheYear2002) {
  ExhibitionManager* exhibition = ExhibitionManager::Create();
  ASSERT_NE(exhibition, nullptr);
  ASSERT_EQ(callMethod(exhibition, "InitTeamStatsGrid", {variantObject(grid)}), S_OK);
  // The page's call passes no year, so the manager must supply it; the queries below use 2002 to
  // match.
  ASSERT_EQ(callMethod(exhibition, "FillTeamStatsGrid",
                       {variantInt(0), variantInt(0), variantInt(1), variantObject(grid)}),
            S_OK);
  StatsQuery query(STATS_QUERY_STANDINGS, 2002, 0);
  EXPECT_EQ(int32_t(Rows()), query.GetRowCount());
  // ExpectTeamGridMatches insists on at least one row, so an empty year is compared by count
  // alone.
  if (Rows() > 0) ExpectTeamGridMatches(0, 2002);
  ASSERT_EQ(callMethod(exhibition, "InitPlayerStatsGrid", {variantInt(0), variantObject(grid)}), S_OK);
  ASSERT_EQ(callMethod(exhibition, "FillPlayerStatsGrid",
                       {variantInt(0), variantInt(0), variantInt(0), variantInt(1), variantObject(grid)}),
            S_OK);
  std::unique_ptr<StatsQuery> players(StatsQuery::StatsQueryWithKey(STATS_QUERY_PLAYERS, 2002, 0, 0));
  players->SetFilter(STATS_FILTER_POSITION, 0);
  EXPECT_EQ(int32_t(Rows()), players->GetRowCount());
  exhibition->Release();
}

TEST_F(StatsGrids, GridCallsOnPageObjectsThatAreNoGridsAnswerFalse) {
  PageHolder page;
  BSTR message = nullptr;
  EXPECT_EQ(manager.InitTeamStatsGrid(page.page), S_FALSE);
  EXPECT_EQ(manager.FillTeamStatsGrid(0, 0, 1, page.page, YEAR), S_FALSE);
  EXPECT_EQ(manager.RefreshTeamStatsGrid(page.page), S_FALSE);
  EXPECT_EQ(manager.InitPlayerStatsGrid(0, page.page), S_FALSE);
  EXPECT_EQ(manager.FillPlayerStatsGrid(0, 0, 0, 1, page.page, YEAR), S_FALSE);
  EXPECT_EQ(manager.RefreshPlayerStatsGrid(0, page.page), S_FALSE);
  EXPECT_EQ(manager.SaveTeamStatsGrid(page.page, &message), S_FALSE);
  // The refused save must leave the caller's string untouched.
  EXPECT_EQ(message, nullptr);
}

// Page arguments outside every view, team, position and mode fill empty or
// whole grids, never more rows than the league has.
TEST_F(StatsGrids, PageArgumentsOutsideTheirRangesAreHarmless) {
  ASSERT_EQ(manager.InitTeamStatsGrid(grid), S_OK);
  // The smallest int is written as a subtraction because 2147483648 does not fit in an int
  // literal.
  for (int32_t view : {-1, 99, 2147483647, -2147483647 - 1})
    for (int32_t mode : {0, 3, -7}) {
      ASSERT_EQ(manager.FillTeamStatsGrid(view, 0, mode, grid, YEAR), S_OK);
      EXPECT_LE(Rows(), size_t(TEAMS)) << view << " " << mode;
    }
  for (int32_t position : {-1, 4, 9, 2147483647}) {
    ASSERT_EQ(manager.InitPlayerStatsGrid(position, grid), S_OK);
    for (int32_t team : {-5, 255, 10000})
      EXPECT_EQ(manager.FillPlayerStatsGrid(team, position, 0, 1, grid, YEAR), S_OK) << team << " " << position;
  }
}

// Every column both ways, checked against the comparators' rules.
TEST_F(StatsGrids, EveryColumnSortsBothWaysByItsRule) {
  // Lists the columns that do not sort as plain text; a column without an entry is checked with
  // Rule::kText. The team grid has no entries, so that rule covers all of its columns.
  struct Grid {
    int32_t position;  // -1: the team grid
    std::vector<std::pair<int, Rule>> rules;
  };
  const Grid grids[] = {
      {-1, {}},
      {0, {{10, Rule::kNumber}, {1, Rule::kLastWord}, {4, Rule::kPosition}, {23, Rule::kHeight},
           {24, Rule::kLeadingNumber}}},
      {3, {{10, Rule::kNumber}, {1, Rule::kLastWord}, {4, Rule::kPosition}, {19, Rule::kHeight},
           {20, Rule::kLeadingNumber}}},
  };
  for (const Grid& g : grids) {
    if (g.position < 0) {
      ASSERT_EQ(manager.InitTeamStatsGrid(grid), S_OK);
      ASSERT_EQ(manager.FillTeamStatsGrid(0, 0, 1, grid, YEAR), S_OK);
    } else {
      ASSERT_EQ(manager.InitPlayerStatsGrid(g.position, grid), S_OK);
      ASSERT_EQ(manager.FillPlayerStatsGrid(-1, g.position, 0, 1, grid, YEAR), S_OK);
    }
    // A grid with a single row would pass every sort check without comparing anything.
    ASSERT_GT(Rows(), 2u);
    const size_t columns = grid->Snapshot().columns.size();
    for (size_t column = 0; column < columns; ++column) {
      Rule rule = Rule::kText;
      for (const auto& [index, r] : g.rules)
        if (size_t(index) == column) rule = r;
      for (bool descending : {false, true}) {
        ASSERT_EQ(grid->Sort(int32_t(column), descending), S_OK);
        // One snapshot serves all comparisons of this sort, so neighbours come from the same state
        // of the grid.
        const host::GridSnapshot shot = grid->Snapshot();
        for (size_t row = 1; row < shot.rows.size(); ++row) {
          const int order = modelOrder(rule, shot.rows[row - 1][column].text, shot.rows[row][column].text);
          // Equal neighbours pass in both directions, so the order among ties is left open.
          EXPECT_TRUE(descending ? order >= 0 : order <= 0)
              << g.position << " column " << column << " row " << row << ": " << shot.rows[row - 1][column].text
              << " / " << shot.rows[row][column].text;
        }
      }
    }
  }
}

}  // namespace
