// A line edit as the team page makes it (a player put into a line place,
// committed, then the line-editing grid filled again) over the default data,
// with the median and the 99th percentile of single edits as counters; and
// the best lines of the 30 league teams. No peer: the roster brain's commit
// is measured beside SQLite in its own benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "automation/exhibition_manager.h"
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

}  // namespace
