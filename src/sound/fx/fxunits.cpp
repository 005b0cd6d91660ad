/*
 * Units are pulled from the output end: a consumer calls a unit's process, which first pulls its
 * own inputs and then works in place on the caller's buffer, so one call runs the whole branch
 * above it. An input that is missing or gives nothing counts as silence, which keeps the units
 * downstream running. Each state struct starts with its SndUnit, and the casts between the two
 * depend on that. The make functions return zeroed units, and the set functions fill in the
 * coefficients or the delay line before the first pull.
 */
#include "sound/fx/fxunits.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/dsp/dsp.h"

namespace {

constexpr float kPi = 3.14159265f;
// Added to each sample entering a feedback path, so that a decaying tail settles near this value
// instead of sinking into slow denormal floats.
constexpr float kTiny = 1e-20f;

// Growing work buffer of the sum and the split, freed by their release.
struct WorkBuffer {
  float* data;
  int capacity;
};

// Grows only, and does not carry the old samples over, so callers must refill the buffer. On
// failure the old buffer and its capacity stay as they were.
bool ensure(WorkBuffer& buffer, int count) {
  if (buffer.capacity >= count) return true;
  float* grown = static_cast<float*>(SND_dspalloc(static_cast<uint32_t>(sizeof(float) * count)));
  if (!grown) {
    PRINT_print(SND_PRINT, "FX work buffer - no memory for %d samples\n", count);
    return false;
  }
  SND_dspfree(buffer.data);
  buffer.data = grown;
  buffer.capacity = count;
  return true;
}

void releaseBuffer(WorkBuffer& buffer) {
  SND_dspfree(buffer.data);
  buffer.data = nullptr;
  buffer.capacity = 0;
}

// Pulls an input, giving silence where there is none or it produced nothing.
void pullOrSilence(SndUnit* input, int count, float* scratch, float* output, int flags) {
  if (!input || input->process(input, count, scratch, output, flags) <= 0)
    std::memset(output, 0, sizeof(float) * count);
}

// T must begin with a SndUnit named unit and be valid when filled with zero bytes. The release
// functions given here free only what hangs from the unit, not the unit itself.
template <typename T>
T* makeUnit(SndProcessFn process, SndReleaseFn release) {
  auto* self = static_cast<T*>(SND_dspalloc(sizeof(T)));
  if (!self) return nullptr;
  std::memset(self, 0, sizeof(T));
  self->unit.process = process;
  self->unit.release = release;
  return self;
}

// All or nothing: a request for more than is left copies no samples and returns 0, which
// pullOrSilence turns into a silent block. A unit never given a source has a null read and so acts
// as a source of silence.
int inputProcess(SndUnit* unit, int count, float*, float* output, int) {
  auto* self = reinterpret_cast<FxInput*>(unit);
  if (!self->read || count <= 0 || count > self->available) return 0;
  std::memcpy(output, self->read, sizeof(float) * count);
  self->read += count;
  self->available -= count;
  return count;
}

struct FxGain {
  SndUnit unit;
  float gain;
};

int gainProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  auto* self = reinterpret_cast<FxGain*>(unit);
  pullOrSilence(unit->inputA, count, scratch, output, unit->outputSelector);
  for (int i = 0; i < count; ++i) output[i] *= self->gain;
  return count;
}

struct FxSum {
  SndUnit unit;
  WorkBuffer work;
};

// Input A lands directly in output and input B in the work buffer, because a pull overwrites its
// target. Without memory for the work buffer, A passes through alone and B is not pulled.
int sumProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  auto* self = reinterpret_cast<FxSum*>(unit);
  pullOrSilence(unit->inputA, count, scratch, output, 1);
  if (!ensure(self->work, count)) return count;
  pullOrSilence(unit->inputB, count, scratch, self->work.data, 2);
  for (int i = 0; i < count; ++i) output[i] += self->work.data[i];
  return count;
}

void sumRelease(SndUnit* unit) { releaseBuffer(reinterpret_cast<FxSum*>(unit)->work); }

struct FxSplit {
  SndUnit unit;
  WorkBuffer copy;
  int kept;  // samples kept by the first pull of a run; 0 when the next pull starts a run
};

// Pulls work in pairs: the first runs the input and keeps a copy, the second is served from that
// copy, so the units above run once for both consumers. If the copy could not be allocated, kept
// stays 0 and the next pull runs the input again.
int splitProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  auto* self = reinterpret_cast<FxSplit*>(unit);
  if (self->kept > 0) {
    // The second pull may differ in length: with 256 samples kept, a pull of 300 gets those 256
    // and then 44 zeros.
    const int n = count < self->kept ? count : self->kept;
    std::memcpy(output, self->copy.data, sizeof(float) * n);
    if (n < count) std::memset(output + n, 0, sizeof(float) * (count - n));
    self->kept = 0;
    return count;
  }
  pullOrSilence(unit->inputA, count, scratch, output, 1);
  if (ensure(self->copy, count)) {
    std::memcpy(self->copy.data, output, sizeof(float) * count);
    self->kept = count;
  }
  return count;
}

void splitRelease(SndUnit* unit) { releaseBuffer(reinterpret_cast<FxSplit*>(unit)->copy); }

int resonatorProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  auto* self = reinterpret_cast<FxResonator*>(unit);
  pullOrSilence(unit->inputA, count, scratch, output, unit->outputSelector);
  if (self->passThrough) return count;
  float y1 = self->y1;
  float y2 = self->y2;
  for (int i = 0; i < count; ++i) {
    // y1 and y2 are the last two outputs and carry over between blocks, so a block boundary leaves
    // no break in the signal.
    const float y = self->a0 * (output[i] + kTiny) + self->b1 * y1 - self->b2 * y2;
    y2 = y1;
    y1 = y;
    output[i] = y;
  }
  self->y1 = y1;
  self->y2 = y2;
  return count;
}

