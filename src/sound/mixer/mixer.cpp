// Least voice drivers and mixer: no sample is decoded, resampled, panned or
// mixed yet, so the output is silence; each driver operation records its value
// in the voice's driver record, and stopping a sound releases its voices.
#include "sound/mixer/mixer.h"

#include <cstring>

#include "sound/core/state.h"

namespace {

MixDriverRecord* records = nullptr;
int recordCount = 0;
int planeCount = 0;

MixDriverRecord* recordOf(int voice) { return voice >= 0 && voice < recordCount ? &records[voice] : nullptr; }

}  // namespace

int MIX_open(int, int planes) {
  planeCount = planes;
  recordCount = snd.voiceCount;
  SndLockHold hold;
  records = static_cast<MixDriverRecord*>(SND_alloc(static_cast<uint32_t>(recordCount * sizeof(MixDriverRecord))));
  if (!records) {
    recordCount = 0;
    return SNDERR_NOFREE;
  }
  std::memset(records, 0, recordCount * sizeof(MixDriverRecord));
  return 0;
}

void MIX_close() {
  SndLockHold hold;
  SND_free(records);
  records = nullptr;
  recordCount = 0;
}

void MIX_mix(int16_t* out, int frames) { std::memset(out, 0, sizeof(int16_t) * frames * planeCount); }

void SND_buildspeakergains() {}
void SND_freespeakergains() {}
void SND_reseteffectbuses() {}
int MIX_sendscale(int) { return 0; }

const MixDriverRecord* MIX_driverrecord(int voice) { return recordOf(voice); }

void MIX_stop(int voice) {
  const SndVoice* master = SND_voice(voice);
  if (!master) return;
  const int channels = master->channelCount;
  int16_t members[SND_MAXCHANNELS];
  std::memcpy(members, master->channelVoices, sizeof(members));
  for (int i = channels - 1; i >= 0; --i) SND_releasevoice(members[i]);
}

void MIX_applygain(int voice) {
  if (MixDriverRecord* record = recordOf(voice)) record->gain = snd.voices[voice].gain;
}

void MIX_setpitch(int voice, uint16_t ratio) {
  if (MixDriverRecord* record = recordOf(voice)) record->pitch = ratio;
}

void MIX_setsend(int voice, uint16_t send) {
  if (MixDriverRecord* record = recordOf(voice)) record->send = send;
}

void MIX_setdirection(int voice) {
  if (MixDriverRecord* record = recordOf(voice)) {
    record->azimuth = snd.voices[voice].azimuth;
    record->elevation = snd.voices[voice].elevation;
  }
}

void MIX_setlowpass(int voice, int cutoff) {
  if (MixDriverRecord* record = recordOf(voice)) record->lowpass = cutoff;
}

void MIX_sethighpass(int voice, int cutoff) {
  if (MixDriverRecord* record = recordOf(voice)) record->highpass = cutoff;
}

void MIX_settimestretch(int voice, int ratio) {
  if (MixDriverRecord* record = recordOf(voice)) record->timeStretch = ratio;
}

void MIX_setgains(int voice, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]) {
  if (MixDriverRecord* record = recordOf(voice))
    for (int plane = 0; plane < SND_MAXCHANNELS; ++plane) record->speakerGains[plane] = gains[0][plane] / 127.0f;
}
