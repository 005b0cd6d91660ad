#pragma once
// Processing-unit helpers for tests: the allocator hooks on malloc, and a
// recording source unit that plays a vector and remembers what was asked.

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "sound/units/units.h"

inline void installMallocHooks() {
  SND_dspsetalloc([](uint32_t size) -> void* { return std::malloc(size); });
  SND_dspsetfree([](void* memory) { std::free(memory); });
}

// Plays samples once, then ends (-1); unit must stay its first member.
struct VectorSource {
  SndUnit unit{};
  std::vector<float> samples;
  size_t position = 0;
  std::vector<int> requests;

  explicit VectorSource(std::vector<float> s) : samples(std::move(s)) {
    unit.process = [](SndUnit* u, int count, float*, float* output, int) {
      auto* self = reinterpret_cast<VectorSource*>(u);
      self->requests.push_back(count);
      if (self->position >= self->samples.size()) return -1;
      for (int i = 0; i < count; ++i, ++self->position)
        output[i] = self->position < self->samples.size() ? self->samples[self->position] : 0.0f;
      return count;
    };
    unit.priority = SNDPRI_SOURCE;
  }
};

// Pulls a unit in blocks of n into one vector (stops at a result of 0 or less).
inline std::vector<float> pullAll(SndUnit* unit, int n, int blocks) {
  std::vector<float> out;
  std::vector<float> scratch(SND_SCRATCHFLOATS), output(SND_SCRATCHFLOATS);
  for (int b = 0; b < blocks; ++b) {
    if (unit->process(unit, n, scratch.data(), output.data(), 0) <= 0) break;
    out.insert(out.end(), output.begin(), output.begin() + n);
  }
  return out;
}

// A stream channel standing in for streamed sources: queued blocks of bytes
// and samples, each flagged when it continues its stream; what the source
// reported as consumed adds up in reported.
struct QueuedFeed {
  struct Block {
    std::vector<uint8_t> bytes;
    int samples;
    bool continues;
  };
  static inline std::deque<Block> blocks;
  static inline Block current;
  static inline int reported = 0;
  static void reset() {
    blocks.clear();
    reported = 0;
  }
  static constexpr SndStreamFeed feed = {
      [](int, int, const void** data, int* samples, uint32_t* bytes, bool* continues) {
        if (blocks.empty()) return false;
        current = blocks.front();
        blocks.pop_front();
        *data = current.bytes.data();
        *samples = current.samples;
        *bytes = static_cast<uint32_t>(current.bytes.size());
        *continues = current.continues;
        return true;
      },
      [](int, int, int samples) { reported += samples; }, nullptr, nullptr};
};
