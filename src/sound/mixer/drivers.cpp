// The driver operations of software voices, the driver choice, the start of
// a sound and the effect buses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "sound/core/state.h"
#include "sound/dsp/dsp.h"
#include "sound/fx/graph.h"
#include "sound/mixer/mixer.h"
#include "sound/mixer/mixer_state.h"
#include "sound/stretch/stretch.h"

namespace {

MixEffectBus softwareBuses[1];
MixEffectBus hardwareBuses[1];

// Calls apply(slot, channel voice) for every channel of the sound of voice.
template <typename Apply>
void forChannels(int voice, Apply apply) {
  // An unknown voice applies nothing, a channel count below 1 is taken as 1, and channels without
  // a slot are skipped. A return inside apply ends only that channel's turn.
  const SndVoice* master = SND_voice(voice);
  if (!master) return;
  const int channels = master->channelCount < 1 ? 1 : master->channelCount;
  for (int c = 0; c < channels; ++c) {
    const int channelVoice = MIX_channelvoice(voice, c);
    if (MixSlot* slot = MIX_slotof(channelVoice)) apply(*slot, channelVoice);
  }
}

// The unit is held twice, by the slot's member and by its chain. insert overwrites the member
// without freeing what it held, so the member must be empty beforehand.
void insert(MixSlot& slot, SndUnit*& member, SndUnit* unit) {
  member = unit;
  SND_insertunit(&slot.chain, unit);
}

// Unlinks before freeing, so the chain never holds a dead unit, and clears the member so that the
// next setter knows to make a new one.
void drop(MixSlot& slot, SndUnit*& member) {
  if (!member) return;
  SND_removeunit(&slot.chain, member);
  SND_freeunit(member);
  member = nullptr;
}

}  // namespace

// Returns the flags shared by the wishes and the first entry that fits. In each group of bits, no
// wish accepts whatever the entry offers, while a wish needs at least one bit in common. entry is
// both the starting index and the index found, so a caller that wants the next match must raise it
// first.
int SND_choosedriver(uint16_t wishes, int channels, int* entry) {
  const SndSettings& s = snd.config.settings;
  for (int e = entry ? *entry : 0; e < s.driverEntryCount && e < SND_MAXDRIVERENTRIES; ++e) {
    const uint16_t f = s.driverEntries[e];
    const uint16_t kind = f & SNDDRV_KINDMASK;
    uint16_t result;
    if (wishes & SNDDRV_KINDMASK) {
      result = wishes & kind;
      if (!result) continue;
    } else {
      result = kind;
    }
    const uint16_t cls = f & 0xE0;
    if (!(wishes & 0xE0))
      result |= cls;
    else if (wishes & cls)
      result |= wishes & cls;
    else
      continue;
    if (kind & SNDDRV_HARDWARE3D) {
      const uint16_t sub = f & 0x03;
      if (!(wishes & 0x03))
        result |= sub;
      else if (wishes & sub)
        result |= wishes & sub;
      else
        continue;
    }
    // The test is on the combined result, not on the entry: an entry with class bits 0xC0 is
    // refused for two channels when no class is wished, but accepted when the wish is 0x40.
    if (result != 0 && (channels == 1 || !(result & 0x80))) {
      if (entry) *entry = e;
      return result;
    }
  }
  return SNDERR_NOFREE;
}

// Gives a half-open range, with software voices first: with 64 voices of which 48 are software,
// the ranges are 0 to 48 and 48 to 64. The minimum covers a setting larger than the number of
// voices.
void SND_drivervoices(int flags, int* first, int* end) {
  const int software = std::min<int>(snd.config.settings.softwareVoices, snd.voiceCount);
  const bool hardware = (flags & SNDDRV_HARDWARE3D) != 0;
  *first = hardware ? software : 0;
  *end = hardware ? snd.voiceCount : software;
}

const MixDriverRecord* MIX_driverrecord(int voice) { return MIX_record(voice); }

