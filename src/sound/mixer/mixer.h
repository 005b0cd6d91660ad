#pragma once
// The voice drivers and the software mixer: a driver record per voice, the
// choice of a driver entry, the start of a software sound (a mixer slot per
// channel with its chain of processing units), panning through the speaker
// gain table and the down-mix layouts, gains and sends ramped over 16 frames,
// click removal, the effect buses and the mix of a region of the output.

#include <cstddef>
#include <cstdint>

#include "sound/units/units.h"
#include "sound/voices/voices.h"

// Mixer life: from the output's open (rate, output planes) to its close.
int MIX_open(int rate, int planes);
void MIX_close();
// Mixes frames of all planes, interleaved in the output's order, into out.
void MIX_mix(int16_t* out, int frames);

// The speaker gain table (core start and stop) and the effect buses (core stop).
void SND_buildspeakergains();
void SND_freespeakergains();
// The gain (0..255) of speaker at the index (azimuth / 256); 0 without a table.
int SND_speakergain(int speaker, int index);
void SND_reseteffectbuses();
// A bus's send scale, 0..127.
int MIX_sendscale(int bus);

// Effect buses. The flags name the bus in their low bits and the class:
// 0x10 the software environment, 0x80 the hardware reverb, neither both.
constexpr int SNDFX_SOFTWARE = 0x10;
constexpr int SNDFX_HARDWARE = 0x80;
struct MixEffectBus {
  uint16_t enable;
  uint8_t sendScale;
  const void* description;
  size_t descriptionSize;  // bytes of the description; it is never read beyond them
  int32_t parameter;
};
// The record of bus 0 of a class (SNDFX_SOFTWARE or SNDFX_HARDWARE).
const MixEffectBus* MIX_effectbus(int effectClass);
// Sets an effect bus and rebuilds its effect; -10 when not running, -8 for
// another bus than 0, -5 when the software effect's description was refused
// (the bus and the sends are set all the same, and no graph runs).
int SND_seteffect(int flags, int scale, int enable, const void* description, size_t descriptionSize,
                  int32_t parameter);

// The driver flags a sound with these wishes plays with, or -9 when no
// configured entry suits it. With entry given, the search starts at *entry
// and *entry becomes the index of the entry used (so a caller whose start
// failed tries the next one with *entry + 1).
int SND_choosedriver(uint16_t wishes, int channels, int* entry = nullptr);
// The voice index range [*first, *end) of the entry kind in driver flags:
// hardware voices for a hardware kind, else the software voices.
void SND_drivervoices(int flags, int* first, int* end);

// The driver record of a voice.
struct MixDriverRecord {
  float speakerGains[SND_MAXCHANNELS];
  float rateFactor;  // sample rate x 16 / output rate
  float gain;
  uint16_t pitch;
  uint16_t send;
  uint16_t azimuth;
  int16_t elevation;
  int32_t lowpass;
  int32_t highpass;
  int32_t timeStretch;
};
const MixDriverRecord* MIX_driverrecord(int voice);

// What the driver set-up needs of a new sound.
struct MixSoundData {
  int format;
  bool inMemory;
  int32_t sampleCount;
  int32_t loopStart;
  int32_t loopEnd;  // below 1: no loop
  int sampleRate;
  int formatRevision;
  const void* data[SND_MAXCHANNELS];
  const void* loopData[SND_MAXCHANNELS];
  const void* setupData[SND_MAXCHANNELS];  // handed to each channel's decoder
  uint16_t setupLength[SND_MAXCHANNELS];
  uint32_t dataBytes[SND_MAXCHANNELS];  // coded formats: what may be read at data
  uint32_t loopBytes[SND_MAXCHANNELS];  // and at loopData
  int lowpass;   // Hz; 0: none
  int highpass;  // Hz; 0: none
  const uint8_t* stretchTable;  // null: no time-stretch
  uint32_t stretchTableSize;
};
// Installs the software operations on the sound of master voice, builds and
// starts a slot per channel; 0 or the negative result of a failed step.
int MIX_setupsound(int voice, const MixSoundData& data);

