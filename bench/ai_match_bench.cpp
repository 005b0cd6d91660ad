// A headless match from the exhibition set-up: the director's simulation
// steps (world update, AI frame, presentation update) one after another, as
// the match loop runs them. Reports steps per second, the 99th-percentile
// step time and the game-heap allocations per step after a warm-up, counted
// by the heap's allocation callback. No peer does this work: the figures are
// the floor the AI-vs-AI match is measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/setup/setup_file.h"
#include "cmn/ai/world/ai_arena.h"
#include "platform/memory/heap.h"
#include "setupgen/setup_writer.h"

namespace {

constexpr int kWarmUpSteps = 200;

long g_matchAllocations = 0;
void countMatchAllocation(MemCallRecord*) { ++g_matchAllocations; }

std::string readText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool startExhibition() {
  std::vector<uint8_t> image;
  std::string error;
  const std::string data = GELVARO_DATA_DIR;
  if (!setupgen::BuildSetup(readText(data + "/setup/exhibition.setup.txt"), readText(data + "/db/db.viv/gelvaro.dbgen"),
                            &image, &error) ||
      !SETUPFILE_Read(image.data(), image.size(), &g_GameSetup))
    return false;
  AIARENA_SetRinkSize();
  AI_InitObjects();
  Milestone_Create();  // snapshots at every stoppage end, restores at every faceoff set-up, as in the game
  DIR_Init();
  return true;
}

void BM_AIMatchStep(benchmark::State& state) {
  delete new int;  // brings up the game heap
  if (!startExhibition()) {
    state.SkipWithError("the exhibition set-up could not be built");
    return;
  }
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, countMatchAllocation, nullptr, nullptr);
  for (int step = 0; step < kWarmUpSteps; ++step) DIR_SimStep();
  std::vector<double> stepMicroseconds;
  stepMicroseconds.reserve(1 << 20);
  const long allocationsBefore = g_matchAllocations;
  int64_t steps = 0;
  for (auto _ : state) {
    if (GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE) {
      state.PauseTiming();
      DIR_Init();
      state.ResumeTiming();
    }
    const auto start = std::chrono::steady_clock::now();
    DIR_SimStep();
    const auto end = std::chrono::steady_clock::now();
    if (stepMicroseconds.size() < stepMicroseconds.capacity())
      stepMicroseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    ++steps;
  }
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, nullptr, nullptr, nullptr);
  std::sort(stepMicroseconds.begin(), stepMicroseconds.end());
  const double p99 = stepMicroseconds.empty() ? 0.0 : stepMicroseconds[stepMicroseconds.size() * 99 / 100];
  state.SetItemsProcessed(steps);
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["p99_step_us"] = p99;
  state.counters["allocs_per_step"] =
      steps ? static_cast<double>(g_matchAllocations - allocationsBefore) / static_cast<double>(steps) : 0.0;
}

BENCHMARK(BM_AIMatchStep)->Name("AIMatchStep/Director")->Unit(benchmark::kMicrosecond);

}  // namespace