int MIX_setupsound(int voice, const MixSoundData& data) {
  SndVoice* master = SND_voice(voice);
  MixDriverRecord* record = MIX_record(voice);
  if (!master || !record) return SNDERR_BADHANDLE;
  // A sound set up without a driver choice of its own plays on the software
  // entry, the one this system configures; the voice operations then treat it so.
  if (master->driverFlags == 0) master->driverFlags = SNDDRV_SOFTWAREVOICE;
  const int rate = MIX_outputrate();
  // MIX_setpitch multiplies this by the pitch ratio, where 4096 is normal. A 24000 Hz sound on a
  // 48000 Hz output gets 8, and 8 x 4096 = 32768 is half of 65536, the step for equal rates.
  record->rateFactor = rate > 0 ? static_cast<float>(data.sampleRate) * 16.0f / static_cast<float>(rate) : 0.0f;
  const int channels = master->channelCount < 1 ? 1 : master->channelCount;
  for (int c = 0; c < channels; ++c) {
    const int channelVoice = MIX_channelvoice(voice, c);
    MixSlot* slot = MIX_slotof(channelVoice);
    if (!slot) return SNDERR_BADHANDLE;
    // Must come before the first insert, which would otherwise overwrite the members of the
    // previous sound.
    MIX_stopslot(channelVoice);
    SndSourceDescription d{};
    d.data = data.data[c];
    d.loopData = data.loopData[c];
    d.setupData = data.setupData[c];
    d.setupLength = data.setupLength[c];
    d.dataBytes = data.dataBytes[c];
    d.loopBytes = data.loopBytes[c];
    d.sampleCount = data.sampleCount;
    d.loopStart = data.loopStart;
    d.loopEnd = data.loopEnd;
    d.voice = channelVoice;
    d.features = SND_cpufeatures();
    d.codecRevision = data.formatRevision;
    // Also fills in slot->position, the function with which MIX_position later questions this
    // decoder.
    if (SndUnit* source = SND_makesource(data.inMemory, data.format, d, &slot->position)) insert(*slot, slot->decoder, source);
    if (data.stretchTable)
      if (SndUnit* stretch = SND_makestretch(data.stretchTable, data.stretchTableSize, data.inMemory ? -1 : channelVoice))
        insert(*slot, slot->timeStretch, stretch);
    // MIX_setpitch reads the factor from each channel's own record, so the master's value is
    // copied to all of them.
    if (MixDriverRecord* channelRecord = MIX_record(channelVoice)) channelRecord->rateFactor = record->rateFactor;
    // The pitch and filter setters below skip slots in MIXSLOT_FREE, so the state has to change
    // before they run.
    slot->state = MIXSLOT_BUILT;
  }
  // A stored 0 means that no pitch was set and is replaced by the normal ratio; the time stretch
  // below does the same.
  MIX_setpitch(voice, master->effectivePitch ? master->effectivePitch : 4096);
  SND_applygain(voice);
  MIX_setdirection(voice);
  MIX_setlowpass(voice, data.lowpass);
  MIX_sethighpass(voice, data.highpass);
  MIX_settimestretch(voice, master->timeStretch ? master->timeStretch : 4096);
  // Runs after the setters, so the current gains start equal to their targets and the sound begins
  // at its level instead of gliding to it.
  forChannels(voice, [](MixSlot& slot, int) {
    slot.state = MIXSLOT_PLAYING;
    std::memcpy(slot.current, slot.target, sizeof(slot.current));
    slot.currentSend = slot.targetSend;
    slot.gainsChanged = 0;
    slot.lastSample = 0;
  });
  // Comes after the copy above, so it marks the gains as changed again and leaves the send target
  // as a pending change.
  MIX_setsend(voice, master->effectiveSend);
  return 0;
}

// Works in three passes: the channel voices are looked up while all of them are still held, every
// slot is stopped, and only then are the voices released, from the last channel down to the first.
void MIX_stop(int voice) {
  const SndVoice* master = SND_voice(voice);
  if (!master) return;
  const int channels = master->channelCount < 1 ? 1 : master->channelCount;
  int members[SND_MAXCHANNELS];
  for (int c = 0; c < channels; ++c) members[c] = MIX_channelvoice(voice, c);
  for (int c = 0; c < channels; ++c) MIX_stopslot(members[c]);
  for (int c = channels - 1; c >= 0; --c) SND_releasevoice(members[c]);
}

void MIX_applygain(int voice) {
  MixDriverRecord* record = MIX_record(voice);
  if (!record) return;
  const SndVoice& v = snd.voices[voice];
  record->gain = v.gain;
  // The voice's level is shared by all its channels, while the speaker gains belong to each
  // channel. A dry level of 127 with gain 0.5 and a speaker gain of 0.5 gives a target of 0.25.
  const float dry = static_cast<float>(v.dryLevel) / 127.0f * v.gain;
  const int planes = MIX_planecount();
  forChannels(voice, [&](MixSlot& slot, int channelVoice) {
    const MixDriverRecord* channel = MIX_record(channelVoice);
    for (int j = 0; j < planes; ++j) slot.target[j] = dry * channel->speakerGains[j];
    slot.gainsChanged = 1;
  });
}

