// Loading a highlight of a full 2 MB ring (32 buffers of 65,536 bytes, every
// frame slot used) from its file bytes: unpacking the body, checking every
// part and installing the ring in gReplay. The peer unpacks the same body
// packed with LZ4 (the packing benchmarks' peer); the format fixes the
// packer, so the peer's figure is shown beside ours, not as a goal. Both
// sides' unpacked bytes are checked equal to the source image.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/memory/memory.h"
#include "replay/data_manager.h"
#include "replay/data_provider.h"
#include "replay/highlight_file.h"
#include "replay/replay_manager.h"

namespace {

struct HighlightFixture {
  std::vector<uint8_t> image, file, lz4;
  bool ready = false;

  HighlightFixture() {
    if (!NSMEM_ensureinit()) return;
    DataManager ring;
    if (!ring.Init(0, 0, 2097152, 0.75f)) return;
    ring.AllocateBuffers();
    DataBuffer source(DataProviderManager::kMaxFrameBytes);
    if (!source.Allocate(0, 0)) return;
    std::mt19937 random(140);
    // Records of a live match: positions that change a little a step, some repeats.
    std::vector<uint8_t> state(1200);
    for (int step = 0; step < 6000; ++step) {
      for (size_t k = 0; k < state.size(); k += 1 + random() % 7) state[k] = static_cast<uint8_t>(state[k] + random() % 5);
      const int32_t size = 900 + static_cast<int32_t>(random() % 300);
      const auto header = ReplayRecordHeader::Make(size - 4, 0, 0, true);
      std::memcpy(source.data, &header.word, 4);
      std::memcpy(source.data + 4, state.data(), static_cast<size_t>(size - 4));
      ReplayFrame* entry = ring.CurrentEntry();
      ReplayFrame::Step::Set(*entry, static_cast<uint32_t>(step));
      ReplayFrame::Count::Set(*entry, 1);
      ReplayFrame::Size::Set(*entry, static_cast<uint32_t>(size));
      ring.StoreFrame(entry, &source);
    }
    std::vector<uint8_t> setup(HLT_SETUP_BYTES, 0x11);
    if (ring.bufferManager->count != 32 || !HLT_BuildImage("Bench", setup.data(), nullptr, ring, &image) ||
        !HLT_PackImage(image, &file))
      return;
    const int bodyBytes = static_cast<int>(image.size()) - HLT_HEADER_BYTES;
    lz4.resize(static_cast<size_t>(LZ4_compressBound(bodyBytes)));
    const int packed = LZ4_compress_default(reinterpret_cast<const char*>(image.data() + HLT_HEADER_BYTES),
                                            reinterpret_cast<char*>(lz4.data()), bodyBytes, static_cast<int>(lz4.size()));
    lz4.resize(static_cast<size_t>(packed));
    ready = packed > 0;
  }
};

const HighlightFixture& Fixture() {
  static const HighlightFixture fixture;
  return fixture;
}

// The loaded ring's table and buffers against the source image's.
bool LoadedMatches(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> rebuilt;
  std::vector<uint8_t> setup(HLT_SETUP_BYTES, 0x11);
  return ReplayManager::Ring() && HLT_BuildImage("Bench", setup.data(), nullptr, *ReplayManager::Ring(), &rebuilt) &&
         rebuilt.size() == image.size() &&
         std::memcmp(rebuilt.data() + HLT_HEADER_BYTES + HLT_SETUP_BYTES + HLT_PROVIDERS * HLT_PROVIDER_BYTES,
                     image.data() + HLT_HEADER_BYTES + HLT_SETUP_BYTES + HLT_PROVIDERS * HLT_PROVIDER_BYTES,
                     image.size() - HLT_HEADER_BYTES - HLT_SETUP_BYTES - HLT_PROVIDERS * HLT_PROVIDER_BYTES) == 0;
}

void BM_HighlightLoad(benchmark::State& state) {
  const HighlightFixture& f = Fixture();
  if (!f.ready) {
    state.SkipWithError("no highlight image");
    return;
  }
  for (auto _ : state) {
    const bool loaded = ReplayManager::LoadHighlightImage(f.file.data(), static_cast<int32_t>(f.file.size()));
    benchmark::DoNotOptimize(loaded);
    if (!loaded) {
      state.SkipWithError("the highlight did not load");
      break;
    }
  }
  if (!LoadedMatches(f.image)) state.SkipWithError("the loaded ring differs from the source");
  ReplayManager::Shutdown();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.image.size()));
  state.counters["packed_ratio"] = static_cast<double>(f.file.size()) / static_cast<double>(f.image.size());
}
BENCHMARK(BM_HighlightLoad)->Unit(benchmark::kMillisecond);

void BM_HighlightBodyLz4Peer(benchmark::State& state) {
  const HighlightFixture& f = Fixture();
  if (!f.ready) {
    state.SkipWithError("no highlight image");
    return;
  }
  std::vector<uint8_t> out(f.image.size() - HLT_HEADER_BYTES);
  for (auto _ : state) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(f.lz4.data()), reinterpret_cast<char*>(out.data()),
                                      static_cast<int>(f.lz4.size()), static_cast<int>(out.size()));
    benchmark::DoNotOptimize(n);
  }
  if (std::memcmp(out.data(), f.image.data() + HLT_HEADER_BYTES, out.size()) != 0)
    state.SkipWithError("LZ4 did not give the body back");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.image.size()));
  state.counters["packed_ratio"] = static_cast<double>(f.lz4.size() + HLT_HEADER_BYTES) / static_cast<double>(f.image.size());
}
BENCHMARK(BM_HighlightBodyLz4Peer)->Unit(benchmark::kMillisecond);

}  // namespace
