// The voice resampler against libsamplerate on the same input and ratio
// (44,100 Hz to 32,000 Hz of a 440 Hz tone): our linear kernels (plain and
// streaming-SIMD) beside SRC_LINEAR, our cubic kernels beside SRC_SINC_FASTEST (libsamplerate has no
// cubic; its fastest band-limited converter is the next step up in quality).
// Both sides are checked: the output count and the tone's level.
#include <benchmark/benchmark.h>
#include <samplerate.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/dsp/dsp.h"

namespace {

// Each output sample advances 44,100 / 32,000 = 1.378125 input samples, so one second of tone
// yields 32,000 outputs. They fill exactly 125 blocks of 256; a shorter last block arises only if
// a rate or the block size changes.
constexpr int kInRate = 44100;
constexpr int kOutRate = 32000;
constexpr int kBlock = 256;
constexpr int kInput = kInRate;  // one second

// Built on the first call and shared by both sides. The second holds 440 whole cycles, so wrapping
// from the last sample to the first makes no jump in the wave.
const std::vector<float>& tone() {
  static const std::vector<float> samples = [] {
    std::vector<float> v(kInput);
    for (int i = 0; i < kInput; ++i) v[i] = static_cast<float>(10000.0 * std::sin(2 * 3.14159265358979 * 440 * i / kInRate));
    return v;
  }();
  return samples;
}

// Feeds the tone in a loop.
struct ToneSource {
  // Must stay the first member: the process callback receives only the SndUnit pointer and casts
  // it back to the ToneSource that starts at the same address.
  SndUnit unit{};
  size_t position = 0;
  ToneSource() {
    unit.process = [](SndUnit* u, int count, float*, float* output, int) {
      auto* self = reinterpret_cast<ToneSource*>(u);
      const std::vector<float>& t = tone();
      for (int i = 0; i < count; ++i) output[i] = t[(self->position + i) % t.size()];
      self->position += count;
      return count;
    };
  }
};

double rms(const float* v, size_t n) {
  double sum = 0;
  // Summed in double, because tens of thousands of squares of up to 1e8 would lose low digits in a
  // float. The caller must pass n above zero.
  for (size_t i = 0; i < n; ++i) sum += double{v[i]} * v[i];
  return std::sqrt(sum / n);
}

// A sine of peak 10,000 has an RMS of about 7,071; the 2% margin accepts roughly 6,930 to 7,212.
void checkLevel(benchmark::State& state, const float* v, size_t n) {
  const double expect = 10000.0 / std::sqrt(2.0);
  if (std::fabs(rms(v, n) - expect) > expect * 0.02) state.SkipWithError("the tone's level changed");
}

template <bool Cubic, uint32_t Features>
void BM_ResampleGelvaro(benchmark::State& state) {
  SND_dspsetalloc([](uint32_t size) -> void* { return std::malloc(size); });
  SND_dspsetfree([](void* memory) { std::free(memory); });
  ToneSource source;
  SndUnit* resampler = SND_makeresampler(Cubic, Features);
  resampler->inputA = &source.unit;
  // The rate is input samples per output sample scaled by 65,536: 1.378125 becomes 90,317 after
  // rounding.
  SND_resamplerrate(resampler, static_cast<uint32_t>(std::lround(65536.0 * kInRate / kOutRate)));
  std::vector<float> scratch(SND_SCRATCHFLOATS), output(SND_SCRATCHFLOATS);
  std::vector<float> all(kOutRate);
  // Neither the source nor the resampler is reset between iterations, so each pass carries on the
  // tone where the last one stopped.
  for (auto _ : state) {
    for (int done = 0; done < kOutRate; done += kBlock) {
      const int n = kOutRate - done < kBlock ? kOutRate - done : kBlock;
      if (resampler->process(resampler, n, scratch.data(), output.data(), 0) != n) state.SkipWithError("short block");
      std::copy(output.begin(), output.begin() + n, all.begin() + done);
    }
    benchmark::DoNotOptimize(all.data());
  }
  checkLevel(state, all.data() + 16, all.size() - 16);
  state.SetItemsProcessed(state.iterations() * kOutRate);
  SND_freeunit(resampler);
}

void BM_ResampleLibsamplerate(benchmark::State& state) {
  const int converter = static_cast<int>(state.range(0));
  int error = 0;
  SRC_STATE* src = src_new(converter, 1, &error);
  std::vector<float> out(kOutRate + 64);
  long produced = 0;
  for (auto _ : state) {
    // The previous pass ended its stream with end_of_input, so the converter's state is cleared
    // before the tone is converted afresh.
    src_reset(src);
    SRC_DATA data{};
    data.data_in = tone().data();
    data.input_frames = kInput;
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size());
    // libsamplerate takes output over input, about 0.7256, the inverse of the rate given to
    // SND_resamplerrate.
    data.src_ratio = static_cast<double>(kOutRate) / kInRate;
    data.end_of_input = 1;
    if (src_process(src, &data) != 0) state.SkipWithError("libsamplerate failed");
    produced = data.output_frames_gen;
    benchmark::DoNotOptimize(out.data());
  }
  if (std::labs(produced - kOutRate) > 64) state.SkipWithError("libsamplerate made the wrong length");
  // Leaves out 64 samples at each end, where a band-limited filter reaches past the tone: for
  // 32,000 produced, samples 64 to 31,935 are measured.
  checkLevel(state, out.data() + 64, static_cast<size_t>(produced) - 128);
  state.SetItemsProcessed(state.iterations() * produced);
  src_delete(src);
}

BENCHMARK(BM_ResampleGelvaro<false, SNDCPU_BASE>)->Name("Resample/Linear/Gelvaro");
BENCHMARK(BM_ResampleGelvaro<false, SNDCPU_BASE | SNDCPU_SSE>)->Name("Resample/Linear/GelvaroSse");
BENCHMARK(BM_ResampleLibsamplerate)->Name("Resample/Linear/Libsamplerate")->Arg(SRC_LINEAR);
BENCHMARK(BM_ResampleGelvaro<true, SNDCPU_BASE>)->Name("Resample/Cubic/Gelvaro");
BENCHMARK(BM_ResampleGelvaro<true, SNDCPU_BASE | SNDCPU_SSE>)->Name("Resample/Cubic/GelvaroSse");
BENCHMARK(BM_ResampleLibsamplerate)->Name("Resample/Cubic/LibsamplerateSincFastest")->Arg(SRC_SINC_FASTEST);

}  // namespace
