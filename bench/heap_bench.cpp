// The game heap against the C library's malloc and mimalloc on the same churn
// of mixed sizes, and the cost of releasing a memory category by its size.
// Every block has its first and last byte written at allocation and checked
// before its free, on every side alike.
//
// glibc moves its trim and mmap thresholds after large frees, so its speed
// would depend on what ran before: both are fixed at their defaults before
// any benchmark runs. mimalloc is loaded on its own (its library replaces
// malloc when linked, which would change every other benchmark's peer).
// jemalloc is not a peer here: Debian's build needs the initial-exec TLS
// block, so it can only be linked in place of malloc for the whole program.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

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

const bool glibcThresholdsFixed = [] {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  return true;
}();

template <typename Allocate, typename Free>
void runChurn(benchmark::State& state, Allocate allocate, Free release) {
  const std::vector<Operation>& operations = churn();
  std::vector<void*> live(kLiveSlots, nullptr);
  std::vector<int32_t> sizes(kLiveSlots, 0);
  int64_t damaged = 0;
  auto drop = [&](int slot) {
    const uint8_t* bytes = static_cast<const uint8_t*>(live[slot]);
    damaged += bytes[0] != static_cast<uint8_t>(slot) || bytes[sizes[slot] - 1] != static_cast<uint8_t>(slot);
    release(live[slot]);
    live[slot] = nullptr;
  };
  for (auto _ : state) {
    for (const Operation& operation : operations) {
      if (live[operation.slot]) {
        drop(operation.slot);
      } else {
        auto* bytes = static_cast<uint8_t*>(allocate(operation.size));
        if (!bytes) {
          state.SkipWithError("allocation failed");
          return;
        }
        bytes[0] = bytes[operation.size - 1] = static_cast<uint8_t>(operation.slot);
        live[operation.slot] = bytes;
        sizes[operation.slot] = operation.size;
      }
    }
    for (int slot = 0; slot < kLiveSlots; ++slot)
      if (live[slot]) drop(slot);
  }
  if (damaged) state.SkipWithError("a block lost its bytes");
  state.SetItemsProcessed(state.iterations() * kOperations);
}

// On heap 0, where the game's blocks live.
void BM_Churn_GameHeap(benchmark::State& state) {
  if (!NSMEM_ensureinit()) {
    state.SkipWithError("no heap 0");
    return;
  }
  runChurn(
      state, [](int32_t size) { return MEM_alloc("churn", size, MEMCAT_SYSTEM); },
      [](void* block) { MEM_free(block); });
}
BENCHMARK(BM_Churn_GameHeap)->Unit(benchmark::kMillisecond);

void BM_Churn_glibc_malloc(benchmark::State& state) {
  benchmark::DoNotOptimize(glibcThresholdsFixed);
  runChurn(
      state, [](int32_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}
BENCHMARK(BM_Churn_glibc_malloc)->Unit(benchmark::kMillisecond);

void BM_Churn_mimalloc(benchmark::State& state) {
  static void* library = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
  using Allocate = void* (*)(size_t);
  using Free = void (*)(void*);
  static auto allocate = library ? reinterpret_cast<Allocate>(dlsym(library, "mi_malloc")) : nullptr;
  static auto release = library ? reinterpret_cast<Free>(dlsym(library, "mi_free")) : nullptr;
  if (!allocate || !release) {
    state.SkipWithError("libmimalloc.so.2 not loadable");
    return;
  }
  runChurn(
      state, [](int32_t size) { return allocate(static_cast<size_t>(size)); }, [](void* block) { release(block); });
}
BENCHMARK(BM_Churn_mimalloc)->Unit(benchmark::kMillisecond);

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
