// A line edit as the team page makes it (a player put into a line place,
// committed, then the line-editing grid filled again) over the default data,
// with the median and the 99th percentile of single edits as counters; and
// the best lines of the 30 league teams. No peer: the roster brain's commit
// is measured beside SQLite in its own benchmark. The player statistics grid
// of every player, filled, then sorted by each column both ways in the grid
// control beside std::stable_sort of the same cells with the same
// comparators (the floor), both orders checked equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "automation/exhibition_manager.h"
#include "automation/grid_comparators.h"
#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "default_database.h"
#include "host/components/grid_control.h"

namespace {

using namespace host::com;

constexpr int32_t kTeam = 3;

// The manager over the default database's exhibition league; null (skipped) when it cannot be had.
struct ManagerScope {
  explicit ManagerScope(benchmark::State& state) {
    benchdb::database();
    dbManager* db = dbManager::Get();
    if (!db->IsOpen() && !db->Open()) {
      state.SkipWithError("the default database did not open");
      return;
    }
    ownHolder = League_CreateHolder();
    holder = League_GetCurrent();
    ownLeague = holder->league == nullptr;
    if (ownLeague) League_Create(holder, LEAGUE_TYPE_CREATED_DATA);
    manager = ExhibitionManager::Create();
    if (!manager) state.SkipWithError("no manager");
  }
  ~ManagerScope() {
    if (manager) manager->Release();
    if (ownLeague) League_DestroyCurrent(holder);
    if (ownHolder) League_DestroyHolder();
  }
  ExhibitionManager* manager = nullptr;
  LeagueHolder* holder = nullptr;
  bool ownHolder = false;
  bool ownLeague = false;
};

void BM_LineEdit_Gelvaro(benchmark::State& state) {
  ManagerScope scope(state);
  if (!scope.manager) return;
  ExhibitionManager& manager = *scope.manager;
  manager.BestLines(kTeam);
  // Two dressed forwards of the second and third lines take turns in the
  // first line's left-wing place.
  int32_t players[2] = {-1, -1};
  manager.LineEntry(kTeam, 1, 2, 1, &players[0]);
  manager.LineEntry(kTeam, 1, 3, 1, &players[1]);
  if (players[0] < 0 || players[1] < 0) {
    state.SkipWithError("best lines left the places empty");
    return;
  }
  host::GridControl* grid = host::GridControl::Create();
  manager.InitEditLinesRosterGrid(0, 0, grid);
  std::vector<double> micros;
  size_t turn = 0;
  bool refused = false;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    BSTR error = nullptr;
    manager.ChangeLineEntry(kTeam, 1, 1, 1, players[turn % 2], &error);
    manager.FillEditLinesRosterGrid(kTeam, 0, 0, grid);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    refused = refused || error;
    SysFreeString(error);
    ++turn;
  }
  int32_t placed = -1;
  manager.LineEntry(kTeam, 1, 1, 1, &placed);
  if (refused || placed != players[(turn + 1) % 2] || grid->Snapshot().rows.empty())
    state.SkipWithError("an edit was refused or did not land");
  grid->Release();
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}
BENCHMARK(BM_LineEdit_Gelvaro)->Unit(benchmark::kMicrosecond);

void BM_BestLines30Teams_Gelvaro(benchmark::State& state) {
  ManagerScope scope(state);
  if (!scope.manager) return;
  for (auto _ : state)
    for (int32_t team = 0; team < 30; ++team) scope.manager->BestLines(team);
  for (int32_t team = 0; team < 30; ++team) {
    int32_t code = -1;
    scope.manager->CheckLinesAreValid(team, &code);
    if (code != 6) state.SkipWithError("a team's best lines are not valid");
  }
}
BENCHMARK(BM_BestLines30Teams_Gelvaro)->Unit(benchmark::kMillisecond);

// ---- The player statistics grid ----

constexpr int32_t kEveryTeam = -1;
constexpr int32_t kSkaters = 0;
constexpr int32_t kStatsYear = 2002;
constexpr int kStatsColumns = 26;

// The skater grid of every player, filled once.
host::GridControl* filledPlayerGrid(ExhibitionManager& manager) {
  host::GridControl* grid = host::GridControl::Create();
  manager.InitPlayerStatsGrid(kSkaters, grid);
  manager.FillPlayerStatsGrid(kEveryTeam, kSkaters, 0, 1, grid, kStatsYear);
  return grid;
}

