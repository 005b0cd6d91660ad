#pragma once
// Processing units: records that produce blocks of 32-bit float samples (on
// the 16-bit scale) when pulled, the source table that picks a voice's sample
// source by format and mode, the PCM sources, the conversion and mixing
// kernels chosen once from the processor's features, and the allocator hooks
// of the processing layer.

#include <cstddef>
#include <cstdint>

struct SndUnit;

// Fills count floats into output, free to use scratch (at least count floats).
// Positive: produced (sources 1 or a count, filters the count); zero or
// negative: nothing produced, output untouched (-1: a one-shot source ended).
using SndProcessFn = int (*)(SndUnit* unit, int count, float* scratch, float* output, int flags);
using SndReleaseFn = void (*)(SndUnit* unit);
// The played position of a source, in samples.
using SndPositionFn = int (*)(const SndUnit* unit);

// The header every unit starts with; its own data follow it.
struct SndUnit {
  SndProcessFn process;
  SndReleaseFn release;
  SndUnit* inputA;  // also the next unit of a slot's chain
  SndUnit* inputB;  // only the two-input sum of the effect graph
  SndUnit* outputA;
  SndUnit* outputB;
  uint16_t priority;       // a chain is sorted ascending
  uint8_t outputSelector;  // which output of its input feeds it (1 or 2)
  uint8_t spare;
  SndPositionFn position;  // a source's played position; null for other units
};

// Priorities of the units of a mixer slot's chain.
constexpr uint16_t SNDPRI_LOWPASS = 40;
constexpr uint16_t SNDPRI_NINETAP = 80;
constexpr uint16_t SNDPRI_RESAMPLER = 160;
constexpr uint16_t SNDPRI_TIMESTRETCH = 200;
constexpr uint16_t SNDPRI_SOURCE = 240;

constexpr int SND_BLOCKFRAMES = 256;   // the mixer pulls at most this many
constexpr int SND_SCRATCHFLOATS = 2048;

// Pulls count samples of the unit's input A into output (its own scratch
// lends the input room), passing the unit's output selector as flags.
inline int SND_pull(SndUnit* unit, int count, float* scratch, float* output) {
  return unit->inputA->process(unit->inputA, count, scratch, output, unit->outputSelector);
}

// What a voice's sample is, filled by the mixer's slot build.
struct SndSourceDescription {
  const void* data;
  const void* loopData;  // coded formats: where the coded loop body begins
  const void* setupData;  // the channel's set-up data, not read by the sources here
  uint32_t setupLength;
  uint32_t dataBytes;  // coded formats: the bytes that may be read at data
  uint32_t loopBytes;  // and at loopData
  int32_t sampleCount;
  int32_t loopStart;
  int32_t loopEnd;  // inclusive; 0 or less: no loop
  int32_t is16Bit;
  int32_t voice;
  uint32_t features;
  int32_t codecRevision;
};

// Source table: per format kind, an initialisation and a unit size for each mode.
enum SndSourceMode { SNDMODE_ONESHOT = 0, SNDMODE_LOOPING = 1, SNDMODE_STREAMED = 2 };
using SndSourceInitFn = SndPositionFn (*)(SndUnit* unit, const SndSourceDescription& description);
struct SndSourceEntry {
  SndSourceInitFn init;
  uint32_t size;
};
constexpr int SND_FORMATKINDS = 8;
// The format kind of a format code (unknown codes play as 16-bit PCM, kind 1).
int SND_formatkind(int formatCode);
// Sets one row; the decoders of the coded formats register themselves through it.
void SND_setsourcerow(int kind, const SndSourceEntry entries[3]);
void SND_clearsourcetable();

// Builds the source unit of a sample (null when its entry is empty or memory
// ran out); *position receives its position operation.
SndUnit* SND_makesource(bool inMemory, int formatCode, const SndSourceDescription& description,
                        SndPositionFn* position);
void SND_registerpcm8();
void SND_registerpcm16();
// The played position of a source (PCM or coded); 0 for a unit that is none.
int SND_getposition(const SndUnit* unit);
// Releases a unit (its release operation, then its memory).
void SND_freeunit(SndUnit* unit);