int allpassProcess(SndUnit* unit, int count, float* scratch, float* output, int) {
  auto* self = reinterpret_cast<FxAllpass*>(unit);
  pullOrSilence(unit->inputA, count, scratch, output, unit->outputSelector);
  // With no delay line the input is already in output and passes unchanged.
  if (!self->line) return count;
  int32_t p = self->position;
  for (int i = 0; i < count; ++i) {
    // The old value is read before the slot is overwritten, which makes the delay exactly length
    // samples.
    const float d = self->line[p];
    const float w = self->g * d + output[i] + kTiny;
    output[i] = d - self->g * w;
    self->line[p] = w;
    if (++p == self->length) p = 0;
  }
  self->position = p;
  return count;
}

void allpassRelease(SndUnit* unit) {
  auto* self = reinterpret_cast<FxAllpass*>(unit);
  SND_dspfree(self->line);
  self->line = nullptr;
}

bool isPrime(int64_t n) {
  if (n < 2) return false;
  for (int64_t d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

}  // namespace

SndUnit* FX_makeinput() {
  auto* self = makeUnit<FxInput>(inputProcess, nullptr);
  return self ? &self->unit : nullptr;
}

void FX_inputfrom(SndUnit* unit, const float* read, int available) {
  auto* self = reinterpret_cast<FxInput*>(unit);
  self->read = read;
  self->available = available;
}

SndUnit* FX_makegain(float gain) {
  auto* self = makeUnit<FxGain>(gainProcess, nullptr);
  if (!self) return nullptr;
  self->gain = gain;
  return &self->unit;
}

SndUnit* FX_makesum() {
  auto* self = makeUnit<FxSum>(sumProcess, sumRelease);
  return self ? &self->unit : nullptr;
}

SndUnit* FX_makesplit() {
  auto* self = makeUnit<FxSplit>(splitProcess, splitRelease);
  return self ? &self->unit : nullptr;
}

SndUnit* FX_makeresonator() {
  auto* self = makeUnit<FxResonator>(resonatorProcess, nullptr);
  return self ? &self->unit : nullptr;
}

float FX_sqrtseries(float x) {
  static constexpr float factors[6] = {-0.25f, -0.5f, -0.625f, -0.7f, -0.75f, -0.7857f};
  float coefficient = 0.5f;
  float power = x;
  float sum = 1.0f + coefficient * power;
  for (float factor : factors) {
    coefficient *= factor;
    power *= x;
    sum += coefficient * power;
  }
  return sum;
}

void FX_resonatorset(SndUnit* unit, int centre, int bandwidth, int gain, int rate) {
  auto* self = reinterpret_cast<FxResonator*>(unit);
  const float R = static_cast<float>(rate);
  const float f = static_cast<float>(centre);
  const float w = static_cast<float>(bandwidth);
  // Passing these tests implies 0 < f < R / 2, so R is above 0 and the divisions below are
  // defined. The bandwidth limit keeps r above -1.
  self->passThrough = !(2.0f / kPi * R > w) || !(f > 0.0f) || !(f < R / 2.0f);
  if (self->passThrough) return;
  // r is the pole radius, and a narrower band brings it closer to 1: 100 Hz at 48000 gives r of
  // about 0.9935 and b2 of about 0.987. A bandwidth of 0 gives r = 1, which the graph's stability
  // check refuses.
  const float r = 1.0f - w * kPi / R;
  const float cosTheta = SND_cosseries(2.0f * kPi * f / R) * 2.0f * r / (r * r + 1.0f);
  // The series receives minus the squared cosine, so it yields the sine of the pole angle, which
  // scales the gain at the peak.
  self->a0 = FX_sqrtseries(-cosTheta * cosTheta) * (1.0f - r * r) * static_cast<float>(gain) / 256.0f;
  self->b1 = 2.0f * r * cosTheta;
  self->b2 = r * r;
}

SndUnit* FX_makeallpass() {
  auto* self = makeUnit<FxAllpass>(allpassProcess, allpassRelease);
  return self ? &self->unit : nullptr;
}

int32_t FX_allpasslength(int milliseconds, int rate) {
  // The division by 16 drops the remainder first: 100 ms becomes 6, and at 48000 that makes 288
  // blocks. The next prime is 293, so the line is 4688 samples, about 97.7 ms.
  int64_t blocks = static_cast<int64_t>(rate) * (milliseconds / 16) / 1000;
  if (blocks < 3) blocks = 3;
  while (!isPrime(blocks)) ++blocks;
  return static_cast<int32_t>(16 * blocks);
}

bool FX_allpassset(SndUnit* unit, int feedback, int milliseconds, int rate) {
  auto* self = reinterpret_cast<FxAllpass*>(unit);
  // The lowest bit is dropped, so codes 128 and 129 both give 64 / 127, about 0.504.
  self->g = static_cast<float>((feedback & 255) >> 1) * 0.007874016f;
  const int32_t length = FX_allpasslength(milliseconds, rate);
  // The old line goes before the new one is requested, so a failure leaves no line and the unit
  // passes its input through. Setting a unit again also discards its stored tail.
  SND_dspfree(self->line);
  self->line = static_cast<float*>(SND_dspalloc(static_cast<uint32_t>(sizeof(float) * length)));
  self->position = 0;
  if (!self->line) {
    self->length = 0;
    PRINT_print(SND_PRINT, "FX_allpassset - no memory for %d samples\n", length);
    return false;
  }
  std::memset(self->line, 0, sizeof(float) * length);
  self->length = length;
  return true;
}
