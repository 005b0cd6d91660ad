// The game heap against the C library's malloc on the same churn of mixed
// sizes, and the cost of releasing a memory category by its size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

constexpr int kOperations = 1000000;
constexpr int kLiveSlots = 1024;

// One operation on a slot of the live set: free what it holds, or allocate
// size bytes into it. Sizes are spread evenly over the powers of two from
// 16 bytes to 64 KB.
struct Operation {
  int slot;
  int32_t size;
};

const std::vector<Operation>& churn() {
  static const std::vector<Operation> operations = [] {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> exponent(4.0, 16.0);
    std::vector<Operation> list;
    list.reserve(kOperations);
    for (int i = 0; i < kOperations; ++i)
      list.push_back({static_cast<int>(random() % kLiveSlots),
                      static_cast<int32_t>(std::pow(2.0, exponent(random)))});
    return list;
  }();
  return operations;
}

template <typename Allocate, typename Free>
void runChurn(benchmark::State& state, Allocate allocate, Free release) {
  const std::vector<Operation>& operations = churn();
  std::vector<void*> live(kLiveSlots, nullptr);
  for (auto _ : state) {
    for (const Operation& operation : operations) {
      void*& slot = live[operation.slot];
      if (slot) {
        release(slot);
        slot = nullptr;
      } else {
        slot = allocate(operation.size);
        benchmark::DoNotOptimize(slot);
      }
    }
    for (void*& slot : live) {
      release(slot);
      slot = nullptr;
    }
  }
  state.SetItemsProcessed(state.iterations() * kOperations);
}

// On heap 0, where the game's blocks live.
void BM_ChurnGameHeap(benchmark::State& state) {
  if (!NSMEM_ensureinit()) {
    state.SkipWithError("no heap 0");
    return;
  }
  runChurn(
      state, [](int32_t size) { return MEM_alloc("churn", size, MEMCAT_SYSTEM); },
      [](void* block) { MEM_free(block); });
}
BENCHMARK(BM_ChurnGameHeap)->Unit(benchmark::kMillisecond);

void BM_ChurnMalloc(benchmark::State& state) {
  runChurn(
      state, [](int32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(BM_ChurnMalloc)->Unit(benchmark::kMillisecond);

// Fills category 9 ("MP_AI") with count blocks, each beside a block of heap 0
// itself, as a match leaves it; the kept blocks go into kept.
void fillCategory(int count, std::vector<void*>& kept) {
  kept.clear();
  for (int i = 0; i < count; ++i) {
    MEM_alloc("tagged", 32 + (i % 7) * 40, MEMCAT_AI);
    kept.push_back(MEM_alloc("kept", 48, MEMCAT_SYSTEM));
  }
}

void freeAll(const std::vector<void*>& blocks) {
  for (void* block : blocks) MEM_free(block);
}

void BM_ReleaseCategory(benchmark::State& state) {
  CNSMem::Init();
  const int count = static_cast<int>(state.range(0));
  std::vector<void*> kept;
  kept.reserve(count);
  for (auto _ : state) {
    state.PauseTiming();
    CNSMem::Get(2);
    fillCategory(count, kept);
    state.ResumeTiming();
    CNSMem::Release(2);
    state.PauseTiming();
    freeAll(kept);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReleaseCategory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same release as a walk that starts again from the heap's first block
// after every free: what the category release costs when it restarts.
void BM_ReleaseCategoryRestarting(benchmark::State& state) {
  CNSMem::Init();
  const int count = static_cast<int>(state.range(0));
  std::vector<void*> kept;
  kept.reserve(count);
  std::vector<MemBlockInfo> chain(4 * count + 4096);
  for (auto _ : state) {
    state.PauseTiming();
    CNSMem::Get(2);
    fillCategory(count, kept);
    state.ResumeTiming();
    for (;;) {
      int blocks = MEM_snapshot(MEMCAT_SYSTEM, chain.data(), static_cast<int>(chain.size()));
      const MemBlockInfo* found = nullptr;
      for (int i = 0; i < blocks && !found; ++i)
        if (!(chain[i].flags & (MEM_FREE | MEM_SENTINEL)) && (chain[i].flags & MEM_HEAP_MASK) == MEMCAT_AI)
          found = &chain[i];
      if (!found) break;
      MEM_free(reinterpret_cast<void*>(found->header + MEM_HEADER_BYTES));
    }
    state.PauseTiming();
    CNSMem::Release(2);
    freeAll(kept);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ReleaseCategoryRestarting)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
