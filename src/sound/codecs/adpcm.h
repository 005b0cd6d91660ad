#pragma once
// The ADPCM decoder (format code 10) and its three sources.
//
// A block holds 28 samples in 15 bytes: byte 0 the predictor index (high
// nibble, 0..3) and the shift (low nibble), then 14 bytes of two signed 4-bit
// residuals each, the high nibble first. A raw block (first byte 0xEE, 61
// bytes) holds two big-endian 16-bit history samples (newest, older) and 28
// big-endian 16-bit samples output as they are. A sample is
// tap1 x newest + residual x 2^(12 - shift) + tap2 x older in floats, in
// that order, neither rounded nor clamped.

#include <cstdint>

#include "sound/units/units.h"

constexpr int SND_ADPCMBLOCKSAMPLES = 28;
constexpr int SND_ADPCMBLOCKBYTES = 15;
constexpr int SND_ADPCMRAWBYTES = 61;
constexpr uint8_t SND_ADPCMRAWMARK = 0xEE;

// The block decoders' state: samples still to decode, the history, and the
// input (never read at or past end) and output places.
struct SndAdpcmContext {
  int32_t toDecode;
  float newest;
  float older;
  const uint8_t* input;
  const uint8_t* end;
  float* output;
};
// Decodes whole blocks while toDecode is at least 1 (28 at a time); data that
// ends before a block does decodes as zeros.
using SndAdpcmBlockFn = void (*)(SndAdpcmContext* context);
// The two variants: the history kept in locals, or in the context's memory.
// Both compute in one order and give the same bits.
void SND_adpcmblocks_registers(SndAdpcmContext* context);
void SND_adpcmblocks_memory(SndAdpcmContext* context);

struct SndAdpcmDecoder {
  SndAdpcmBlockFn decodeBlocks;
  int32_t buffered;   // decoded samples of a partly used block still to go out
  int32_t remaining;  // samples still to produce for the current data
  uint32_t dataSize;
  const float* next;  // the next buffered sample
  float buffer[2 + SND_ADPCMBLOCKSAMPLES];
  SndAdpcmContext context;
};

// Clears the counts and the history; the block decoder follows feature bit 1.
void SND_adpcminit(SndAdpcmDecoder* decoder, uint32_t features);
// Starts on data of bytes for samples; -1 (nothing changed) for null data or
// while samples are still to be produced. The history carries over.
int SND_adpcmstart(SndAdpcmDecoder* decoder, const void* data, uint32_t bytes, int32_t samples);
// Writes min(n, samples still to produce) samples; the number written.
int SND_adpcmread(SndAdpcmDecoder* decoder, float* output, int n);
void SND_adpcmgethistory(const SndAdpcmDecoder* decoder, float* newest, float* older);
void SND_adpcmsethistory(SndAdpcmDecoder* decoder, float newest, float older);

// The predictor taps and the residual table (rows by shift, columns by nibble).
extern const float SND_adpcmtaps[4][2];
extern const float SND_adpcmresiduals[16][16];

// Registers the one-shot, looping and streamed ADPCM sources for format code 10.
void SND_registeradpcm();
