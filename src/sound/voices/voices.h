#pragma once
// Voices: one playing channel of one sound each. A sound of n channels holds
// n voices, the master (which carries the sound's handle) and n - 1 channel
// voices; sounds started together by one note form a group. Voices are chosen
// free first, then stolen by priority and age, and advanced by the output's
// 10 ms control tick (fades, envelopes, modulation tables).
//
// Operations by handle return the master's voice index, -10 when the library
// does not run and -8 for a bad handle; they apply to every playing master of
// the handle's group.

#include <cstdint>

struct SndUserUnit;

constexpr int SND_MAXCHANNELS = 6;
constexpr uint8_t SND_NEVERSTOLEN = 100;  // priorities above are never stolen
constexpr int32_t SND_HOLDTICKS = 0x7FFFFFFF;

enum SndVoiceState : uint8_t { SNDVOICE_FREE = 0, SNDVOICE_PLAYING = 1, SNDVOICE_HELD = 2 };

struct SndEnvelopeSegment {
  int32_t durationTicks;  // negative: hold
  int32_t level;          // 0..127
};

struct SndVoice {
  int32_t handle;  // the sound's handle on the master, -1 on channel voices
  int16_t channelVoices[SND_MAXCHANNELS];
  int16_t soundIndex;
  int16_t bankSlot;  // -1 for a stream
  int32_t sampleFrames;
  int32_t loopEnd;  // above 0: the sound loops
  uint16_t azimuth;
  int16_t elevation;
  uint16_t sampleRate;
  uint8_t format;
  uint8_t channelCount;
  uint16_t driverFlags;
  uint8_t group;
  uint8_t groupLeader;
  int16_t masterIndex;  // -1 on the master
  uint8_t priority;
  uint8_t velocityVolume;
  uint32_t startStamp;
  int32_t fadeStep;  // 16.16 of 0..127
  int32_t fadeTarget;
  int32_t fadeLevel;
  int32_t envelopeStep;
  int32_t envelopeLevel;
  int32_t envelopeTicksLeft;
  float gain;
  uint16_t directionOffset;
  uint16_t channelDirections[SND_MAXCHANNELS];
  uint8_t envelopeSegmentCount;
  uint8_t envelopeSegment;
  uint8_t reserved;
  uint8_t dryLevel;
  uint8_t sendScale;
  uint8_t sendLevel;
  uint16_t effectiveSend;
  uint8_t bendValue;  // 64: none
  uint8_t volumeTableLength;
  uint8_t pitchTableLength;
  uint8_t volumeTablePosition;
  uint8_t pitchTablePosition;
  uint8_t state;
  uint16_t timeStretch;  // 4.12
  const SndEnvelopeSegment* envelope;
  const int8_t* volumeCurve;  // 128 entries
  const int8_t* bendCurve;    // 128 entries
  const int8_t* volumeTable;
  const int8_t* pitchTable;
  int16_t pitchTableDepth;  // cents
  int16_t bendRange;        // cents
  int16_t basePitch;        // cents
  uint32_t pitchFactor;     // 4.12; 0: not computed yet
  uint16_t requestedPitch;  // 4.12
  uint16_t effectivePitch;  // 4.12
};

// Operations by handle.
int SND_allocvoices(int count, int priority, int32_t* handle, int first, int end);
int SND_stopvoice(int32_t handle);
int SND_fadevoice(int32_t handle, int ticks, int volume);
int SND_setvoicevolume(int32_t handle, int volume);
int SND_setvoicepitch(int32_t handle, int ratio);
int SND_setvoicedirection(int32_t handle, int azimuth, int elevation);
int SND_setvoicesend(int32_t handle, int bus, int level);
int SND_setvoicelowpass(int32_t handle, int cutoff);
int SND_setvoicehighpass(int32_t handle, int cutoff);
int SND_setvoicedry(int32_t handle, int level);
int SND_setvoicetimestretch(int32_t handle, int ratio);
int SND_setvoicegains(int32_t handle, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]);
// Software voices only (-7 otherwise): adds a unit made from the description
// (mixer.h) to the chain of every channel of the sound; -9 when memory for
// one ran out.
int SND_setvoiceunit(int32_t handle, const SndUserUnit* description);
int SND_stopallvoices();
// Starts an envelope on the sound's voices from its first segment.
int SND_setvoiceenvelope(int32_t handle, const SndEnvelopeSegment* segments, int count);
// The master of a voice (itself for a master) and the place of a channel
// voice in its master's list (1..5, 0 for a master); -8 for a bad index.
int SND_voicemaster(int voice);
int SND_voicechannel(int voice);

// Groups: a fresh group id (255 is followed by 1), skipping ids in use.
int SND_newgroup();
// Puts the sound of handle into group (0: none), as its leader or not.
int SND_setvoicegroup(int32_t handle, int group, bool leader);

// The library's own generator: the next 32-bit draw.
uint32_t SND_random();
void SND_seedrandom(int32_t addend);

// For the library's services (callers hold the lock).
SndVoice* SND_createvoices(int count);
void SND_destroyvoices();
SndVoice* SND_voice(int index);
// The control tick: every 10 ms of output.
void SND_controltick();
// Frees a voice whose driver has stopped it, by the group rules.
void SND_releasevoice(int voice);
// Recomputes and applies the gain, the pitch and the effective send.
void SND_applygain(int voice);
void SND_applypitch(int voice);
void SND_applysend(int voice);
void SND_applyallgains();
void SND_applyallsends();
// The 4.12 pitch factor for cents (+1200 doubles).
uint32_t SND_pitchfactor(int cents);
// The source-channel directions of sounds with 1..6 channels, for the speakers.
void SND_filldirections();
uint16_t SND_sourcedirection(int channels, int channel);
