// A whole headless match of the default exhibition set-up at full period
// length, a tie after regulation ending it as in `make run`, the director's simulation steps one after another as the match loop
// runs them. Reports steps per second, the mean and 99th-percentile step
// time (after a warm-up) and the game-heap allocations per step over the
// whole match, counted by the heap's allocation callback. Before it, the golden match of the whole-match
// tests plays in a child process and its final state hash is checked against
// the one the test build keeps. No peer does this work: the figures are the
// floor the AI-vs-AI match is measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "exhibition_match.h"
#include "platform/memory/heap.h"
#include "platform/runtime/timer.h"

namespace {

constexpr int kWarmUpSteps = 200;
// Steps a whole match of full periods takes at most.
constexpr size_t kStepSlots = 1 << 17;

long g_matchAllocations = 0;
void countMatchAllocation(MemCallRecord*) { ++g_matchAllocations; }

void setAllocationCounter(void (*counter)(MemCallRecord*)) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, counter, nullptr, nullptr);
}

void BM_AIMatchStep(benchmark::State& state) {
  delete new int;  // brings up the game heap
  // The timer's state, which the game's start creates long before a match
  // (the cues of a step read its ticks).
  TIMER_getticks();
  uint32_t goldenHash = 0;
  const bool played = ExhibitionMatch_RunInChild(&goldenHash, [] {
    if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, EXHIBITION_GOLDEN_PERIOD_SECONDS) ||
        ExhibitionMatch_Play() < 0)
      return uint32_t{0};
    return ExhibitionMatch_StateHash();
  });
  if (!played || goldenHash != EXHIBITION_GOLDEN_HASH) {
    state.SkipWithError("the golden match did not end in its recorded state");
    return;
  }
  std::vector<double> stepMicroseconds;
  stepMicroseconds.reserve(kStepSlots);
  long allocations = 0;
  int64_t steps = 0;
  int64_t allSteps = 0;  // the warm-up's included
  for (auto _ : state) {
    state.PauseTiming();
    if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, 0)) {
      state.SkipWithError("the exhibition set-up could not be built");
      return;
    }
    // Allocations count from the first step: the match set-up builds
    // everything the steps use, the warm-up's faceoff set-up included.
    setAllocationCounter(countMatchAllocation);
    const long allocationsBefore = g_matchAllocations;
    for (int step = 0; step < kWarmUpSteps; ++step) ExhibitionMatch_Step();
    const int64_t stepsBefore = steps;
    state.ResumeTiming();
    while (!ExhibitionMatch_Over() && steps < static_cast<int64_t>(EXHIBITION_MAX_STEPS)) {
      const auto start = std::chrono::steady_clock::now();
      ExhibitionMatch_Step();
      const auto end = std::chrono::steady_clock::now();
      if (stepMicroseconds.size() < stepMicroseconds.capacity())
        stepMicroseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
      ++steps;
    }
    state.PauseTiming();
    allocations += g_matchAllocations - allocationsBefore;
    allSteps += kWarmUpSteps + steps - stepsBefore;
    setAllocationCounter(nullptr);
    const bool over = ExhibitionMatch_Over();
    ExhibitionMatch_End();
    state.ResumeTiming();
    if (!over) {
      state.SkipWithError("the match did not reach its match-over state");
      return;
    }
  }
  const double total = std::accumulate(stepMicroseconds.begin(), stepMicroseconds.end(), 0.0);
  std::sort(stepMicroseconds.begin(), stepMicroseconds.end());
  const double p99 = stepMicroseconds.empty() ? 0.0 : stepMicroseconds[stepMicroseconds.size() * 99 / 100];
  state.SetItemsProcessed(steps);
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["steps_per_s"] = total > 0.0 ? static_cast<double>(stepMicroseconds.size()) * 1e6 / total : 0.0;
  state.counters["mean_step_us"] = stepMicroseconds.empty() ? 0.0 : total / static_cast<double>(stepMicroseconds.size());
  state.counters["p99_step_us"] = p99;
  state.counters["allocs_per_step"] =
      allSteps ? static_cast<double>(allocations) / static_cast<double>(allSteps) : 0.0;
  state.counters["allocations"] = static_cast<double>(allocations);
}

BENCHMARK(BM_AIMatchStep)->Name("AIMatchStep/Director")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
