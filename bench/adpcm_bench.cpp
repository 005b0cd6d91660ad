// The ADPCM decoder: output samples a second through SND_adpcmread, in whole
// blocks and in 1-sample reads, for both block decoders. The goal is 100 M
// samples/s on one core (over 2,000 voices at 44,100 Hz). No library decodes
// this block format: the figure stands with its goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/encoders/adpcm_encoder.h"
#include "sound/codecs/adpcm.h"

namespace {

constexpr int kSamples = 28 * 4096;

const std::vector<uint8_t>& codedTone() {
  static const std::vector<uint8_t> coded = [] {
    std::vector<int16_t> tone(kSamples);
    for (int i = 0; i < kSamples; ++i) tone[static_cast<size_t>(i)] = static_cast<int16_t>(12000 * std::sin(i * 0.07));
    sndgen::AdpcmHistory history;
    return sndgen::EncodeAdpcm(tone, &history);
  }();
  return coded;
}

void decode(benchmark::State& state, uint32_t features, int step) {
  const std::vector<uint8_t>& coded = codedTone();
  std::vector<float> out(kSamples);
  SndAdpcmDecoder decoder;
  SND_adpcminit(&decoder, features);
  for (auto _ : state) {
    SND_adpcmstart(&decoder, coded.data(), static_cast<uint32_t>(coded.size()), kSamples);
    int done = 0;
    while (int read = SND_adpcmread(&decoder, out.data() + done, step)) done += read;
    if (done != kSamples || !std::isfinite(out[kSamples - 1])) state.SkipWithError("decode short");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_AdpcmReadWholeBlocks_Registers(benchmark::State& state) { decode(state, SNDCPU_SSE, 256 * 28); }
void BM_AdpcmReadWholeBlocks_Memory(benchmark::State& state) { decode(state, 0, 256 * 28); }
void BM_AdpcmReadMixBlocks_Registers(benchmark::State& state) { decode(state, SNDCPU_SSE, 256); }
void BM_AdpcmReadOneSample_Registers(benchmark::State& state) { decode(state, SNDCPU_SSE, 1); }

}  // namespace

BENCHMARK(BM_AdpcmReadWholeBlocks_Registers);
BENCHMARK(BM_AdpcmReadWholeBlocks_Memory);
BENCHMARK(BM_AdpcmReadMixBlocks_Registers);
BENCHMARK(BM_AdpcmReadOneSample_Registers);
