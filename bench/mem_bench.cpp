// MEM_copy and MEM_set against the C library's memcpy and memset, by size and
// destination alignment. Each iteration times a batch of our calls and the
// same batch of the library's; "vs_libc" is our time over theirs (below 1:
// faster). The routines are chosen by this machine's processor flags.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/runtime/cpu.h"
#include "platform/runtime/mem.h"

namespace {

constexpr size_t kBatchBytes = 1 << 22;

void detectOnce() {
  static const uint32_t clock = CPU_detect();
  benchmark::DoNotOptimize(clock);
}

// A 4 KB-aligned area with room for the offset.
struct Area {
  explicit Area(size_t size) : bytes(size + 8192, 1) {}
  uint8_t* at(size_t offset) {
    uintptr_t base = reinterpret_cast<uintptr_t>(bytes.data());
    return reinterpret_cast<uint8_t*>((base + 4095) & ~uintptr_t{4095}) + offset;
  }
  std::vector<uint8_t> bytes;
};

template <typename Call>
double secondsFor(Call call, int calls) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) {
    call();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Ours, typename Theirs>
void compare(benchmark::State& state, Ours ours, Theirs theirs) {
  const size_t size = static_cast<size_t>(state.range(0));
  const int calls = static_cast<int>(size >= kBatchBytes ? 1 : kBatchBytes / size);
  double oursTotal = 0;
  double theirsTotal = 0;
  for (auto _ : state) {
    double ourSeconds = secondsFor(ours, calls);
    theirsTotal += secondsFor(theirs, calls);
    oursTotal += ourSeconds;
    state.SetIterationTime(ourSeconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * calls * static_cast<int64_t>(size));
  state.counters["vs_libc"] = theirsTotal > 0 ? oursTotal / theirsTotal : 0;
}

void BM_MEM_copy(benchmark::State& state) {
  detectOnce();
  const size_t size = static_cast<size_t>(state.range(0));
  const size_t alignment = static_cast<size_t>(state.range(1));
  Area source(size), destination(size);
  uint8_t* to = destination.at(alignment);
  const uint8_t* from = source.at(0);
  const int32_t count = static_cast<int32_t>(size);
  compare(
      state, [&] { MEM_copy(to, from, count); }, [&] { std::memcpy(to, from, size); });
}

void BM_MEM_set(benchmark::State& state) {
  detectOnce();
  const size_t size = static_cast<size_t>(state.range(0));
  const size_t alignment = static_cast<size_t>(state.range(1));
  Area destination(size);
  uint8_t* to = destination.at(alignment);
  const int32_t count = static_cast<int32_t>(size);
  compare(
      state, [&] { MEM_set(to, 0x5A5A5A5A, count); }, [&] { std::memset(to, 0x5A, size); });
}

void sizesAndAlignments(benchmark::internal::Benchmark* benchmark) {
  for (int64_t size : {64, 1 << 10, 16 << 10, 256 << 10, 4 << 20, 16 << 20})
    for (int64_t alignment : {0, 1, 13}) benchmark->Args({size, alignment});
  benchmark->ArgNames({"bytes", "align"})->UseManualTime()->MinTime(0.2);
}

BENCHMARK(BM_MEM_copy)->Apply(sizesAndAlignments);
BENCHMARK(BM_MEM_set)->Apply(sizesAndAlignments);

}  // namespace