// A bank's sample record (a region of a patch) as its voice plays it: offsets
// of each channel's data from the sample block, and of each channel's coded
// loop body from the first channel's data.
struct SndSampleRecord {
  int format;
  int formatRevision;
  int channels;  // 1..6: the voices the caller allocated for it
  int sampleRate;
  int32_t sampleFrames;
  int32_t loopStart;
  int32_t loopEnd;  // below 1: no loop
  uint32_t dataOffset[SND_MAXCHANNELS];
  uint32_t loopOffset[SND_MAXCHANNELS];
  const void* setupData[SND_MAXCHANNELS];  // each channel's set-up data for its decoder; null: none
  uint16_t setupLength[SND_MAXCHANNELS];
};
// What the sound is started with besides its record.
struct SndSampleVoiceArgs {
  int lowpass;   // Hz; 0: none
  int highpass;  // Hz; 0: none
  const uint8_t* stretchTable;  // null: no time-stretch
  uint32_t stretchTableSize;
};
// Starts the sound of a sample record on master voice (allocated with the
// record's channel count) through the driver set-up, its data found in the
// sample block at base of blockSize bytes. -8 when the record does not match
// the voice or points outside the block (a 16- or 8-bit channel's frames
// must lie wholly inside it); else the set-up's result.
int SND_samplevoice(int voice, const SndSampleRecord& record, const uint8_t* base, uint32_t blockSize,
                    const SndSampleVoiceArgs& args);

// The mixer slot of a voice.
enum MixSlotState : uint8_t { MIXSLOT_FREE = 0, MIXSLOT_BUILT = 1, MIXSLOT_PLAYING = 2 };
struct MixSlot {
  uint8_t state;
  uint8_t gainsChanged;
  float current[SND_MAXCHANNELS];
  float target[SND_MAXCHANNELS];
  float currentSend;
  float targetSend;
  float lastSample;
  SndUnit* chain;
  SndPositionFn position;
  SndUnit* decoder;
  SndUnit* timeStretch;
  SndUnit* resampler;
  SndUnit* reserved;
  SndUnit* lowpass;
  SndUnit* highpass;
};
const MixSlot* MIX_slot(int voice);
// Slot units set by the voice controls (Hz or 16.16 as named).
void SND_voicesetrate(int voice, uint32_t rate);
void SND_voicesetlowpass(int voice, float fraction);
void SND_voicesethighpass(int voice, int cutoff);
// Adds a caller-defined unit to a slot's chain.
struct SndUserUnit {
  uint32_t size;
  uint16_t priority;
  void (*init)(SndUnit* unit, void* user, int channel);
  void* user;
  SndProcessFn process;
  SndReleaseFn release;
};
int SND_adduserunit(int voice, int channel, const SndUserUnit& description);

// What the effect graph works on: the output's rate and planes (0 while the
// mixer is closed), the send buffer the voices feed, each plane's
// accumulation buffer (null beyond the planes), the post-mix call that adds
// the graph's output to the planes (null: none; the send is fed only while
// one is set), and the idle counter the voices' sends reset.
int MIX_outputrate();
int MIX_planecount();
float* MIX_sendbuffer();
float* MIX_planebuffer(int plane);
void MIX_setpostmix(void (*postMix)(int frames));
extern uint32_t MIX_effectidle;

// Operations of a sound's driver, by its master voice (the caller holds the lock).
void MIX_stop(int voice);
void MIX_applygain(int voice);
void MIX_setpitch(int voice, uint16_t ratio);
void MIX_setsend(int voice, uint16_t send);
void MIX_setdirection(int voice);
void MIX_setlowpass(int voice, int cutoff);
void MIX_sethighpass(int voice, int cutoff);
void MIX_settimestretch(int voice, int ratio);
void MIX_setgains(int voice, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]);
// Adds a unit of the description to every channel's chain; 0 or the first failure.
int MIX_adduserunit(int voice, const SndUserUnit& description);
int MIX_position(int voice);