void BM_PlayerStatsFill_Gelvaro(benchmark::State& state) {
  ManagerScope scope(state);
  if (!scope.manager) return;
  host::GridControl* grid = host::GridControl::Create();
  scope.manager->InitPlayerStatsGrid(kSkaters, grid);
  for (auto _ : state) scope.manager->FillPlayerStatsGrid(kEveryTeam, kSkaters, 0, 1, grid, kStatsYear);
  const size_t rows = grid->Snapshot().rows.size();
  state.counters["rows"] = double(rows);
  if (rows < 100) state.SkipWithError("the grid holds too few players");
  grid->Release();
}
BENCHMARK(BM_PlayerStatsFill_Gelvaro)->Unit(benchmark::kMillisecond);

// Releases a comparator's reference.
struct ReleaseComparator {
  void operator()(GridComparator* comparator) const { comparator->Release(); }
};
using HeldComparator = std::unique_ptr<GridComparator, ReleaseComparator>;

// The comparator the manager gives a skater grid's column (null: the grid's own order).
HeldComparator skaterComparator(int column) {
  GridComparator* made = nullptr;
  switch (column) {
    case 1: made = new LastWordComparator; break;
    case 4: made = new PositionComparator; break;
    case 10: made = new NumberComparator; break;
    case 23: made = new HeightComparator; break;
    case 24: made = new LeadingNumberComparator; break;
    default: return nullptr;
  }
  made->AddRef();
  return HeldComparator(made);
}

// The grid's own order: numbers (a percent sign may follow) by value, other texts without case.
bool ownNumber(const std::string& text, double* value) {
  std::string digits = text;
  if (!digits.empty() && digits.back() == '%') digits.pop_back();
  if (digits.empty()) return false;
  char* end = nullptr;
  *value = std::strtod(digits.c_str(), &end);
  return *end == '\0' && digits.find_first_of("eExXnNiI ") == std::string::npos;
}
int ownOrder(const std::string& a, const std::string& b) {
  double x = 0, y = 0;
  if (ownNumber(a, &x) && ownNumber(b, &y)) return x < y ? -1 : x > y ? 1 : 0;
  const int order = strcasecmp(a.c_str(), b.c_str());
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The column's texts in row order after a sort.
std::vector<std::string> columnTexts(const host::GridSnapshot& grid, int column) {
  std::vector<std::string> texts;
  for (const auto& row : grid.rows) texts.push_back(row[size_t(column)].text);
  return texts;
}

// std::stable_sort of the column's cells, the floor: the same comparator,
// the same "strictly before" test as the control.
std::vector<std::string> floorSort(std::vector<std::string> texts, GridComparator* comparator, bool descending) {
  std::stable_sort(texts.begin(), texts.end(), [&](const std::string& a, const std::string& b) {
    int32_t sign = 0;
    if (comparator)
      comparator->Compare(a.c_str(), b.c_str(), &sign);
    else
      sign = ownOrder(a, b);
    return descending ? sign > 0 : sign < 0;
  });
  return texts;
}

void BM_PlayerStatsSort_GridControl(benchmark::State& state) {
  ManagerScope scope(state);
  if (!scope.manager) return;
  const int column = int(state.range(0));
  const bool descending = state.range(1) != 0;
  host::GridControl* grid = filledPlayerGrid(*scope.manager);
  const std::vector<std::string> unsorted = columnTexts(grid->Snapshot(), column);
  for (auto _ : state) {
    state.PauseTiming();
    grid->Sort(0, false);  // back to the filled order
    state.ResumeTiming();
    grid->Sort(column, descending);
  }
  HeldComparator comparator = skaterComparator(column);
  if (columnTexts(grid->Snapshot(), column) != floorSort(unsorted, comparator.get(), descending))
    state.SkipWithError("the control's order differs from the floor's");
  state.counters["rows"] = double(unsorted.size());
  grid->Release();
}
BENCHMARK(BM_PlayerStatsSort_GridControl)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kStatsColumns - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_PlayerStatsSort_StdStableSortFloor(benchmark::State& state) {
  ManagerScope scope(state);
  if (!scope.manager) return;
  const int column = int(state.range(0));
  const bool descending = state.range(1) != 0;
  host::GridControl* grid = filledPlayerGrid(*scope.manager);
  const std::vector<std::string> unsorted = columnTexts(grid->Snapshot(), column);
  HeldComparator comparator = skaterComparator(column);
  std::vector<std::string> sorted;
  for (auto _ : state) {
    sorted = floorSort(unsorted, comparator.get(), descending);
    benchmark::DoNotOptimize(sorted.data());
  }
  grid->Sort(column, descending);
  if (sorted != columnTexts(grid->Snapshot(), column)) state.SkipWithError("the floor's order differs from the control's");
  state.counters["rows"] = double(unsorted.size());
  grid->Release();
}
BENCHMARK(BM_PlayerStatsSort_StdStableSortFloor)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kStatsColumns - 1, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
