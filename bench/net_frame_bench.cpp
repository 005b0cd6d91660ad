// One lock-step step's frame work: the delta coding of the local frame, its
// decoding on the other machine and the merge of both machines' frames,
// beside LZ4 shrinking and restoring the same full frame for the wire (and
// the same merge). Both sides are checked to give back the frame they were
// given; the bytes each puts on the wire are counted.
#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "net/play/sync/frame_coding.h"

namespace {

// 64 frames of two pads that hold their values for a few steps, a message
// chunk now and then.
std::vector<std::vector<uint8_t>> frameScript(int slot) {
  std::vector<std::vector<uint8_t>> frames;
  for (int step = 0; step < 64; ++step) {
    std::vector<uint8_t> frame(NETFRAME_BYTES, 0);
    NETFRAME_Clear(frame.data());
    frame[NETFRAME_REPEAT] = 1;
    frame[NETFRAME_STEP] = static_cast<uint8_t>(step);
    NETFRAME_Set16(frame.data(), NETFRAME_PRESENT, static_cast<uint16_t>(3u << slot));
    for (int pad = slot; pad < slot + 2; ++pad) {
      const uint64_t value = static_cast<uint64_t>(step / (3 + pad)) * 0x9E3779B97F4A7C15ull;
      std::memcpy(NETFRAME_Slot(frame.data(), pad), &value, 8);
    }
    if (step % 9 == 0) {
      const uint8_t chunk[] = {8, 1, 19, 0, 1, 2, 3, 4};
      frame[NETFRAME_FLAGS] = NETFRAME_CHAINED;
      std::memcpy(frame.data() + NETFRAME_CHAIN_OFFSET, chunk, sizeof chunk);
    }
    frames.push_back(frame);
  }
  return frames;
}

void BM_NetFrame_DeltaDecodeMerge(benchmark::State& state) {
  const auto local = frameScript(0);
  const auto remote = frameScript(4);
  uint8_t sentLast[NETFRAME_BYTES], receivedLast[NETFRAME_BYTES], wire[NETFRAME_BYTES], decoded[NETFRAME_BYTES],
      merged[NETFRAME_BYTES];
  NETFRAME_Clear(sentLast);
  NETFRAME_Clear(receivedLast);
  size_t step = 0;
  int64_t wireBytes = 0;
  for (auto _ : state) {
    const uint8_t* frame = local[step % local.size()].data();
    const int length = NetFrame_EncodeDelta(frame, wire, sentLast, step == 0);
    NetFrame_DecodeDelta(wire, length, receivedLast, decoded);
    benchmark::DoNotOptimize(NetFrame_Merge(decoded, remote[step % remote.size()].data(), merged));
    wireBytes += length;
    if (step < local.size() && std::memcmp(decoded + NETFRAME_HEAD_BYTES, frame + NETFRAME_HEAD_BYTES, 96) != 0) {
      state.SkipWithError("the decoded frame differs from the one sent");
      break;
    }
    ++step;
  }
  state.counters["wire bytes/step"] = benchmark::Counter(static_cast<double>(wireBytes) / static_cast<double>(step));
}
BENCHMARK(BM_NetFrame_DeltaDecodeMerge);

void BM_NetFrame_LZ4CompressMerge(benchmark::State& state) {
  const auto local = frameScript(0);
  const auto remote = frameScript(4);
  char wire[LZ4_COMPRESSBOUND(NETFRAME_BYTES)];
  uint8_t decoded[NETFRAME_BYTES], merged[NETFRAME_BYTES];
  size_t step = 0;
  int64_t wireBytes = 0;
  for (auto _ : state) {
    const uint8_t* frame = local[step % local.size()].data();
    const int length = LZ4_compress_default(reinterpret_cast<const char*>(frame), wire, NETFRAME_BYTES, sizeof wire);
    LZ4_decompress_safe(wire, reinterpret_cast<char*>(decoded), length, NETFRAME_BYTES);
    benchmark::DoNotOptimize(NetFrame_Merge(decoded, remote[step % remote.size()].data(), merged));
    wireBytes += length;
    if (step < local.size() && std::memcmp(decoded, frame, NETFRAME_BYTES) != 0) {
      state.SkipWithError("LZ4 gave back another frame");
      break;
    }
    ++step;
  }
  state.counters["wire bytes/step"] = benchmark::Counter(static_cast<double>(wireBytes) / static_cast<double>(step));
}
BENCHMARK(BM_NetFrame_LZ4CompressMerge);

}  // namespace
