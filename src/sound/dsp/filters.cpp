// The one-pole low-pass and the nine-tap windowed-sinc filters.
#include <cmath>
#include <cstring>

#include "sound/dsp/dsp.h"

namespace {

constexpr float kPi = 3.14159265f;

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

// Windows the ideal taps, and normalises by |2 S - c4|.
void finishDesign(SndNineTap* self, bool highpass) {
  float* c = self->c;
  for (int k = 0; k <= 4; ++k) c[k] *= 0.54f - 0.46f * SND_cosseries(static_cast<float>(k) * kPi / 4.0f);
  if (highpass) {
    for (int k = 0; k <= 4; ++k) c[k] = -c[k];
    c[4] += 1.0f;
  }
  const float sum = highpass ? c[0] - c[1] + c[2] - c[3] + c[4] : c[0] + c[1] + c[2] + c[3] + c[4];
  const float norm = std::fabs(2.0f * sum - c[4]);
  if (norm > 0.0f)
    for (int k = 0; k <= 4; ++k) c[k] /= norm;
}

void idealLowpass(float* c, float r) {
  c[4] = r;
  for (int k = 1; k <= 4; ++k) c[4 - k] = SND_sinseries(k * kPi * r) / (k * kPi);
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
  idealLowpass(self->c, q);
  finishDesign(self, true);
}

void SND_fir_lowpassset(SndUnit* unit, float r) {
  auto* self = reinterpret_cast<SndNineTap*>(unit);
  self->r = r;
  idealLowpass(self->c, r);
  finishDesign(self, false);
}

void SND_bandpassset(SndUnit* unit, float q, float r) {
  auto* self = reinterpret_cast<SndNineTap*>(unit);
  if (q > 0.8f) q = 0.8f;
  self->q = q;
  self->r = r;
  float* c = self->c;
  c[4] = r - q;
  for (int k = 1; k <= 4; ++k)
    c[4 - k] = 2.0f * SND_cosseries(k * kPi * (r + q) / 2.0f) * SND_sinseries(k * kPi * (r - q) / 2.0f) / (k * kPi);
  finishDesign(self, false);
}
