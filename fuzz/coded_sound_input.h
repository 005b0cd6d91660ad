// The input layout the coded-sound targets share: a control byte (bit 0:
// codec revision 2 instead of 1; bits 1-7: the read size less 1), 16-bit
// little-endian sample count, loop start and loop end, then the data, copied
// into an allocation of its own size so any read past it is caught.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/units/units.h"

struct CodedSoundInput {
  int revision = 1;
  int step = 1;
  int count = 0;
  int loopStart = 0;
  int loopEnd = 0;
  std::vector<uint8_t> data;
  // The data's first byte (the input itself when there is none) and size.
  const uint8_t* at = nullptr;
  uint32_t bytes = 0;
};

// False when the input is too short for the header.
inline bool ParseCodedSoundInput(const uint8_t* input, size_t size, CodedSoundInput* parsed) {
  if (size < 7) return false;
  auto little16 = [](const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); };
  parsed->revision = input[0] & 1 ? 2 : 1;
  parsed->step = (input[0] >> 1) + 1;
  parsed->count = little16(input + 1);
  parsed->loopStart = little16(input + 3);
  parsed->loopEnd = little16(input + 5);
  parsed->data.assign(input + 7, input + size);
  parsed->bytes = static_cast<uint32_t>(parsed->data.size());
  parsed->at = parsed->data.empty() ? input : parsed->data.data();
  return true;
}

// The sources' allocations through malloc, and a fresh source table.
inline void ResetSoundSources() {
  SND_dspsetalloc([](uint32_t n) { return std::malloc(n); });
  SND_dspsetfree([](void* p) { std::free(p); });
  SND_clearsourcetable();
}

// Every sample of a decoder's output is a finite number within twice full
// scale (a loud clip may overshoot full scale a little).
inline void ExpectBounded(const float* samples, int count) {
  for (int i = 0; i < count; ++i)
    if (!(std::fabs(samples[i]) <= 65536.0f)) __builtin_trap();
}

// Runs a source for some blocks (until it ends), passing each block produced
// to check when one is given, and frees it.
inline void PullSoundBlocks(SndUnit* unit, int blocks, void (*check)(const float*, int) = nullptr) {
  std::vector<float> scratch(SND_SCRATCHFLOATS), out(SND_BLOCKFRAMES);
  for (int block = 0; block < blocks; ++block) {
    const int result = unit->process(unit, SND_BLOCKFRAMES, scratch.data(), out.data(), 0);
    if (result < 0) break;
    if (check && result > 0) check(out.data(), SND_BLOCKFRAMES);
  }
  SND_freeunit(unit);
}
