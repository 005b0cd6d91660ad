// The one-pole low-pass and the nine-tap windowed-sinc filters.
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/dsp/dsp.h"

namespace {

int lowpassProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  const int result = SND_pull(unit, count, output, scratch);
  if (result <= 0) return result;
  auto* self = reinterpret_cast<SndLowpass*>(unit);
  float y = self->y;
  for (int i = 0; i < count; ++i) {
    y = self->a * y + self->b * scratch[i];
    output[i] = y;
  }
  self->y = y;
  return count;
}

int ninetapProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  const int result = SND_pull(unit, count, output, scratch);
  if (result <= 0) return result;
  auto* self = reinterpret_cast<SndNineTap*>(unit);
  float x[9];  // x[k] = input n - k
  std::memcpy(x + 1, self->delay, sizeof(self->delay));
  const float* c = self->c;
  for (int n = 0; n < count; ++n) {
    x[0] = scratch[n];
    output[n] = c[4] * x[4] + c[0] * (x[0] + x[8]) + c[1] * (x[1] + x[7]) + c[2] * (x[2] + x[6]) + c[3] * (x[3] + x[5]);
    std::memmove(x + 1, x, sizeof(float) * 8);
  }
  std::memcpy(self->delay, x + 1, sizeof(self->delay));
  return count;
}

// The designs work in double precision with exact sines and cosines (the
// library's series stray by over 0.5 near 2 pi, where k pi r lands for the
// outer taps) and store single-precision taps.
using Taps = double[5];  // [4] the centre tap, [0] the outermost

// The filter's gain at w radians a sample: c4 + 2 sum of c(4-k) cos(k w).
double response(const Taps& c, double w) {
  double gain = c[4];
  for (int k = 1; k <= 4; ++k) gain += 2.0 * c[4 - k] * std::cos(k * w);
  return gain;
}

// Ideal low-pass taps for a cutoff r (a fraction of half the rate).
void idealLowpass(Taps& c, double r) {
  c[4] = r;
  for (int k = 1; k <= 4; ++k) c[4 - k] = std::sin(k * std::numbers::pi * r) / (k * std::numbers::pi);
}

// Windows the ideal taps (0.08 at the outermost, 1 at the centre), for the
// high-pass takes the complement, and scales the taps to unit gain at
// unityAt radians a sample (0 for the low-pass, pi for the high-pass, the
// pass band's centre for the band-pass).
void finishDesign(SndNineTap* self, Taps& c, bool highpass, double unityAt) {
  for (int k = 0; k <= 4; ++k) c[k] *= 0.54 - 0.46 * std::cos(k * std::numbers::pi / 4.0);
  if (highpass) {
    for (int k = 0; k <= 4; ++k) c[k] = -c[k];
    c[4] += 1.0;
  }
  const double gain = std::fabs(response(c, unityAt));
  for (int k = 0; k <= 4; ++k) self->c[k] = static_cast<float>(gain > 0.0 ? c[k] / gain : c[k]);
}

}  // namespace

SndUnit* SND_makelowpass() {
  auto* self = static_cast<SndLowpass*>(SND_dspalloc(sizeof(SndLowpass)));
  if (!self) return nullptr;
  std::memset(self, 0, sizeof(*self));
  self->unit.process = lowpassProcess;
  self->unit.priority = SNDPRI_LOWPASS;
  return &self->unit;
}

void SND_lowpassset(SndUnit* unit, int cutoff, int rate, int gain) {
  auto* self = reinterpret_cast<SndLowpass*>(unit);
  const float w = 2.0f * static_cast<float>(cutoff) / static_cast<float>(rate);
  self->b = static_cast<float>(gain) * w / 256.0f;
  self->a = static_cast<float>(gain) * (1.0f - w) / 256.0f;
}

SndUnit* SND_makeninetap() {
  auto* self = static_cast<SndNineTap*>(SND_dspalloc(sizeof(SndNineTap)));
  if (!self) return nullptr;
  std::memset(self, 0, sizeof(*self));
  self->unit.process = ninetapProcess;
  self->unit.priority = SNDPRI_NINETAP;
  return &self->unit;
}

void SND_highpassset(SndUnit* unit, float q) {
  auto* self = reinterpret_cast<SndNineTap*>(unit);
  if (q > 0.8f) q = 0.8f;
  self->q = q;
  Taps c;
  idealLowpass(c, q);
  finishDesign(self, c, true, std::numbers::pi);
}

void SND_fir_lowpassset(SndUnit* unit, float r) {
  auto* self = reinterpret_cast<SndNineTap*>(unit);
  self->r = r;
  Taps c;
  idealLowpass(c, r);
  finishDesign(self, c, false, 0.0);
}

void SND_bandpassset(SndUnit* unit, float q, float r) {
  auto* self = reinterpret_cast<SndNineTap*>(unit);
  if (q > 0.8f) q = 0.8f;
  self->q = q;
  self->r = r;
  const double pi = std::numbers::pi;
  Taps c;
  c[4] = static_cast<double>(r) - q;
  for (int k = 1; k <= 4; ++k)
    c[4 - k] = 2.0 * std::cos(k * pi * (static_cast<double>(r) + q) / 2.0) *
               std::sin(k * pi * (static_cast<double>(r) - q) / 2.0) / (k * pi);
  // Unit gain at the centre of the pass band: at 0 Hz a band-pass has next to
  // no gain, and scaling it to 1 there would raise the pass band manyfold.
  finishDesign(self, c, false, pi * (static_cast<double>(r) + q) / 2.0);
}
