// Taking and restoring a whole match snapshot (every record of the match
// written to, or read back from, a 22,000-byte stream; the restore with its
// fix-up and the director's hand-over), beside the floors of copying and
// comparing the same bytes with memcpy and memcmp and beside xxHash (XXH3,
// 64 bits) hashing them, what a peer would do to tell two match states
// apart. No library streams these records; the copy is the bound a take or
// restore is measured against (within 3 x).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "xxhash.h"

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

// The floor of comparing: the snapshot against a copy of itself.
void BM_MilestoneCompareFloor(benchmark::State& state) {
  if (!startManager()) return state.SkipWithError("no snapshot manager");
  const CDesyncChecker* stream = Milestone_Current();
  const std::vector<uint8_t> copy(stream->Data(), stream->Data() + stream->Cursor());
  int differ = 0;
  for (auto _ : state) {
    differ |= std::memcmp(copy.data(), stream->Data(), copy.size());
    benchmark::DoNotOptimize(differ);
  }
  if (differ != 0) state.SkipWithError("the copy differs");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.size()));
}

// The peer: the snapshot's bytes hashed with XXH3, checked against the hash of a copy.
void BM_MilestoneHash(benchmark::State& state) {
  if (!startManager()) return state.SkipWithError("no snapshot manager");
  const CDesyncChecker* stream = Milestone_Current();
  const std::vector<uint8_t> copy(stream->Data(), stream->Data() + stream->Cursor());
  const XXH64_hash_t expected = XXH3_64bits(copy.data(), copy.size());
  XXH64_hash_t hash = 0;
  for (auto _ : state) {
    hash = XXH3_64bits(stream->Data(), static_cast<size_t>(stream->Cursor()));
    benchmark::DoNotOptimize(hash);
  }
  if (hash != expected) state.SkipWithError("the hash differs from the copy's");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(copy.size()));
}

}  // namespace

BENCHMARK(BM_MilestoneTake)->Name("MilestoneTake/Milestone");
BENCHMARK(BM_MilestoneRestore)->Name("MilestoneRestore/Milestone");
BENCHMARK(BM_MilestoneCopyFloor)->Name("MilestoneCopy/memcpy");
BENCHMARK(BM_MilestoneCompareFloor)->Name("MilestoneCompare/memcmp");
BENCHMARK(BM_MilestoneHash)->Name("MilestoneHash/xxHash");