// Where streamed sources take their blocks: the stream channel whose voice
// is the sound's master voice, by sub-channel (the voice's place among the
// sound's channels, 0 for the master). The stream channels install it; with
// none installed a streamed source produces nothing.
struct SndStreamFeed {
  // The next block of the sub-channel (its samples, and the bytes that may
  // be read at data; continues: the block goes on from its stream's earlier
  // blocks); false when none is queued.
  bool (*nextBlock)(int master, int channel, const void** data, int* samples, uint32_t* bytes, bool* continues);
  // Samples of the sub-channel produced since the last report (reported at
  // the start of the source's next pull).
  void (*consumed)(int master, int channel, int samples);
  // Samples the channel holds for the sub-channel and has not had reported.
  int (*held)(int master, int channel);
  // True once the stream has nothing more for the sub-channel (its data ran
  // out and no more are coming): a source that finds no next block then ends
  // its voice. Null: a stream never ends.
  bool (*ended)(int master, int channel);
};
void SND_setstreamfeed(const SndStreamFeed* feed);
// The installed feed, or null.
const SndStreamFeed* SND_streamfeed();
// The master voice and sub-channel that name a streamed voice's stream (the
// voice itself and 0 when it is not in the voice table).
void SND_streamof(int voice, int32_t* master, int32_t* channel);
// Samples the stream of a streamed voice holds for it (0 without a feed).
int SND_streamheld(int voice);
// True when the installed feed says the sub-channel's stream has ended.
bool SND_streamended(int master, int channel);

// Allocator hooks of the processing layer.
using SndDspAllocFn = void* (*)(uint32_t size);
using SndDspFreeFn = void (*)(void* memory);
void SND_dspsetalloc(SndDspAllocFn alloc);
void SND_dspsetfree(SndDspFreeFn release);
void* SND_dspalloc(uint32_t size);
void SND_dspfree(void* memory);

// Processor features: bit 0 always, bit 1 streaming SIMD, bit 2 3DNow!.
constexpr uint32_t SNDCPU_BASE = 1;
constexpr uint32_t SNDCPU_SSE = 2;
constexpr uint32_t SNDCPU_3DNOW = 4;
uint32_t SND_cpufeatures();

// Kernels, chosen by SND_selectkernels (the plain ones until then).
extern void (*SND_int16tofloat)(int count, const int16_t* source, float* destination);
extern void (*SND_mixadd)(int count, float gain, const float* source, float* destination);
void SND_selectkernels(uint32_t features);
void SND_pcm8tofloat(int count, const int8_t* source, float* destination);
// Frame k, channel j = plane order[j] sample k; planes lie frames apart.
void SND_interleave(int frames, int channels, const int* order, const int16_t* planes, int16_t* destination);
// Rounds to nearest (ties to even) and saturates to 16 bits; not a number gives 0.
void SND_floatto16(int count, const float* source, int16_t* destination);
// The float to 16-bit converter: pulls its input, writes 16-bit samples to
// the buffer it was created for.
SndUnit* SND_makeconverter(int16_t* destination);

// The plain and the streaming-SIMD kernels, for the tests and benchmarks.
void SND_int16tofloat_plain(int count, const int16_t* source, float* destination);
void SND_int16tofloat_sse(int count, const int16_t* source, float* destination);
void SND_mixadd_plain(int count, float gain, const float* source, float* destination);
void SND_mixadd_sse(int count, float gain, const float* source, float* destination);

// Chains: insert by priority (before the first unit of equal or higher
// priority), remove, and connect an output (1 or 2) of one unit to an input
// (1 or 2) of another (-1 when that input is taken).
void SND_insertunit(SndUnit** head, SndUnit* unit);
void SND_removeunit(SndUnit** head, SndUnit* unit);
int SND_connectunits(SndUnit* from, int output, SndUnit* to, int input);

// Multichannel layouts: per layout, per source channel {angle offset, weight}.
struct SndLayoutChannel {
  uint16_t angle;
  int16_t weight;
};
constexpr int SND_LAYOUTCOUNT = 7;
extern SndLayoutChannel SND_layouts[SND_LAYOUTCOUNT][6];
void SND_layoutdefaults();

// A random value in -spread..spread-1 from the library's generator.
int SND_randomspread(int spread);
// -10 when the library is not running, 1 when the handle names no playing voice, else 0.
int SND_voicestale(int32_t handle);
// A 1- to 4-byte big-endian integer; 1- to 3-byte values are sign-extended.
int32_t SND_readbigendian(const uint8_t* bytes, int size);
