// MEM_copy, MEM_move and MEM_set against the C library's memcpy, memmove and
// memset, by size and destination alignment. Each iteration times a batch of
// our calls and the same batch of the library's, each into its own area;
// "vs_libc" is our time over theirs (below 1: faster), and the two areas must
// hold the same bytes afterwards. The routines are chosen by this machine's
// processor flags.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/runtime/cpu.h"
#include "platform/runtime/mem.h"

namespace {

constexpr size_t kBatchBytes = 1 << 22;
// A move shifts its area up by this many bytes (plus the alignment), so
// source and destination overlap as in a buffer that makes room.
constexpr size_t kMoveShift = 8;

void detectOnce() {
  static const uint32_t clock = CPU_detect();
  benchmark::DoNotOptimize(clock);
}

// An area with room for the offset and a shifted move, filled with the same
// bytes from its start in every instance. Areas start on 64 KB boundaries, so
// that ours and the library's sit at the same address bits and neither gains
// from where it landed. Their bytes come from the C library: once another
// benchmark has started the game heap, operator new serves from that heap,
// which has no room for three 16 MB areas.
constexpr size_t kAreaAlignment = size_t{1} << 16;

struct Area {
  explicit Area(size_t size)
      : size(size),
        bytes(static_cast<uint8_t*>(std::aligned_alloc(kAreaAlignment, roundedBytes(size)))) {
    if (!bytes) throw std::bad_alloc();
    std::memset(bytes.get(), 1, roundedBytes(size));
    for (size_t i = 0; i < window(); ++i) at(0)[i] = static_cast<uint8_t>(i * 131 + 7);
  }
  static size_t roundedBytes(size_t size) { return (size + 4096 + kAreaAlignment - 1) / kAreaAlignment * kAreaAlignment; }
  uint8_t* at(size_t offset) { return bytes.get() + offset; }
  size_t window() const { return size + 64; }
  bool sameAs(Area& other) { return std::equal(at(0), at(0) + window(), other.at(0)); }
  struct FreeBytes {
    void operator()(uint8_t* block) const { std::free(block); }
  };
  size_t size;
  std::unique_ptr<uint8_t, FreeBytes> bytes;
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
void compare(benchmark::State& state, Ours ours, Theirs theirs, Area& ourArea, Area& theirArea) {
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
  if (!ourArea.sameAs(theirArea)) state.SkipWithError("the library wrote other bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * calls * static_cast<int64_t>(size));
  state.counters["vs_libc"] = theirsTotal > 0 ? oursTotal / theirsTotal : 0;
}

void BM_MEM_copy_vs_libc_memcpy(benchmark::State& state) {
  detectOnce();
  const size_t size = static_cast<size_t>(state.range(0));
  const size_t alignment = static_cast<size_t>(state.range(1));
  Area source(size), ours(size), theirs(size);
  const int32_t count = static_cast<int32_t>(size);
  compare(
      state, [&] { MEM_copy(ours.at(alignment), source.at(0), count); },
      [&] { std::memcpy(theirs.at(alignment), source.at(0), size); }, ours, theirs);
}

void BM_MEM_move_vs_libc_memmove(benchmark::State& state) {
  detectOnce();
  const size_t size = static_cast<size_t>(state.range(0));
  const size_t alignment = static_cast<size_t>(state.range(1));
  Area ours(size), theirs(size);
  const int32_t count = static_cast<int32_t>(size);
  const size_t to = kMoveShift + alignment;
  compare(
      state, [&] { MEM_move(ours.at(to), ours.at(0), count); },
      [&] { std::memmove(theirs.at(to), theirs.at(0), size); }, ours, theirs);
}

void BM_MEM_set_vs_libc_memset(benchmark::State& state) {
  detectOnce();
  const size_t size = static_cast<size_t>(state.range(0));
  const size_t alignment = static_cast<size_t>(state.range(1));
  Area ours(size), theirs(size);
  const int32_t count = static_cast<int32_t>(size);
  compare(
      state, [&] { MEM_set(ours.at(alignment), 0x5A5A5A5A, count); },
      [&] { std::memset(theirs.at(alignment), 0x5A, size); }, ours, theirs);
}

void sizesAndAlignments(benchmark::internal::Benchmark* benchmark) {
  for (int64_t size : {16, 64, 1 << 10, 16 << 10, 256 << 10, 4 << 20, 16 << 20})
    for (int64_t alignment : {0, 1, 13}) benchmark->Args({size, alignment});
  benchmark->ArgNames({"bytes", "align"})->UseManualTime()->MinTime(0.2);
}

BENCHMARK(BM_MEM_copy_vs_libc_memcpy)->Apply(sizesAndAlignments);
BENCHMARK(BM_MEM_move_vs_libc_memmove)->Apply(sizesAndAlignments);
BENCHMARK(BM_MEM_set_vs_libc_memset)->Apply(sizesAndAlignments);

}  // namespace
