/*
 * Copies one team's standing line and its leading players from statistics queries into the
 * properties of a page object. Fill writes the standings first, then makes one player query that
 * the two table methods sort and read in turn. The page reference is taken in the constructor and
 * given back in the destructor, and a null page makes Fill and FillStandings do nothing.
 */
#include "automation/team_performance.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "automation/page_values.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/stats_query.h"
#include "host/com/dispatch.h"

using namespace host::com;

namespace {

constexpr int32_t kMaxRows = 4;

struct Season {
  int32_t year;
  int32_t statsKind;
};

bool activeSeason(Season* season) {
  League* league = League_GetActiveSeason(League_GetCurrent());
  if (!league) return false;
  season->year = league->seasonYear;
  season->statsKind = TeamPerformance_StatsKind(league->GetLeagueType(), league->phase);
  return true;
}

void putInt(IDispatch* object, const char* name, int32_t value) { PagePutInt(object, name, value); }
void putText(IDispatch* object, const char* name, const char* text) { PagePutText(object, name, text); }

// A cell that cannot be read counts as 0, and a float is cut toward zero, so 2.9 gives 2.
int32_t integerOf(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  if (!query.GetRow(row, column, &cell)) return 0;
  return cell.type == STATS_CELL_FLOAT ? static_cast<int32_t>(cell.real) : cell.integer;
}

std::string textOf(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  if (!query.GetRow(row, column, &cell)) return {};
  if (cell.type == STATS_CELL_TEXT) return cell.text;
  return std::to_string(cell.type == STATS_CELL_FLOAT ? static_cast<int32_t>(cell.real) : cell.integer);
}

// Calls fill(row object, i) for the first rows of the container.
template <typename Fill>
void fillRows(IDispatch* page, const char* container, int32_t count, Fill fill) {
  IDispatch* rows = PageGetObject(page, container);
  if (!rows) return;
  // With seven players only rows \"0\" to \"3\" are filled; with two, rows \"2\" and \"3\" keep
  // what they held.
  for (int32_t i = 0; i < std::min(count, kMaxRows); ++i) {
    if (IDispatch* row = PageGetObject(rows, std::to_string(i).c_str())) {
      fill(row, i);
      row->Release();
    }
  }
  rows->Release();
}

}  // namespace

// The tournament test comes first, so a tournament in its playoffs still gives 0.
int32_t TeamPerformance_StatsKind(int32_t leagueType, int32_t phase) {
  if (leagueType == LEAGUE_TYPE_TOURNAMENT) return 0;
  if (phase == LEAGUE_PHASE_REGULAR_SEASON || phase == LEAGUE_PHASE_REGULAR_SEASON_OVER) return 0;
  if (phase == LEAGUE_PHASE_PLAYOFFS) return 1;
  return 2;
}

TeamPerformance::TeamPerformance(int32_t team, IDispatch* page) : page(page), team(team) {
  if (page) page->AddRef();
}

TeamPerformance::~TeamPerformance() {
  if (page) page->Release();
}

void TeamPerformance::Fill() {
  FillStandings();
  // FillStandings looks up the season for itself because it can also be called alone.
  Season season{};
  if (!page || !activeSeason(&season)) return;
  std::unique_ptr<StatsQuery> query(
      StatsQuery::StatsQueryWithKey(STATS_QUERY_PLAYERS, season.year, season.statsKind, team));
  if (!query) return;
  FillThreeStars(*query);
  FillTopScorers(*query);
}

void TeamPerformance::FillStandings() {
  Season season{};
  if (!page || !activeSeason(&season)) return;
  StatsQuery standings(STATS_QUERY_STANDINGS, season.year, season.statsKind);
  for (int32_t row = 0; row < standings.GetRowCount(); ++row) {
    // Column 9 is matched against the team, and the first matching row ends the search; without a
    // match the page is left as it was.
    if (integerOf(standings, row, 9) != team) continue;
    static constexpr struct {
      const char* name;
      int column;
    } kCounts[] = {{"Games", 86}, {"Wins", 88}, {"Losses", 89}, {"Ties", 91},
                   {"OTLosses", 90}, {"Points", 92}, {"GF", 87}, {"GA", 93}};
    for (const auto& count : kCounts) putInt(page, count.name, integerOf(standings, row, count.column));
    for (const auto& [name, column] : {std::pair{"PP", 109}, std::pair{"PK", 110}}) {
      StatsCell cell;
      standings.GetRow(row, column, &cell);
      char text[32];
      // Rounds to one decimal and adds a percent sign, so 23.46 becomes \"23.5%\".
      std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(cell.real));
      putText(page, name, text);
    }
    return;
  }
}

void TeamPerformance::FillThreeStars(StatsQuery& query) {
  // Sorting must come before the rows are read, since fillRows takes them by position from the
  // top.
  query.Sort(51, 1, 2);
  fillRows(page, "Stars", query.GetRowCount(), [&](IDispatch* row, int32_t i) {
    putText(row, "PlayerID", textOf(query, i, 2).c_str());
    putInt(row, "Stars", integerOf(query, i, 51));
  });
}

void TeamPerformance::FillTopScorers(StatsQuery& query) {
  // Sorts the shared query afresh, on the column written as Points, so the order left by
  // FillThreeStars does not matter.
  query.Sort(49, 1, 2);
  fillRows(page, "TopScorers", query.GetRowCount(), [&](IDispatch* row, int32_t i) {
    putText(row, "PlayerID", textOf(query, i, 2).c_str());
    putInt(row, "Games", integerOf(query, i, 46));
    putInt(row, "Goals", integerOf(query, i, 47));
    putInt(row, "Assists", integerOf(query, i, 48));
    putInt(row, "Points", integerOf(query, i, 49));
  });
}
