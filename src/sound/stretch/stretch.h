#pragma once
// The time-stretch unit: plays a sample longer or shorter without a change of
// pitch by copying, repeating or skipping part of each fixed segment, spliced
// with a linear crossfade at the offset the sample's table gives.
//
// Table: byte 0 unused; byte 1 half the segment length L (L at most 510);
// bytes 2..5 the big-endian total of input samples; from byte 6 one splice
// offset byte per segment.

#include <cstdint>

#include "sound/units/units.h"

constexpr int SND_STRETCHMAXSEGMENT = 510;

struct SndStretch {
  SndUnit unit;
  const uint8_t* table;
  uint32_t tableSize;
  uint32_t cursor;  // the next segment byte, from 6
  int32_t streamVoice;  // -1: in memory
  float ratio;
  float error;
  int32_t segment;
  int32_t remaining;
  int32_t held;
  int32_t waiting;
  int32_t readPosition;
  float heldSegment[SND_STRETCHMAXSEGMENT];
  float output[2 * SND_STRETCHMAXSEGMENT];
};

// A time-stretch unit (priority 200) for the table; null for a table too
// short or with a segment length of 0.
SndUnit* SND_makestretch(const uint8_t* table, uint32_t tableSize, int voice);
// Ratio in 4.12, clamped to 0.5..2.0.
void SND_stretchratio(SndUnit* unit, int ratio);
