// The speech decoder: output samples a second through SND_lpcread in mix
// blocks of 256, in both framings and with reduced bandwidth. The goal is
// 20 M samples/s on one core (900 voices at 22,050 Hz). This codec is the
// library's own and no library decodes it (a speech codec of another design
// would not do the same work): the figure stands with its goal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sound/encoders/speech_encoder.h"
#include "sound/codecs/speech.h"

namespace {

constexpr int kSamples = 432 * 200;

std::vector<uint8_t> codedVowel(int mode, bool reduced) {
  sndgen::SpeechOptions options;
  options.mode = mode;
  options.reducedBandwidth = reduced;
  return sndgen::EncodeSpeech(sndgen::SyntheticVowel(kSamples, 120, 22050, 10000), options);
}

void decode(benchmark::State& state, int mode, bool reduced) {
  const std::vector<uint8_t> coded = codedVowel(mode, reduced);
  std::vector<float> out(kSamples);
  SndLpcDecoder decoder;
  SND_lpcinit(&decoder);
  SND_lpcsetmode(&decoder, mode);
  for (auto _ : state) {
    SND_lpcsetstate(&decoder, SndLpcState{0, 0, 1});
    SND_lpcstart(&decoder, coded.data(), static_cast<uint32_t>(coded.size()), kSamples);
    int done = 0;
    while (int read = SND_lpcread(&decoder, out.data() + done, 256)) done += read;
    if (done != kSamples || !std::isfinite(out[kSamples - 1])) state.SkipWithError("decode short");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_SpeechReadMode1(benchmark::State& state) { decode(state, 1, false); }
void BM_SpeechReadMode0(benchmark::State& state) { decode(state, 0, false); }
void BM_SpeechReadReducedBandwidth(benchmark::State& state) { decode(state, 1, true); }

}  // namespace

BENCHMARK(BM_SpeechReadMode1);
BENCHMARK(BM_SpeechReadMode0);
BENCHMARK(BM_SpeechReadReducedBandwidth);
