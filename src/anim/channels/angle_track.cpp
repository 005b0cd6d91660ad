/*
 * Decodes a track of byte-coded angles and samples it at a given time, in degrees. Check must
 * accept a block before SetData takes it, since the later reads are not bounded again. SetData
 * keeps the block pointer and derives the sample step from the flags. Evaluate hands the time to
 * AngleAt, which wraps it on looping tracks and combines two neighbouring samples, then copies the
 * result out.
 */
#include "anim/channels/angle_track.h"

#include <algorithm>

#include "platform/app/game_main.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// The lowest set bit of 3..6 wins: flags 0x30 have bits 4 and 5, so the step is 2.
uint8_t StepOf(uint8_t flags) {
  for (int bit = 3; bit <= 6; ++bit) {
    if (flags & (1 << bit)) return static_cast<uint8_t>(1 << (bit - 3));
  }
  return 1;
}

// Ten frames at step 4 give 9 / 4 + 2 = 4 samples, for frames 0, 4, 8 and 12, so frame 9 still has
// a sample after it.
int32_t SampleCount(int32_t frames, int32_t step) { return (frames - 1) / step + 2; }
uint32_t SamplesAt(const uint8_t* block) { return 10u + std::max<uint32_t>(block[9], 2); }
float Degrees(uint8_t sample) { return static_cast<float>(sample) * 1.4117647f - 180.0f; }

}  // namespace

bool AngleTrack::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  if (available < 10) {
    QXGL::Print(0, "AngleTrack::Check - header does not fit\n");
    return false;
  }
  const int32_t frames = Read16(block + 4);
  const uint64_t end = SamplesAt(block) + static_cast<uint64_t>(SampleCount(frames, StepOf(block[8])));
  if (frames == 0 || end > available) {
    QXGL::Print(0, "AngleTrack::Check - %d frames need %llu bytes, %u are there\n", frames,
                static_cast<unsigned long long>(end), available);
    return false;
  }
  return true;
}

void AngleTrack::SetData(const uint8_t* block) {
  data = block;
  cleared = 0;
  kept = Read16(block + 6);
  invertedBit = (block[8] & 1) ^ 1;
  step = StepOf(block[8]);
}

float AngleTrack::AngleAt(float time) const {
  const int32_t frames = Read16(data + 4);
  const float last = static_cast<float>(frames - 1);
  float t = time;
  if ((data[8] & 2) && last > 0.0f) {
    if (t < 0.0f) {
      const int32_t n = FloatToInt(t / last);
      t = last + (t - last * static_cast<float>(n));
    } else if (t > last) {
      // With last = 10, time 22 gives u = 12 and n = 1, so t becomes 2.
      const float u = t - last;
      const int32_t n = FloatToInt(u / last);
      t = u - last * static_cast<float>(n);
    }
  }
  // Times outside the samples (a track that does not loop) extrapolate from the nearest two.
  const int32_t count = SampleCount(frames, step);
  const int32_t k = std::clamp(FloatToInt(t) / step, 0, count - 1);
  const float c = (t - static_cast<float>(step * k)) / static_cast<float>(step);
  const uint8_t* samples = data + SamplesAt(data);
  const float a = Degrees(samples[k]);
  if (k < count - 1) return c * Degrees(samples[k + 1]) + (1.0f - c) * a;
  // Past the last sample the slope of the final pair carries on, as a + c * (a - previous).
  // SampleCount is at least 2, so k - 1 exists.
  return a * (1.0f + c) - c * Degrees(samples[k - 1]);
}

void AngleTrack::Evaluate(float, float time, const Target& target) {
  if (target.bytes < 4) {
    QXGL::Print(0, "AngleTrack::Evaluate - no float to write\n");
    return;
  }
  const float angle = AngleAt(time);
  std::memcpy(target.memory, &angle, 4);
}

bool AngleTrack::GetDuration(float* frames) const {
  *frames = static_cast<float>(Read16(data + 4));
  return true;
}

}  // namespace QXGLAnim
