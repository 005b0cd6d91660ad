// Taking and restoring a whole match snapshot (every record of the match
// written to, or read back from, a 22,000-byte stream; the restore with its
// fix-up and the director's hand-over), beside the floor of copying the same
// bytes with memcpy. No library streams these records; the copy is the bound
// a take or restore is measured against (within 3 x).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"

namespace {

bool startManager() {
  delete new int;  // brings up the game heap
  g_GameSetup = {};
  GAME_ResetState();
  SKATER_CreateAll();
  Milestone_Create();
  g_AD.whistle = 1;
  Milestone_TakeSnapshot();
  return Milestone_HasSnapshot();
}

void BM_MilestoneTake(benchmark::State& state) {
  if (!startManager()) return state.SkipWithError("no snapshot manager");
  for (auto _ : state) {
    Milestone_TakeSnapshot();
    benchmark::DoNotOptimize(Milestone_Current()->Data());
  }
  state.SetBytesProcessed(state.iterations() * Milestone_Current()->Cursor());
  state.counters["bytes"] = Milestone_Current()->Cursor();
}

void BM_MilestoneRestore(benchmark::State& state) {
  if (!startManager()) return state.SkipWithError("no snapshot manager");
  const int32_t energy = SKATER_Get(5)->energy;
  for (auto _ : state) {
    SKATER_Get(5)->energy = energy - 1;
    Milestone_Restore(Milestone_Current());
  }
  if (SKATER_Get(5)->energy != energy) state.SkipWithError("the restore lost a field");
  state.SetBytesProcessed(state.iterations() * Milestone_Current()->Cursor());
}

// The floor: the same number of bytes copied once.
void BM_MilestoneCopyFloor(benchmark::State& state) {
  if (!startManager()) return state.SkipWithError("no snapshot manager");
  const CDesyncChecker* stream = Milestone_Current();
  std::vector<uint8_t> copy(static_cast<size_t>(stream->Cursor()));
  for (auto _ : state) {
    std::memcpy(copy.data(), stream->Data(), copy.size());
    benchmark::ClobberMemory();
  }
  if (std::memcmp(copy.data(), stream->Data(), copy.size()) != 0) state.SkipWithError("the copy differs");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.size()));
}

}  // namespace

BENCHMARK(BM_MilestoneTake)->Name("MilestoneTake/Milestone");
BENCHMARK(BM_MilestoneRestore)->Name("MilestoneRestore/Milestone");
BENCHMARK(BM_MilestoneCopyFloor)->Name("MilestoneCopy/memcpy");