// Makes the resampler on first use and keeps it, so the filter quality is read only then and a
// later change of the setting does not reach this unit.
void SND_voicesetrate(int voice, uint32_t rate) {
  MixSlot* slot = MIX_slotof(voice);
  if (!slot) return;
  if (rate > SND_MAXRATE) rate = SND_MAXRATE;
  if (!slot->resampler) {
    SndUnit* unit = SND_makeresampler(snd.config.settings.filterQuality >= 50, MIX_kernelfeatures());
    if (!unit) return;
    insert(*slot, slot->resampler, unit);
  }
  SND_resamplerrate(slot->resampler, rate);
}

void MIX_setpitch(int voice, uint16_t ratio) {
  MixDriverRecord* record = MIX_record(voice);
  if (!record) return;
  record->pitch = ratio;
  forChannels(voice, [&](MixSlot& slot, int channelVoice) {
    if (slot.state == MIXSLOT_FREE) return;
    // The limit is applied while the value is still a double, because converting one too large for
    // uint32_t is undefined.
    const double rate = std::nearbyint(static_cast<double>(ratio) * MIX_record(channelVoice)->rateFactor);
    SND_voicesetrate(channelVoice, rate > SND_MAXRATE ? SND_MAXRATE : static_cast<uint32_t>(rate));
  });
}

void MIX_setsend(int voice, uint16_t send) {
  MixDriverRecord* record = MIX_record(voice);
  if (!record) return;
  record->send = send;
  // A send of 16384 with gain 0.5 gives about 0.25. The gain is folded in here and MIX_applygain
  // does not refresh it, so a change of gain needs this call as well.
  const float target = static_cast<float>(send) * snd.voices[voice].gain / 32767.0f;
  forChannels(voice, [&](MixSlot& slot, int) {
    slot.targetSend = target;
    slot.gainsChanged = 1;
  });
}

void SND_voicesetlowpass(int voice, float fraction) {
  MixSlot* slot = MIX_slotof(voice);
  if (!slot) return;
  // fraction is relative to half the output rate, so 1 or more leaves nothing to filter and the
  // unit is removed. The negated test sends NaN the same way.
  if (!(fraction < 1.0f)) {
    drop(*slot, slot->lowpass);
    return;
  }
  if (!slot->lowpass) {
    SndUnit* unit = SND_makelowpass();
    if (!unit) return;
    insert(*slot, slot->lowpass, unit);
  }
  const int rate = MIX_outputrate();
  const int cutoff = static_cast<int>(std::nearbyint(static_cast<float>(rate) * fraction));
  // The first two values form the ratio of cutoff to rate. For 6000 Hz at 48000 the fraction is
  // 0.25 and cutoff is 12000, twice the frequency; 128 against 256 halves it again, giving 0.125,
  // which is 6000 / 48000.
  SND_lowpassset(slot->lowpass, cutoff * 128, rate * 256, 256);
}

void MIX_setlowpass(int voice, int cutoff) {
  MixDriverRecord* record = MIX_record(voice);
  if (!record) return;
  // The record keeps the value even when every slot is free and no filter is touched.
  record->lowpass = cutoff;
  const float half = static_cast<float>(MIX_outputrate()) / 2.0f;
  // No cutoff (0) leaves the voice unfiltered.
  const float fraction = cutoff > 0 && half > 0 ? static_cast<float>(cutoff) / half : 1.0f;
  forChannels(voice, [&](MixSlot& slot, int channelVoice) {
    if (slot.state != MIXSLOT_FREE) SND_voicesetlowpass(channelVoice, fraction);
  });
}

void SND_voicesethighpass(int voice, int cutoff) {
  MixSlot* slot = MIX_slotof(voice);
  if (!slot) return;
  if (cutoff <= 0) {
    drop(*slot, slot->highpass);
    return;
  }
  if (!slot->highpass) {
    SndUnit* unit = SND_makeninetap();
    if (!unit) return;
    insert(*slot, slot->highpass, unit);
  }
  // Converts hertz to a fraction of half the rate: 300 Hz at 48000 gives 0.0125. An existing
  // filter is only set again, which keeps its place in the chain.
  SND_highpassset(slot->highpass, 2.0f * static_cast<float>(cutoff) / static_cast<float>(MIX_outputrate()));
}

void MIX_sethighpass(int voice, int cutoff) {
  MixDriverRecord* record = MIX_record(voice);
  if (!record) return;
  record->highpass = cutoff;
  forChannels(voice, [&](MixSlot& slot, int channelVoice) {
    if (slot.state != MIXSLOT_FREE) SND_voicesethighpass(channelVoice, cutoff);
  });
}

