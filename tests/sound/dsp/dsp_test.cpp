/*
 * Compares the resampler, the filters and the trigonometric helpers with references computed in
 * double precision, and the nine-tap designs also with numpy. Units work by pulling: a
 * VectorSource is set as the unit's inputA, and pullAll asks the unit for block after block, so
 * state carried between blocks is tested as well. The SSE kernels are held to the plain kernels
 * bit by bit, while the other signal comparisons mostly allow a small tolerance. Every unit made
 * here must be freed by the test or by Resampled.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "sound/dsp/dsp.h"
#include "unit_feed.h"

namespace {

constexpr double kPi = std::numbers::pi;

std::vector<float> ramp(int n) {
  std::vector<float> v(n);
  // The rising term keeps one period of the sine from repeating the last, so reading at a wrong
  // position shows in the value.
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(std::sin(i * 0.21) * 20000.0 + i);
  return v;
}

struct Resampled {
  VectorSource source;
  SndUnit* unit;
  // The unit keeps a pointer to `source.unit`, so the object must stay where it was built. The
  // destructor frees the unit before the source member goes away.
  Resampled(std::vector<float> in, bool cubic, uint32_t rate) : source(std::move(in)) {
    installMallocHooks();
    unit = SND_makeresampler(cubic, SNDCPU_BASE);
    unit->inputA = &source.unit;
    SND_resamplerrate(unit, rate);
  }
  ~Resampled() { SND_freeunit(unit); }
};

TEST(Resampler, RateOneCopiesTheInputAndHoldsLookAhead) {
  for (bool cubic : {false, true}) {
    const std::vector<float> in = ramp(1000);
    Resampled r(in, cubic, SND_RATEONE);
    const std::vector<float> out = pullAll(r.unit, 64, 5);
    ASSERT_EQ(out.size(), 320u);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], in[i]) << "cubic " << cubic << " at " << i;
    // The first request also fetches the look-ahead, 4 samples for linear and 3 for cubic. Those
    // stay in the unit, so from then on 64 outputs cost just 64 inputs.
    EXPECT_EQ(r.source.requests[0], cubic ? 67 : 68);
    EXPECT_EQ(r.source.requests[1], 64);
  }
}

// Reference: output k sits at input position k × rate / 65536.
double linearAt(const std::vector<float>& in, double p) {
  const size_t i = static_cast<size_t>(p);
  const double f = p - i;
  return in[i] + (in[i + 1] - static_cast<double>(in[i])) * f;
}

double catmullRomAt(const std::vector<float>& in, uint64_t fixed) {
  // The position is 16.16 fixed point: output 1 at rate 0x18000 lies at 1.5, so i = 1 and t is
  // about one half. The factor is slightly below 1/65536, which makes t a touch smaller than the
  // exact fraction.
  const long i = static_cast<long>(fixed >> 16);
  const double t = (fixed & 0xFFFF) * static_cast<double>(0.000015258f);
  // The curve needs the sample before i, which does not exist for the first output; it counts as
  // silence.
  auto s = [&](long k) { return k < 0 ? 0.0 : static_cast<double>(in[k]); };
  const double a = (3 * (s(i) - s(i + 1)) - s(i - 1) + s(i + 2)) / 2;
  const double b = 2 * s(i + 1) + s(i - 1) - (5 * s(i) + s(i + 2)) / 2;
  const double c = (s(i + 1) - s(i - 1)) / 2;
  // At t = 0 this gives s(i), and at t = 1 the terms cancel to s(i + 1), so neighbouring pieces
  // join without a step.
  return ((a * t + b) * t + c) * t + s(i);
}

TEST(Resampler, InterpolatesAcrossBlocksAsTheReference) {
  // Half speed, 1.5, barely above one, about 2.64 and the limit of 4. At 0x10001 a fraction lost
  // between blocks would add up: by the last output the position is 1199/65536 of a sample off the
  // whole number.
  const uint32_t rates[] = {0x8000, 0x18000, 0x10001, 0x2A3C5, 0x40000};
  for (uint32_t rate : rates) {
    for (bool cubic : {false, true}) {
      const std::vector<float> in = ramp(6000);
      Resampled r(in, cubic, rate);
      const std::vector<float> out = pullAll(r.unit, 100, 12);
      ASSERT_EQ(out.size(), 1200u);
      for (size_t k = 0; k < out.size(); ++k) {
        const uint64_t fixed = static_cast<uint64_t>(rate) * k;
        const double expect = cubic ? catmullRomAt(in, fixed) : linearAt(in, fixed / 65536.0);
        ASSERT_NEAR(out[k], expect, 0.05) << "rate " << rate << " cubic " << cubic << " at " << k;
      }
    }
  }
}

TEST(Resampler, StreamingSimdKernelsGiveThePlainKernelsBits) {
  // Rates with and without a fraction, from a quarter to the limit, over
  // counts that leave every tail length; the window is wide enough for 4.0.
  std::vector<float> window(4 * 1031 + 8);
  for (size_t i = 0; i < window.size(); ++i) window[i] = static_cast<float>(std::sin(i * 0.37) * 30000.0 / (1 + i % 7));
  using Kernel = void (*)(const float*, int, uint32_t, int*, uint32_t*, float*);
  const struct {
    Kernel plain, simd;
    // Cubic starts at 1 because it also reads the sample before its index, which for 0 would lie
    // outside the window.
    int start;
  } kernels[] = {{SND_resamplelinear, SND_resamplelinear_sse, 0}, {SND_resamplecubic, SND_resamplecubic_sse, 1}};
  for (const auto& kernel : kernels)
    for (uint32_t rate : {0x4000u, 0x8000u, 0x10001u, 0x1FFFFu, 0x2A3C5u, 0x40000u})
      for (int count : {1, 4, 255, 1030}) {
        std::vector<float> plain(count), simd(count);
        int plainIndex = kernel.start, simdIndex = kernel.start;
        uint32_t plainFraction = 0x9E370000u, simdFraction = 0x9E370000u;
        kernel.plain(window.data(), count, rate, &plainIndex, &plainFraction, plain.data());
        kernel.simd(window.data(), count, rate, &simdIndex, &simdFraction, simd.data());
        // Index and fraction are passed in and handed back, so they must agree too, or the next
        // block would start at another place.
        ASSERT_EQ(simdIndex, plainIndex) << rate << " " << count;
        ASSERT_EQ(simdFraction, plainFraction) << rate << " " << count;
        // Comparing bits also tells -0 from +0, which a float comparison would treat as equal.
        for (int k = 0; k < count; ++k)
          ASSERT_EQ(std::bit_cast<uint32_t>(simd[k]), std::bit_cast<uint32_t>(plain[k])) << rate << " " << count << " " << k;
      }
}

// SSE selects the SSE kernels, but for cubic a processor that also has 3DNow! gets the plain
// kernel.
TEST(Resampler, KernelsFollowTheProcessorFeatures) {
  installMallocHooks();
  const struct {
    bool cubic;
    uint32_t features;
    SndResampleKernel kernel;
  } cases[] = {{false, SNDCPU_BASE, SND_resamplelinear},
               {false, SNDCPU_BASE | SNDCPU_SSE, SND_resamplelinear_sse},
               {true, SNDCPU_BASE | SNDCPU_SSE, SND_resamplecubic_sse},
               {true, SNDCPU_BASE | SNDCPU_SSE | SNDCPU_3DNOW, SND_resamplecubic}};
  for (const auto& c : cases) {
    SndUnit* unit = SND_makeresampler(c.cubic, c.features);
    EXPECT_EQ(reinterpret_cast<SndResampler*>(unit)->kernel, c.kernel) << c.cubic << " " << c.features;
    SND_freeunit(unit);
  }
}

TEST(Resampler, RateAboveFourPlaysAsFour) {
  const std::vector<float> in = ramp(3000);
  Resampled r(in, false, 0x90000);
  const std::vector<float> out = pullAll(r.unit, 50, 2);
  for (size_t k = 0; k < out.size(); ++k) ASSERT_NEAR(out[k], in[4 * k], 1e-3);
}

TEST(Resampler, PassesTheEndOfItsInputBackAndClearsItsHistory) {
  Resampled r(ramp(40), false, 0x18000);
  std::vector<float> a(SND_SCRATCHFLOATS), b(SND_SCRATCHFLOATS);
  EXPECT_EQ(r.unit->process(r.unit, 20, a.data(), b.data(), 0), 20);
  // At rate 1.5 this block covers positions 30 to 58.5, past the 40 samples, and still counts as
  // 20. Only the next call returns the end.
  EXPECT_EQ(r.unit->process(r.unit, 20, a.data(), b.data(), 0), 20);
  EXPECT_EQ(r.unit->process(r.unit, 20, a.data(), b.data(), 0), -1);
  const auto* state = reinterpret_cast<const SndResampler*>(r.unit);
  EXPECT_EQ(state->primed, 1);
  for (float s : state->saved) EXPECT_EQ(s, 0.0f);
}

TEST(Lowpass, FollowsTheOnePoleRecurrence) {
  installMallocHooks();
  const std::vector<float> in = ramp(300);
  VectorSource source(in);
  SndUnit* unit = SND_makelowpass();
  unit->inputA = &source.unit;
  // The voice's setting: 3000 Hz of 44100 as cutoff × 128 over rate × 256.
  SND_lowpassset(unit, 3000 * 128, 44100 * 256, 256);
  const std::vector<float> out = pullAll(unit, 100, 3);
  const double w = 3000.0 / 44100.0;
  // The reference runs on through all 300 samples, so the filter must carry its last output across
  // the three blocks.
  double y = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    y = (1 - w) * y + w * in[i];
    ASSERT_NEAR(out[i], y, 0.05) << i;
  }
  SND_freeunit(unit);
}

// The library's series in double: reduced by single-precision 2π while above it.
double reduced(double x) {
  while (x > 6.2831855) x -= 6.2831855;
  return x;
}
// Odd powers up to 13, each over its factorial. Negative arguments are not reduced, so they must
// stay small.
double sinSeries(double x) {
  x = reduced(x);
  return x - std::pow(x, 3) * 0.16666667 + std::pow(x, 5) * 0.00833333 - std::pow(x, 7) * 0.0001984127 +
         std::pow(x, 9) * 2.7557319e-6 - std::pow(x, 11) * 2.5052108e-8 + std::pow(x, 13) * 1.6059e-10;
}
double cosSeries(double x) {
  x = reduced(x);
  return 1 - x * x / 2 + std::pow(x, 4) * 0.041666668 - std::pow(x, 6) * 0.0013888889 + std::pow(x, 8) * 0.000024801588 -
         std::pow(x, 10) * 2.755732e-7 + std::pow(x, 12) * 2.0876758e-9;
}

// The design in double with exact trigonometry: ideal taps, Hamming window,
// unit gain at 0 Hz (low), half the rate (high) or the band's centre (band).
std::vector<double> designTaps(int kind, double q, double r) {  // 0 low, 1 high, 2 band
  // A high-pass or band-pass corner above 0.8 is treated as 0.8, which the 0.95 case relies on.
  // The numpy script has no such cap, so its cases keep q at 0.8 or below.
  if (kind != 0) q = std::min(q, 0.8);
  double c[5];
  const double cut = kind == 1 ? q : r;
  // The design is symmetric, so five values describe nine taps, with the centre in c[4]. The
  // centre is the limit of the sinc at k = 0, where the formula below would divide by zero.
  c[4] = kind == 2 ? r - q : cut;
  for (int k = 1; k <= 4; ++k)
    c[4 - k] = kind == 2 ? 2 * std::cos(k * kPi * (r + q) / 2) * std::sin(k * kPi * (r - q) / 2) / (k * kPi)
                         : std::sin(k * kPi * cut) / (k * kPi);
  // The window runs from 0.08 at the outermost tap, c[0], to 1 at the centre.
  for (int k = 0; k <= 4; ++k) c[k] *= 0.54 - 0.46 * std::cos(k * kPi / 4);
  // A high-pass is the unchanged signal minus its low-pass: all taps change sign and the centre
  // gains 1.
  if (kind == 1) {
    for (double& t : c) t = -t;
    c[4] += 1;
  }
  const double unityAt = kind == 0 ? 0 : kind == 1 ? kPi : kPi * (r + q) / 2;
  double gain = c[4];
  for (int k = 1; k <= 4; ++k) gain += 2 * c[4 - k] * std::cos(k * unityAt);
  return {c[0] / std::fabs(gain), c[1] / std::fabs(gain), c[2] / std::fabs(gain), c[3] / std::fabs(gain),
          c[4] / std::fabs(gain)};
}

// The nine taps a design gives to an impulse.
std::vector<float> impulseResponse(int kind, float q, float r) {
  installMallocHooks();
  std::vector<float> impulse(20, 0.0f);
  // With the impulse at sample 0, output n is tap n.
  impulse[0] = 1.0f;
  VectorSource source(impulse);
  SndUnit* unit = SND_makeninetap();
  unit->inputA = &source.unit;
  if (kind == 0) SND_fir_lowpassset(unit, r);
  if (kind == 1) SND_highpassset(unit, q);
  if (kind == 2) SND_bandpassset(unit, q, r);
  std::vector<float> out = pullAll(unit, 10, 2);
  SND_freeunit(unit);
  return out;
}

TEST(NineTap, DesignsMatchTheReferenceAndTheImpulseResponseIsSymmetric) {
  struct Case {
    int kind;
    double q, r;
  };
  const Case cases[] = {{0, 0, 0.25}, {0, 0, 0.9}, {1, 0.1, 0}, {1, 0.95, 0}, {2, 0.1, 0.4}, {2, 0.3, 0.35}};
  for (const Case& c : cases) {
    const std::vector<double> taps = designTaps(c.kind, c.q, c.r);
    const std::vector<float> out = impulseResponse(c.kind, static_cast<float>(c.q), static_cast<float>(c.r));
    const int order[9] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
    for (int n = 0; n < 9; ++n) EXPECT_NEAR(out[n], taps[order[n]], 2e-5) << c.kind << " tap " << n;
    // The outputs after the ninth must be exactly zero, also in the second block, so the filter's
    // history has run empty.
    for (int n = 9; n < 20; ++n) EXPECT_EQ(out[n], 0.0f);
  }
}

// numpy's design of the same filters: its own sinc and Hamming window (the
// band-pass as the difference of two low-passes), scaled to unit gain at 0 Hz,
// half the rate or the band's centre; printed as the magnitude response at 65
// frequencies from 0 to half the rate, one line per case "kind,q,r".
constexpr const char* kNumpyDesigns = R"(import sys
import numpy as np
n = np.arange(-4, 5)
window = np.hamming(9)
frequencies = np.linspace(0, np.pi, 65)
for case in sys.argv[1:]:
    kind, q, r = case.split(",")
    q, r = float(q), float(r)
    if kind == "0":
        h, unity = r * np.sinc(r * n) * window, 0.0
    elif kind == "1":
        h, unity = -(q * np.sinc(q * n) * window), np.pi
        h[4] += 1
    else:
        h, unity = (r * np.sinc(r * n) - q * np.sinc(q * n)) * window, np.pi * (q + r) / 2
    h = h / abs(np.sum(h * np.exp(-1j * unity * n)))
    print(" ".join(repr(float(v)) for v in np.abs(np.exp(-1j * np.outer(frequencies, n)) @ h)))
)";

// Runs the script on the cases; one line of output per case.
std::vector<std::vector<double>> numpyResponses(const std::vector<std::string>& cases) {
  const std::string script = ::testing::TempDir() + "nine_tap_designs.py";
  std::FILE* file = std::fopen(script.c_str(), "w");
  if (!file) return {};
  std::fputs(kNumpyDesigns, file);
  std::fclose(file);
  // Debian's interpreter, the one its python3-numpy package serves.
  std::string command = "/usr/bin/python3 " + script;
  for (const std::string& c : cases) command += " " + c;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  std::vector<std::vector<double>> lines;
  std::string text;
  for (int ch; (ch = std::fgetc(pipe)) != EOF;) text += static_cast<char>(ch);
  pclose(pipe);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream values(line);
    // Reading stops at the first text that is not a number, which leaves the line short of the 65
    // values the caller requires. A failed interpreter gives no lines at all.
    lines.emplace_back(std::istream_iterator<double>(values), std::istream_iterator<double>());
  }
  return lines;
}

TEST(NineTap, ResponsesMatchNumpysDesignsWithinATenthOfADecibel) {
  struct Case {
    int kind;
    float q, r;
  };
  const Case cases[] = {
      {0, 0, 0.05f},     {0, 0, 0.1f},      {0, 0, 0.25f},     {0, 0, 0.5f},     {0, 0, 0.75f},
      {0, 0, 0.9f},      {0, 0, 0.99f},     {1, 0.05f, 0},     {1, 0.2f, 0},     {1, 0.5f, 0},
      {1, 0.8f, 0},      {2, 0.05f, 0.15f}, {2, 0.1f, 0.3f},   {2, 0.1f, 0.4f},  {2, 0.2f, 0.5f},
      {2, 0.3f, 0.35f},  {2, 0.4f, 0.9f},   {2, 0.6f, 0.95f},
  };
  std::vector<std::string> arguments;
  for (const Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d,%.9g,%.9g", c.kind, c.q, c.r);
    arguments.push_back(text);
  }
  const std::vector<std::vector<double>> reference = numpyResponses(arguments);
  ASSERT_EQ(reference.size(), std::size(cases)) << "python3 with numpy is needed (tools/install-deps)";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<float> taps = impulseResponse(c.kind, c.q, c.r);
    ASSERT_EQ(reference[i].size(), 65u) << arguments[i];
    for (int f = 0; f <= 64; ++f) {
      const double w = kPi * f / 64;
      std::complex<double> sum = 0;
      // The magnitude of the taps' Fourier sum. Here n runs from 0 to 8 and in the script from -4
      // to 4; that shifts only the phase.
      for (int n = 0; n < 9; ++n) sum += static_cast<double>(taps[n]) * std::polar(1.0, -w * n);
      const double ours = std::abs(sum), theirs = reference[i][f];
      // Near a zero of the response a ratio in decibels grows without bound, so small values are
      // compared by difference.
      if (theirs >= 1e-3)
        EXPECT_NEAR(20 * std::log10(ours / theirs), 0.0, 0.1) << arguments[i] << " at " << f << "/64";
      else
        EXPECT_NEAR(ours, theirs, 1e-4) << arguments[i] << " at " << f << "/64";
    }
  }
}

TEST(Trig, SineTableAndSeriesMatchTheReference) {
  for (int a = 0; a < 1024; ++a) {
    const int q = a >> 8 & 3, i = a & 255;
    // A turn has 1024 steps and one quarter of 256 is enough for the rest. Step 128 gives
    // floor(65536 × 0.7071) = 46340; step 256 would give 65536 and is held at 65535.
    const double entryI = std::min(65535.0, std::floor(65536 * std::sin(i * kPi / 512)));
    const double entryJ = std::min(65535.0, std::floor(65536 * std::sin((256 - i) * kPi / 512)));
    const double expect = q == 0 ? entryI : q == 1 ? entryJ : q == 2 ? -entryI : -entryJ;
    ASSERT_EQ(SND_sine(a), expect) << a;
  }
  // Near a full turn the cut-off series is far from the true sine, so the library is compared with
  // the same series. Up to 3.2 the first term left out is about 3e-5, which lets the last loop use
  // std::sin.
  for (double x = -1.0; x < 12.5; x += 0.01) {
    const float xf = static_cast<float>(x);
    ASSERT_NEAR(SND_sinseries(xf), sinSeries(xf), 1e-4) << x;
    ASSERT_NEAR(SND_cosseries(xf), cosSeries(xf), 1e-4) << x;
  }
  // Close to the true functions over the first turn.
  for (double x = 0; x < 3.2; x += 0.01) ASSERT_NEAR(SND_sinseries(static_cast<float>(x)), std::sin(x), 5e-5) << x;
}

TEST(Trig, DirectionVector) {
  struct Case {
    uint16_t azimuth;
    int16_t elevation;
    double x, y, z;
  };
  // A full turn is 0x10000 and azimuth 0 looks along z: 0x2000 is 45 degrees, giving equal x and
  // z.
  const Case cases[] = {{0, 0, 0, 0, 1}, {0x4000, 0, 1, 0, 0}, {0x8000, 0, 0, 0, -1}, {0, 0x4000, 0, 1, 0},
                        {0x2000, 0, std::sqrt(0.5), 0, std::sqrt(0.5)}, {0, -0x4000, 0, -1, 0}};
  for (const Case& c : cases) {
    float v[3];
    SND_direction(c.azimuth, c.elevation, v);
    EXPECT_NEAR(v[0], c.x, 1e-4);
    EXPECT_NEAR(v[1], c.y, 1e-4);
    EXPECT_NEAR(v[2], c.z, 1e-4);
  }
}

TEST(Trig, PanCurveRows) {
  const int rows[][2] = {{0, -16384}, {16, -15132}, {32, -11579}, {48, -6266}, {63, -401}, {64, 0},
                         {65, 408},   {80, 6360},   {96, 11723},  {112, 15246}, {127, 16383}};
  for (const auto& row : rows) EXPECT_EQ(SND_pancurve(row[0]), row[1]) << row[0];
  for (int pan = 1; pan < 128; ++pan) {
    EXPECT_GT(SND_pancurve(pan), SND_pancurve(pan - 1));
    // There are 64 steps below the centre but only 63 above it, hence the divisors 128 and 126;
    // both halves then reach a full quarter of the sine at their ends.
    const double shape = pan < 64 ? 16384 * std::sin(kPi * (pan - 64) / 128) : 16383 * std::sin(kPi * (pan - 64) / 126);
    EXPECT_NEAR(SND_pancurve(pan), shape, 9) << pan;
  }
}

}  // namespace
