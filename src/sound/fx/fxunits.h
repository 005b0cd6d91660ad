#pragma once
// The units of the effect graph that the voice chains do not use: the send
// input, gain, sum of two inputs, split to two outputs, two-pole resonator
// and all-pass delay. Each is taken from the DSP allocator zeroed; null when
// memory ran out.
#include <cstdint>

#include "sound/units/units.h"

struct FxInput {
  SndUnit unit;
  const float* read;  // advanced by every pull
  int32_t available;  // floats left at read; a pull beyond them gives nothing
};
SndUnit* FX_makeinput();
void FX_inputfrom(SndUnit* unit, const float* read, int available);

SndUnit* FX_makegain(float gain);
SndUnit* FX_makesum();
SndUnit* FX_makesplit();

struct FxResonator {
  SndUnit unit;
  float a0;
  float b1;  // 2 r cos(theta)
  float b2;  // r squared
  float y1;
  float y2;
  int passThrough;
};
SndUnit* FX_makeresonator();
// Centre and bandwidth in Hz, gain with 256 as unity, at the output rate.
void FX_resonatorset(SndUnit* unit, int centre, int bandwidth, int gain, int rate);

struct FxAllpass {
  SndUnit unit;
  float g;
  float* line;
  int32_t length;
  int32_t position;
};
SndUnit* FX_makeallpass();
// The delay length in samples for a delay in milliseconds at a rate: 16
// times the smallest prime not below max(3, rate x (ms / 16) / 1000).
int32_t FX_allpasslength(int milliseconds, int rate);
// Feedback code 0..255 and delay in milliseconds; false when the line could not be had.
bool FX_allpassset(SndUnit* unit, int feedback, int milliseconds, int rate);

// sqrt(1 + x) by the eight-term series the resonator uses.
float FX_sqrtseries(float x);