void MIX_settimestretch(int voice, int ratio) {
  MixDriverRecord* record = MIX_record(voice);
  if (!record) return;
  record->timeStretch = ratio;
  forChannels(voice, [&](MixSlot& slot, int) {
    // Only slots that received a stretch unit in MIX_setupsound respond; none is created here.
    if (slot.timeStretch) SND_stretchratio(slot.timeStretch, ratio);
  });
}

int MIX_position(int voice) {
  const MixSlot* slot = MIX_slotof(voice);
  // The result is -1 when there is no slot, no decoder or no position function.
  return slot && slot->decoder && slot->position ? slot->position(slot->decoder) : -1;
}

int MIX_adduserunit(int voice, const SndUserUnit& description) {
  int result = 0;
  int channel = 0;
  forChannels(voice, [&](MixSlot&, int channelVoice) {
    // After the first failure the remaining channels get no unit, but those already added stay in
    // their chains. channel counts the slots visited, and a voice that does not exist gives 0.
    if (result == 0) result = SND_adduserunit(channelVoice, channel, description);
    ++channel;
  });
  return result;
}

int SND_adduserunit(int voice, int channel, const SndUserUnit& description) {
  MixSlot* slot = MIX_slotof(voice);
  // The caller's struct must begin with a SndUnit, so a smaller size is refused.
  if (!slot || description.size < sizeof(SndUnit)) return SNDERR_BADHANDLE;
  auto* unit = static_cast<SndUnit*>(SND_dspalloc(description.size));
  if (!unit) return SNDERR_NOFREE;
  std::memset(unit, 0, description.size);
  // init runs on zeroed memory and before the fields below are written, so it cannot override
  // them. The unit joins the chain last, when it is complete.
  if (description.init) description.init(unit, description.user, channel);
  unit->priority = description.priority;
  unit->process = description.process;
  unit->release = description.release;
  unit->outputSelector = 0;
  SND_insertunit(&slot->chain, unit);
  return 0;
}

// Clears only the records; a graph that is already running is not stopped here.
void SND_reseteffectbuses() {
  std::memset(softwareBuses, 0, sizeof(softwareBuses));
  std::memset(hardwareBuses, 0, sizeof(hardwareBuses));
}

int MIX_sendscale(int bus) { return bus == 0 ? softwareBuses[0].sendScale : 0; }

const MixEffectBus* MIX_effectbus(int effectClass) {
  return effectClass == SNDFX_SOFTWARE ? &softwareBuses[0] : (effectClass == SNDFX_HARDWARE ? &hardwareBuses[0] : nullptr);
}

int SND_seteffect(int flags, int scale, int enable, const void* description, size_t descriptionSize,
                  int32_t parameter) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  // The bits outside 0x1F8 hold the bus number, and only bus 0 exists.
  const int bus = flags & ~0x1F8;
  if (bus != 0) return SNDERR_BADHANDLE;
  // Naming neither class selects both, as does naming both.
  const bool software = (flags & SNDFX_SOFTWARE) || !(flags & SNDFX_HARDWARE);
  const bool hardware = (flags & SNDFX_HARDWARE) || !(flags & SNDFX_SOFTWARE);
  // Held until the function returns, which covers the lock that SND_effectupdate expects of its
  // caller.
  SndLockHold hold;
  int result = 0;
  for (const int effectClass : {SNDFX_SOFTWARE, SNDFX_HARDWARE}) {
    if (!(effectClass == SNDFX_SOFTWARE ? software : hardware)) continue;
    MixEffectBus& record = effectClass == SNDFX_SOFTWARE ? softwareBuses[bus] : hardwareBuses[bus];
    record.enable = static_cast<uint16_t>(enable);
    // Stores the pointer, not the bytes. SND_effectupdate reads through it on every call, so the
    // description must outlive this one while the bus is enabled.
    record.description = description;
    record.descriptionSize = description ? descriptionSize : 0;
    record.parameter = parameter;
    // A refused class does not stop the loop, and a later success does not hide its error.
    if (const int updated = SND_effectupdate(effectClass); updated < 0) result = updated;
  }
  // Limited to 0..127, and 0 when disabled: a scale of 200 is stored as 127.
  const uint8_t sendScale = static_cast<uint8_t>(enable ? (scale < 0 ? 0 : (scale > 127 ? 127 : scale)) : 0);
  if (software) softwareBuses[bus].sendScale = sendScale;
  if (hardware) hardwareBuses[bus].sendScale = sendScale;
  for (int voice = 0; voice < snd.voiceCount; ++voice) {
    const SndVoice& v = snd.voices[voice];
    // Voices already playing have their send worked out again, now that the bus scales are stored.
    if (v.state == SNDVOICE_PLAYING && v.handle >= 0) SND_applysend(voice);
  }
  return result;
}
