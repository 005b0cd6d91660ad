// The game heap against the C library's malloc, mimalloc and jemalloc on the
// same churn of mixed sizes (heap_churn.h), and the cost of releasing a memory
// category by its size. Every block has its first and last byte written at
// allocation and checked before its free, on every side alike.
//
// glibc moves its trim and mmap thresholds after large frees, so its speed
// would depend on what ran before: both are fixed at their defaults at the
// start of every churn (the render device sets its own when it starts). mimalloc is loaded on its own (its library replaces
// malloc when linked, which would change every other benchmark's peer).
// Debian's jemalloc needs the initial-exec TLS block and cannot be loaded
// beside glibc's malloc: its churn runs in a child program linked with it
// (peers/heap_churn_jemalloc.cpp), which times each pass and checks its blocks.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "heap_churn.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

void fixGlibcThresholds() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

template <typename Allocate, typename Free>
void runChurn(benchmark::State& state, Allocate allocate, Free release) {
  fixGlibcThresholds();
  churn::Slots slots;
  churn::Outcome outcome;
  for (auto _ : state) {
    outcome = churn::pass(slots, allocate, release);
    if (!outcome.allocated) break;
  }
  if (!outcome.allocated) state.SkipWithError("allocation failed");
  if (outcome.damaged) state.SkipWithError("a block lost its bytes");
  state.SetItemsProcessed(state.iterations() * churn::kOperations);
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

// The child program's passes, timed by the child: one run of the child gives
// every iteration's time, so its start-up is never counted.
constexpr int kJemallocPasses = 10;

void BM_Churn_jemalloc(benchmark::State& state) {
  std::string command = std::string(GELVARO_HEAP_PEER) + " " + std::to_string(kJemallocPasses);
  FILE* child = popen(command.c_str(), "r");
  char line[256] = {};
  std::vector<double> seconds;
  std::string version;
  if (child && std::fgets(line, sizeof(line), child)) {
    version = line;
    while (std::fgets(line, sizeof(line), child)) seconds.push_back(std::strtod(line, nullptr));
  }
  const int status = child ? pclose(child) : -1;
  if (status != 0 || seconds.size() != kJemallocPasses) {
    state.SkipWithError("the jemalloc churn program failed");
    return;
  }
  size_t pass = 0;
  for (auto _ : state) state.SetIterationTime(seconds[pass++]);
  state.SetItemsProcessed(state.iterations() * churn::kOperations);
  if (!version.empty() && version.back() == '\n') version.pop_back();
  state.SetLabel("jemalloc " + version.substr(0, version.find('-')));
}
BENCHMARK(BM_Churn_jemalloc)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kJemallocPasses);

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
