// The resampler: rate exactly 1.0 passes samples through with the same
// look-ahead; other rates interpolate over a window that starts with the
// four samples saved from the previous block.
#include <cstring>

#include "sound/dsp/dsp.h"

namespace {

// Leaves the next block's starting samples in saved in the same layout on both paths,
// saved[history] being the next sample to output, so the rate may change between blocks. A
// positive result from the input counts as a full block.
int resamplerProcess(SndUnit* unit, int count, float* scratch, float* output, int flags) {
  auto* self = reinterpret_cast<SndResampler*>(unit);
  SndUnit* input = unit->inputA;
  // Look-ahead beyond the block: 4 samples for linear, 3 for cubic, whose fourth saved sample is
  // the one before the position.
  const int keep = 4 - self->history;
  int result;
  if (self->rate == SND_RATEONE) {
    int written;
    if (!self->primed) {
      // The look-ahead lands in output too, so that buffer needs room for count + keep floats.
      result = input->process(input, count + keep, scratch, output, flags);
      written = count + keep;
    } else {
      std::memcpy(output, self->saved + self->history, sizeof(float) * keep);
      result = input->process(input, count, scratch, output + keep, flags);
      written = count + keep;
    }
    if (result > 0) std::memcpy(self->saved, output + written - 4, sizeof(self->saved));
  } else {
    // Whole input samples the block steps over. At rate 0x18000, 3 outputs from phase 0 give
    // 0x48000 >> 16 = 4 and leave phase 0x8000; the next 3 then take 5. At the 4.0 limit this is
    // at most 4 * count, so scratch holds at most 4 * count + 4 floats.
    const int need = static_cast<int>((static_cast<uint64_t>(self->rate) * count + self->phase) >> 16);
    int start;
    int pulled;
    if (!self->primed) {
      // The first cubic output reads one sample before the stream's start; this zero stands in for
      // it.
      std::memset(scratch, 0, sizeof(float) * 4);
      start = self->history;
      pulled = need + keep;
    } else {
      std::memcpy(scratch, self->saved, sizeof(self->saved));
      start = 4;
      pulled = need;
    }
    // The buffers swap roles: the input works in output and delivers into scratch, behind the
    // saved samples.
    result = input->process(input, pulled, output, scratch + start, flags);
    if (result > 0) {
      int index = self->history;
      uint32_t fraction = static_cast<uint32_t>(self->phase) << 16;
      self->kernel(scratch, count, self->rate, &index, &fraction, output);
      self->phase = static_cast<uint16_t>(fraction >> 16);
      std::memcpy(self->saved, scratch + index - self->history, sizeof(self->saved));
    }
  }
  // Zeroed history with primed set makes the next block begin from silence instead of stale
  // samples.
  if (result <= 0) {
    self->primed = 1;
    std::memset(self->saved, 0, sizeof(self->saved));
    return result;
  }
  self->primed = 1;
  return count;
}

}  // namespace

void SND_resamplelinear(const float* s, int count, uint32_t rate, int* index, uint32_t* fraction, float* output) {
  int i = *index;
  uint32_t f = *fraction;
  const uint32_t step = (rate & 0xFFFF) << 16;
  const int whole = static_cast<int>(rate >> 16);
  for (int k = 0; k < count; ++k) {
    output[k] = s[i] + (s[i + 1] - s[i]) * (static_cast<float>(f) * 0x1p-32f);
    // Unsigned wrap-around is the carry into the index. At rate 0x18000 the fraction goes 0,
    // 0x80000000, 0 and the index 0, 1, 3.
    const uint32_t next = f + step;
    if (next < f) ++i;
    f = next;
    i += whole;
  }
  *index = i;
  *fraction = f;
}

// Catmull-Rom interpolation between s[i] and s[i + 1]. It reads s[i - 1] to s[i + 2], so *index
// must be at least 1.
void SND_resamplecubic(const float* s, int count, uint32_t rate, int* index, uint32_t* fraction, float* output) {
  uint64_t position = (static_cast<uint64_t>(*index) << 16) | (*fraction >> 16);
  for (int k = 0; k < count; ++k) {
    const int i = static_cast<int>(position >> 16);
    const float t = static_cast<float>(position & 0xFFFF) * 0.000015258f;
    const float sm1 = s[i - 1], s0 = s[i], s1 = s[i + 1], s2 = s[i + 2];
    const float a = (3.0f * (s0 - s1) - sm1 + s2) / 2.0f;
    const float b = 2.0f * s1 + sm1 - (5.0f * s0 + s2) / 2.0f;
    const float c = (s1 - sm1) / 2.0f;
    output[k] = a * t * t * t + b * t * t + c * t + s0;
    position += rate;
  }
  *index = static_cast<int>(position >> 16);
  *fraction = static_cast<uint32_t>(position & 0xFFFF) << 16;
}

SndUnit* SND_makeresampler(bool cubic, uint32_t features) {
  auto* self = static_cast<SndResampler*>(SND_dspalloc(sizeof(SndResampler)));
  if (!self) return nullptr;
  std::memset(self, 0, sizeof(*self));
  self->unit.process = resamplerProcess;
  self->unit.priority = SNDPRI_RESAMPLER;
  self->rate = SND_RATEONE;
  self->history = cubic ? 1 : 0;
  // This system has no 3DNow! kernels: a processor reporting it takes the plain ones.
  const bool sse = (features & SNDCPU_SSE) && !(features & SNDCPU_3DNOW);
  if (cubic)
    self->kernel = sse ? SND_resamplecubic_sse : SND_resamplecubic;
  else
    self->kernel = sse ? SND_resamplelinear_sse : SND_resamplelinear;
  return &self->unit;
}

void SND_resamplerrate(SndUnit* unit, uint32_t rate) {
  reinterpret_cast<SndResampler*>(unit)->rate = rate > SND_MAXRATE ? SND_MAXRATE : rate;
}
