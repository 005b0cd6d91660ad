// The create-team page's league-roster grid, filled again as the page does
// after every add: each of the 30 league teams in turn, over the default
// data, with the median and the 99th percentile of single fills as
// counters. (The default data's created-data league has no free agents, so
// the pool's grid is not measured here.) No peer: the fill is reads of the
// league tables the roster brain's benchmarks already set beside SQLite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "automation/zyv_create_team.h"
#include "cmn/league/league_holder.h"
#include "default_database.h"
#include "host/components/grid_control.h"

namespace {

// The create-team object over the default database's created-data league;
// null (skipped) when it cannot be had.
struct CreateTeamScope {
  explicit CreateTeamScope(benchmark::State& state) {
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
    object = CZYVCreateTeam::Create();
    if (!object || object->Enter() != host::com::S_OK) state.SkipWithError("no create-team object");
  }
  ~CreateTeamScope() {
    if (object) {
      object->Exit();
      object->Release();
    }
    if (ownLeague) League_DestroyCurrent(holder);
    if (ownHolder) League_DestroyHolder();
  }
  CZYVCreateTeam* object = nullptr;
  LeagueHolder* holder = nullptr;
  bool ownHolder = false;
  bool ownLeague = false;
};

void BM_CreateTeamLeagueTeamGrid_Gelvaro(benchmark::State& state) {
  std::vector<int32_t> teams;
  for (int32_t team = 0; team < 30; ++team) teams.push_back(team);
  CreateTeamScope scope(state);
  if (!scope.object) return;
  host::GridControl* grid = host::GridControl::Create();
  scope.object->InitLeagueRosterGrid(grid, 0);
  std::vector<double> micros;
  size_t turn = 0, emptyFills = 0;
  for (auto _ : state) {
    const int32_t team = teams[turn++ % teams.size()];
    const auto start = std::chrono::steady_clock::now();
    scope.object->FillLeagueRosterGrid(team, 0, 0, grid);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (grid->Snapshot().rows.empty()) ++emptyFills;
  }
  grid->Release();
  if (emptyFills == turn && turn > 0) state.SkipWithError("every fill left the grid empty");
  std::sort(micros.begin(), micros.end());
  if (!micros.empty()) {
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  }
}

BENCHMARK(BM_CreateTeamLeagueTeamGrid_Gelvaro)->Unit(benchmark::kMicrosecond);

}  // namespace
