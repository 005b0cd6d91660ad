// The animation solver's pickup query on the default data's tables (built
// with solvergen's writer from data/gamedata) beside a linear scan of the
// same "puckpick.bin" rows that files each row's move on the fly and scores
// the moves it finds in the same order with the same solve. Both answer the
// same move for every query, checked before timing. A scan is the only other
// way to read these rows: the figures are a floor, not a library peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/solver/solver.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "match_world.h"
#include "solvergen/solver_writer.h"

namespace {

constexpr int kQueries = 256;

std::vector<int32_t> rowsOf(const char* name, int width) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name + ".solver.txt");
  std::stringstream text;
  text << file.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  std::vector<int32_t> words, rows;
  if (!solvergen::BuildSolverFile(text.str(), &bytes, &error)) return rows;
  words.resize(bytes.size() / 4);
  std::memcpy(words.data(), bytes.data(), words.size() * 4);
  AIDATA_ParseTable(words, name, {width, SOLVER_MAX_ROWS}, &rows);
  return rows;
}

struct Bench {
  std::vector<int32_t> pickupRows;
  std::vector<SolverQuery> queries;
  std::vector<bool> moving;
};

// The query's list found by walking every row: a row of the puck sector and
// the player's table whose move serves the predicted sector, each move once.
const SolverAnimData* scanPickup(const Bench& bench, const SolverQuery& query, bool moving) {
  SolverTableList list;
  for (size_t at = 0; at < bench.pickupRows.size(); at += SOLVER_TABLE_WORDS) {
    const int32_t* row = bench.pickupRows.data() + at;
    if (row[0] - 1 != query.puckSector || (row[2] != 0) != moving) continue;
    const SolverAnimData* move = SOLVER_FindMove(SOLVER_PICKUP_MOVE, row[1]);
    if (!move) continue;
    const float c = std::sqrt(SOLVER_ReachSq(*move, nullptr));
    const float g = std::sqrt(move->contactOffset[0] * move->contactOffset[0] +
                              move->contactOffset[1] * move->contactOffset[1] +
                              move->contactOffset[2] * move->contactOffset[2]);
    bool serves = c > g || g == 0.0f;
    if (!serves) {
      const CAngle theta = VEC3_AngleTo({0, 0, 0}, {move->contactOffset[0], 0, move->contactOffset[2]});
      const CAngle h(std::asin(c / g));
      for (CAngle a : {theta + h, theta - h, theta})
        serves = serves || AI_OppositeOctant(AI_DirectionOctant(a)) == query.predictedSector;
    }
    bool held = false;
    for (const SolverAnimData* other : list.moves) held = held || other == move;
    if (!serves || held) continue;
    list.moves.push_back(move);
    list.largestReachSq = std::fmax(list.largestReachSq, (c + g) * (c + g));
  }
  return SOLVER_SolveInList(&list, query, 0);
}

Bench& setUp() {
  static Bench bench = [] {
    Bench made;
    MatchWorld_Create();
    SOLVER_Clear();
    made.pickupRows = rowsOf("puckpick.bin", SOLVER_TABLE_WORDS);
    SOLVER_AddRows(rowsOf("shoots.bin", SOLVER_SHOT_WORDS), rowsOf("pickups.bin", SOLVER_PICKUP_WORDS),
                   made.pickupRows, rowsOf("onetimes.bin", SOLVER_TABLE_WORDS));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> near(-70.0f, 70.0f);
    for (int n = 0; n < kQueries; ++n) {
      // Player n % 10 moves when n is odd: each player keeps one speed throughout.
      tSkater* player = AI_GetSkater(n % 10);
      const bool moving = n % 2 == 1;
      AITRAJ_Get(player->Handle())->SetVelocity({0, 0, moving ? 20.0f : 0.0f});
      SolverQuery query;
      query.player = player;
      query.playerPosition = player->Position();
      query.target = {query.playerPosition.x + near(random), 0, query.playerPosition.z + near(random)};
      query.puckSector = AI_OctantToPoint(player, query.playerPosition, query.target);
      query.predictedSector = (query.puckSector + n / 2) % SOLVER_SECTORS;
      made.queries.push_back(query);
      made.moving.push_back(moving);
    }
    return made;
  }();
  return bench;
}

// Both ways answer the same move (or none) for every query; false otherwise.
bool sameAnswers(const Bench& bench) {
  for (size_t n = 0; n < bench.queries.size(); ++n) {
    AITRAJ_Get(bench.queries[n].player->Handle())->SetVelocity({0, 0, bench.moving[n] ? 20.0f : 0.0f});
    if (SOLVER_FindPickup(bench.queries[n]) != scanPickup(bench, bench.queries[n], bench.moving[n])) return false;
  }
  return true;
}

void BM_SolverFindPickupTables(benchmark::State& state) {
  Bench& bench = setUp();
  if (!sameAnswers(bench)) state.SkipWithError("the tables and the scan chose different moves");
  size_t n = 0;
  for (auto _ : state) {
    const SolverQuery& query = bench.queries[n];
    benchmark::DoNotOptimize(SOLVER_FindPickup(query));
    n = (n + 1) % bench.queries.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolverFindPickupTables);

void BM_SolverFindPickupLinearScan(benchmark::State& state) {
  Bench& bench = setUp();
  if (!sameAnswers(bench)) state.SkipWithError("the tables and the scan chose different moves");
  size_t n = 0;
  for (auto _ : state) {
    const SolverQuery& query = bench.queries[n];
    benchmark::DoNotOptimize(scanPickup(bench, query, bench.moving[n]));
    n = (n + 1) % bench.queries.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SolverFindPickupLinearScan);

}  // namespace
