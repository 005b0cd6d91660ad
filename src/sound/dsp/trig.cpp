// The library's sine and cosine (a quarter-wave table of 1024 steps a turn,
// and two series), the direction vector and the pan curve.
#include <cmath>
#include <numbers>

#include "sound/dsp/dsp.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

// One quarter of a sine wave scaled by 65536 and rounded down; entry[128] is 46340. The 257th
// entry lets the falling quarters read entry[256 - i] at i = 0. It would be 65536, which does not
// fit 16 bits, hence the limit.
struct QuarterWave {
  uint16_t entry[257];
  QuarterWave() {
    for (int i = 0; i <= 256; ++i) {
      const double v = std::floor(65536.0 * std::sin(i * std::numbers::pi / 512.0));
      entry[i] = static_cast<uint16_t>(v > 65535.0 ? 65535.0 : v);
    }
  }
};

// The curve's listed rows; between them it follows the sine of its half with
// the rows' offsets from that sine spread linearly.
struct PanCurve {
  int16_t entry[128];
  // A quarter sine on each side of 64, scaled to reach -16384 at 0 and 16383 at 127.
  static double shape(int i) {
    return i < 64 ? 16384.0 * std::sin(std::numbers::pi * (i - 64) / 128.0) : 16383.0 * std::sin(std::numbers::pi * (i - 64) / 126.0);
  }
  PanCurve() {
    static constexpr int kRows[][2] = {{0, -16384}, {16, -15132}, {32, -11579}, {48, -6266}, {63, -401}, {64, 0},
                                       {65, 408},   {80, 6360},   {96, 11723},  {112, 15246}, {127, 16383}};
    constexpr int rows = sizeof(kRows) / sizeof(kRows[0]);
    for (int r = 0; r + 1 < rows; ++r) {
      const int i0 = kRows[r][0], i1 = kRows[r + 1][0];
      const double d0 = kRows[r][1] - shape(i0), d1 = kRows[r + 1][1] - shape(i1);
      // Both ends are included, so shared rows are written twice with the same value. For i = 40,
      // the offsets 6.24 at row 32 and 3.89 at row 48 average 5.06, and -9102.46 becomes -9097.
      for (int i = i0; i <= i1; ++i)
        entry[i] = static_cast<int16_t>(std::lround(shape(i) + d0 + (d1 - d0) * (i - i0) / (i1 - i0)));
    }
  }
};

const QuarterWave& quarterWave() {
  static const QuarterWave table;
  return table;
}

// Takes off whole turns one at a time; a negative x passes through unchanged.
float reduce(float x) {
  while (x > kTwoPi) x -= kTwoPi;
  return x;
}

}  // namespace

// Bits 8 and 9 pick the quarter, so angles outside one turn wrap, negative ones too: -1 gives
// quarter 3, index 255, and so -entry[1] = -402.
int32_t SND_sine(int angle) {
  const uint16_t* entry = quarterWave().entry;
  const int i = angle & 255;
  switch ((angle >> 8) & 3) {
    case 0: return entry[i];
    case 1: return entry[256 - i];
    case 2: return -entry[i];
    default: return -entry[256 - i];
  }
}

// Power series up to x^12. The argument is not folded into a quarter turn, so the error grows
// towards a full turn.
float SND_cosseries(float x) {
  x = reduce(x);
  const float x2 = x * x, x4 = x2 * x2, x6 = x4 * x2, x8 = x4 * x4, x10 = x8 * x2, x12 = x8 * x4;
  return 1.0f - x2 / 2.0f + x4 * 0.041666668f - x6 * 0.0013888889f + x8 * 0.000024801588f - x10 * 2.755732e-7f +
         x12 * 2.0876758e-9f;
}

float SND_sinseries(float x) {
  x = reduce(x);
  const float x2 = x * x, x3 = x2 * x, x5 = x3 * x2, x7 = x5 * x2, x9 = x7 * x2, x11 = x9 * x2, x13 = x11 * x2;
  return x - x3 * 0.16666667f + x5 * 0.00833333f - x7 * 0.0001984127f + x9 * 2.7557319e-6f - x11 * 2.5052108e-8f +
         x13 * 1.6059e-10f;
}

void SND_direction(uint16_t azimuth, int16_t elevation, float out[3]) {
  const int az = azimuth >> 6;
  // The cast makes a negative elevation wrap round the turn: -16384 becomes 0xC000, then step 768,
  // whose sine is -65535.
  const int el = static_cast<uint16_t>(elevation) >> 6;
  // 64 bits, because the product of two sines can reach 65535 * 65535. Adding 256 steps, a quarter
  // turn, turns the sine into a cosine.
  const int64_t cosEl = SND_sine(el + 256);
  out[0] = static_cast<float>(cosEl * SND_sine(az)) * 0x1p-32f;
  out[1] = static_cast<float>(SND_sine(el)) * 0x1p-16f;
  out[2] = static_cast<float>(cosEl * SND_sine(az + 256)) * 0x1p-32f;
}

int16_t SND_pancurve(int pan) {
  static const PanCurve curve;
  if (pan < 0) pan = 0;
  if (pan > 127) pan = 127;
  return curve.entry[pan];
}
