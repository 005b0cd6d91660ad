#pragma once
// The speech decoder (format codes 4 and 22) and its three sources.
//
// A linear-prediction codec read from a bit stream whose bits are taken from
// the low end of each byte. A coded stream opens with a 15-bit header
// (reduced-bandwidth flag, multipulse threshold, fixed-gain table); then
// frames of 432 samples: twelve reflection-coefficient indexes, four
// subframes of 108 samples (pitch lag, pitch gain, fixed gain, excitation),
// and a 12th-order synthesis filter whose coefficients move to the frame's in
// four steps. In mode 1 every frame starts on a byte after a marker byte; a
// marker of 0xEE puts a patch of raw big-endian 16-bit samples (offset,
// count, samples) after the frame, which replaces part of it.

#include <cstdint>

#include "sound/units/units.h"

constexpr int SND_LPCFRAME = 432;
constexpr int SND_LPCSUBFRAME = 108;
constexpr int SND_LPCORDER = 12;
constexpr int SND_LPCCODEBOOK = 324;
// Pitch lags reach up to 363 samples back, 39 before the codebook's start in
// the first subframe: those read zeros kept in front of it.
constexpr int SND_LPCLEAD = 39;
constexpr uint8_t SND_LPCPATCHMARK = 0xEE;

struct SndLpcDecoder {
  // Bit reader: never reads at or past size; bytes past the end read as 0.
  const uint8_t* data;
  uint32_t size;
  uint32_t next;       // the next byte to load
  uint32_t bits;       // valid bits from the low end
  int32_t bitCount;
  bool dry;            // a read took bits past the end of the data
  bool dryReported;    // the data's early end was reported once
  bool wildReported;   // a frame beyond twice full scale was reported once
  int32_t reducedBandwidth;
  int32_t multipulseThreshold;
  float fixedGains[64];
  float reflection[SND_LPCORDER];
  float history[SND_LPCORDER];
  // Zeros, the adaptive codebook, then the frame buffer: one array for the
  // pitch predictor.
  float pitch[SND_LPCLEAD + SND_LPCCODEBOOK + SND_LPCFRAME];
  int32_t left;         // samples of the frame buffer not yet output
  uint32_t marker;      // mode 1: where the next frame's marker byte sits
  int16_t patchCount;
  int16_t patchOffset;
  int32_t remaining;    // samples still to produce for the current data
  uint32_t dataSize;
  int32_t headerFlag;
  int32_t patchPending;
  int32_t mode;
};

// The three values a source saves or sets around a start.
struct SndLpcState {
  uint32_t bits;
  int32_t left;
  int32_t headerFlag;
};

// Nothing to produce, an empty frame buffer, header flag clear, mode 1.
void SND_lpcinit(SndLpcDecoder* decoder);
// Mode 0: frames follow each other in one bit stream; 1: marker bytes and patches.
void SND_lpcsetmode(SndLpcDecoder* decoder, int mode);
void SND_lpcgetstate(const SndLpcDecoder* decoder, SndLpcState* state);
void SND_lpcsetstate(SndLpcDecoder* decoder, const SndLpcState& state);
// Starts on data of bytes for samples (the header is read when the header
// flag is set); -1 (nothing changed) for null data or while samples remain.
int SND_lpcstart(SndLpcDecoder* decoder, const void* data, uint32_t bytes, int32_t samples);
// Writes min(n, samples still to produce) samples; the number written.
int SND_lpcread(SndLpcDecoder* decoder, float* output, int n);

// The reflection-coefficient table.
extern const float SND_lpcreflection[64];
// The pulse commands: {next model, code length, value}; commands 0 and 1 are
// large pulses, 2 and 3 zero runs.
struct SndLpcCommand {
  uint8_t nextModel;
  uint8_t length;
  int8_t value;
};
constexpr int SND_LPCLARGEPULSE0 = 0, SND_LPCLARGEPULSE1 = 1, SND_LPCZERORUN0 = 2, SND_LPCZERORUN1 = 3;
extern const SndLpcCommand SND_lpccommands[29];
// The two prefix codes: the next 8 bits (first bit lowest) to a command.
extern const uint8_t (&SND_lpcprefix)[2][256];

// Reflection to direct-form predictor coefficients, and one block of 12
// samples through the synthesis filter, in the codec's order of summation.
void SND_lpcpredictor(const float reflection[SND_LPCORDER], float predictor[SND_LPCORDER]);
void SND_lpcsynthesis(const float predictor[SND_LPCORDER], float history[SND_LPCORDER], float* samples);

// Registers the one-shot, looping and streamed sources of format codes 4 and 22.
void SND_registerlpc();
