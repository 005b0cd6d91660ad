#pragma once
// The units a voice's chain takes on demand: the resampler (16.16 rate,
// linear or four-point cubic), the one-pole low-pass and the nine-tap
// windowed-sinc filter; the library's sine and cosine; the direction vector
// and the pan curve.

#include <cstdint>

#include "sound/units/units.h"

constexpr uint32_t SND_RATEONE = 0x10000;
constexpr uint32_t SND_MAXRATE = 0x40000;

struct SndResampler;
using SndResampleKernel = void (*)(const float* window, int count, uint32_t rate, int* index, uint32_t* fraction,
                                   float* output);
struct SndResampler {
  SndUnit unit;
  uint32_t rate;
  uint16_t phase;
  uint16_t primed;
  uint16_t history;  // 0 linear, 1 cubic
  SndResampleKernel kernel;
  float saved[4];
};

// A resampler unit (priority 160), cubic or linear, with the kernels the
// processor features choose (streaming-SIMD for SNDCPU_SSE without 3DNow!).
SndUnit* SND_makeresampler(bool cubic, uint32_t features);
// Sets the rate, clamped to 4.0.
void SND_resamplerrate(SndUnit* unit, uint32_t rate);
// The kernels: count outputs from window starting at *index with the 32-bit
// *fraction, leaving where the next output would be.
void SND_resamplelinear(const float* window, int count, uint32_t rate, int* index, uint32_t* fraction, float* output);
void SND_resamplecubic(const float* window, int count, uint32_t rate, int* index, uint32_t* fraction, float* output);
// The same kernels on four lanes at a time, giving the same bits.
void SND_resamplelinear_sse(const float* window, int count, uint32_t rate, int* index, uint32_t* fraction,
                            float* output);
void SND_resamplecubic_sse(const float* window, int count, uint32_t rate, int* index, uint32_t* fraction,
                           float* output);

struct SndLowpass {
  SndUnit unit;
  float y;
  float a;
  float b;
};
SndUnit* SND_makelowpass();
void SND_lowpassset(SndUnit* unit, int cutoff, int rate, int gain);

struct SndNineTap {
  SndUnit unit;
  float delay[8];  // delay[0] newest
  float c[5];      // c[4] the centre tap, c[0] the outermost
  float q;
  float r;
};
SndUnit* SND_makeninetap();
// Designs from cutoffs as fractions of half the sampling rate, with unit
// gain at 0 Hz (low-pass), at half the rate (high-pass) or at the centre of
// the band (band-pass).
void SND_highpassset(SndUnit* unit, float q);
void SND_fir_lowpassset(SndUnit* unit, float r);
void SND_bandpassset(SndUnit* unit, float q, float r);

// The library's sine and cosine.
int32_t SND_sine(int angle1024);  // -65535..65535
float SND_sinseries(float x);
float SND_cosseries(float x);
// A unit direction vector from 16-bit azimuth and elevation.
void SND_direction(uint16_t azimuth, int16_t elevation, float out[3]);
// The azimuth of a pan value 0..127.
int16_t SND_pancurve(int pan);
