#pragma once
// The voice drivers and the software mixer as the core, the voices and the
// output drive them: a driver record per voice, the operations by voice, the
// effect buses' send scales and the mix of a region of the output.

#include <cstdint>

#include "sound/voices/voices.h"

// Mixer life: from the output's open (rate, output planes) to its close.
int MIX_open(int rate, int planes);
void MIX_close();
// Mixes frames of all planes, interleaved, into out.
void MIX_mix(int16_t* out, int frames);

// The speaker gain table (core start and stop) and the effect buses (core stop).
void SND_buildspeakergains();
void SND_freespeakergains();
void SND_reseteffectbuses();
// A bus's send scale, 0..127.
int MIX_sendscale(int bus);

// What the driver record of a voice holds now.
struct MixDriverRecord {
  float speakerGains[SND_MAXCHANNELS];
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
