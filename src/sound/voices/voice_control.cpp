// Voices at play: the operations by handle, the 10 ms control tick (pitch and
// volume tables, fades, envelopes) and the gain, pitch and send they apply.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sound/mixer/mixer.h"
#include "sound/voices/voice_ops.h"

namespace {

// Fade and envelope levels are kept in 1/65536 of a volume step, so that a slow fade can move by
// less than one step a tick.
constexpr int32_t kLevelOne = 65536;
constexpr float kInverseCube127 = 4.881899e-7f;  // 1 / 127^3
constexpr uint32_t kUnitFactor = 4096;
constexpr int kOctave = 1200;
constexpr int16_t kHighestElevation = 0x3FFF;
constexpr int16_t kLowestElevation = -0x4000;

// T[k] = whole part of (2^((k + 1) / 256) - 1) x 256, at most 255: the
// fraction of a 1/256-octave step.
struct StepTable {
  // The last entry would be 256 and is capped to fit the byte; entry 127, half an octave, is
  // (2^0.5 - 1) x 256 = 106.04, kept as 106.
  uint8_t entries[256];
  StepTable() {
    for (int k = 0; k < 256; ++k)
      entries[k] = static_cast<uint8_t>(std::min(255.0, std::floor((std::exp2((k + 1) / 256.0) - 1) * 256)));
  }
};
const StepTable steps;

// Multiplies the whole parts of the fade and envelope levels by the velocity volume: 127 for each
// gives 1.0, and a fade level of 64 with the others at 127 gives about 0.504.
float computeGain(const SndVoice& voice) {
  float gain = static_cast<float>((voice.fadeLevel / kLevelOne) * (voice.envelopeLevel / kLevelOne) *
                                  voice.velocityVolume) *
               kInverseCube127;
  if (voice.volumeTable) gain = gain * voice.volumeTable[voice.volumeTablePosition] / 127;
  if (voice.volumeCurve) {
    // The curve replaces the gain so far, which is turned into an index: 0.504 gives 64. The clamp
    // keeps a gain above 1 inside the 128 entries.
    const long index = std::clamp(std::lround(gain * 127), 0L, 127L);
    gain = static_cast<float>(voice.volumeCurve[index]) / 127;
  }
  return gain * snd.masterVolume / 127;
}

int pitchCents(const SndVoice& voice) {
  int cents = voice.basePitch;
  if (voice.bendRange) {
    const int bend = voice.bendCurve ? voice.bendCurve[voice.bendValue & 0x7F] : voice.bendValue;
    // 64 is the centre. With a range of 200, a bend of 0 gives -200 cents and 127 gives 196, as 63
    // x 200 / 64 is rounded down.
    cents += ((bend - 64) * voice.bendRange) >> 6;
  }
  if (voice.pitchTable) cents += (voice.pitchTable[voice.pitchTablePosition] - 64) * voice.pitchTableDepth / 64;
  return cents;
}

// Ticks of an envelope segment: a negative duration holds its level, and a
// segment of 0 ticks counts as 1 (its step is taken in one tick).
int32_t segmentTicks(const SndEnvelopeSegment& segment) {
  return segment.durationTicks < 0 ? SND_HOLDTICKS : std::max(segment.durationTicks, 1);
}

void stopSound(int index) {
  const int32_t handle = snd.voices[index].handle;
  // SND_stopvoice works through SND_formasters, so a voice in a group takes the group's other
  // playing masters down with it.
  if (handle >= 0) SND_stopvoice(handle);
}

// One master's tick; false when its sound stopped.
bool tickVoice(int index) {
  SndVoice& voice = snd.voices[index];
  bool gainDue = false;
  if (voice.pitchTable && voice.pitchTableLength) {
    voice.pitchTablePosition = static_cast<uint8_t>((voice.pitchTablePosition + 1) % voice.pitchTableLength);
    // Zero marks the cached factor as out of date; without it SND_applypitch would go on using the
    // old table entry.
    voice.pitchFactor = 0;
    SND_applypitch(index);
  }
  if (voice.volumeTable && voice.volumeTableLength) {
    voice.volumeTablePosition = static_cast<uint8_t>((voice.volumeTablePosition + 1) % voice.volumeTableLength);
    gainDue = true;
  }
  if (voice.fadeStep != 0) {
    voice.fadeLevel += voice.fadeStep;
    // The step was rounded toward zero and may miss the target, so the level is set to it once
    // reached or passed.
    if ((voice.fadeStep > 0 && voice.fadeLevel >= voice.fadeTarget) ||
        (voice.fadeStep < 0 && voice.fadeLevel <= voice.fadeTarget)) {
      voice.fadeLevel = voice.fadeTarget;
      voice.fadeStep = 0;
    }
    // A fade to a negative volume ends the sound as soon as the level drops below zero; a fade to
    // 0 leaves it playing silently.
    if (voice.fadeLevel < 0) {
      stopSound(index);
      return false;
    }
    gainDue = true;
  }
  const int32_t ticksBefore = voice.envelopeTicksLeft;
  voice.envelopeTicksLeft -= 1;
  if (voice.envelopeStep != 0) {
    voice.envelopeLevel += voice.envelopeStep;
    gainDue = true;
  }
  if (ticksBefore == 1) {
    voice.envelopeSegment += 1;
    // Passing the last segment stops the sound, so an envelope that is to keep sounding must end
    // in one with a negative duration.
    if (voice.envelopeSegment >= voice.envelopeSegmentCount || !voice.envelope) {
      stopSound(index);
      return false;
    }
    const SndEnvelopeSegment& segment = voice.envelope[voice.envelopeSegment];
    voice.envelopeTicksLeft = segmentTicks(segment);
    voice.envelopeStep = (segment.level * kLevelOne - voice.envelopeLevel) / voice.envelopeTicksLeft;
  }
  if (gainDue) {
    voice.gain = computeGain(voice);
    if (voice.state == SNDVOICE_PLAYING && voice.handle >= 0) MIX_applygain(index);
  }
  return true;
}

}  // namespace

// Whole octaves double or halve the factor, and 13981 / 65536 (about 256 / 1200) turns the
// remaining cents into table steps. 700 cents give step 149, whose entry is 128: 4096 x 384 / 256
// = 6144, a ratio of 1.5.
uint32_t SND_pitchfactor(int cents) {
  uint32_t factor = kUnitFactor;
  while (cents >= kOctave) {
    factor *= 2;
    cents -= kOctave;
  }
  while (cents < -(kOctave - 1)) {
    factor /= 2;
    cents += kOctave;
  }
  int f = (cents * 13981) >> 16;
  if (f >= 0) return factor * (256 + steps.entries[f]) / 256;
  if (f < -255) f = -255;
  // A negative remainder is taken as a step up from the octave below, hence 512: -500 cents give f
  // = -107, entry 149 is 128, and 4096 x 384 / 512 = 3072.
  return factor * (256 + steps.entries[256 + f]) / 512;
}

void SND_applygain(int index) {
  SndVoice& voice = snd.voices[index];
  voice.gain = computeGain(voice);
  MIX_applygain(index);
}

void SND_applypitch(int index) {
  SndVoice& voice = snd.voices[index];
  if (voice.pitchFactor == 0) voice.pitchFactor = SND_pitchfactor(pitchCents(voice));
  // Multiplied in 64 bits, then capped at the largest value effectivePitch can hold. A requested
  // 1000 with a factor of 6144 gives 1500.
  const uint64_t ratio = uint64_t{voice.requestedPitch} * voice.pitchFactor / kUnitFactor;
  voice.effectivePitch = static_cast<uint16_t>(std::min<uint64_t>(ratio, 0xFFFF));
  MIX_setpitch(index, voice.effectivePitch);
}

void SND_applysend(int index) {
  SndVoice& voice = snd.voices[index];
  voice.effectiveSend = static_cast<uint16_t>((voice.sendLevel * voice.sendScale * MIX_sendscale(0)) >> 6);
  MIX_setsend(index, voice.effectiveSend);
}

// computeGain reads snd.masterVolume, so a change to it reaches all the playing voices only once
// their gains are worked out again.
void SND_applyallgains() {
  for (int i = 0; i < snd.voiceCount; ++i)
    if (snd.voices[i].state == SNDVOICE_PLAYING && snd.voices[i].handle >= 0) SND_applygain(i);
}

void SND_applyallsends() {
  for (int i = 0; i < snd.voiceCount; ++i)
    if (snd.voices[i].state == SNDVOICE_PLAYING && snd.voices[i].handle >= 0) SND_applysend(i);
}

void SND_controltick() {
  snd.tickStamp += 1;
  for (int i = 0; i < snd.voiceCount; ++i) {
    // The state is read afresh at each index, since an earlier tick may have stopped other masters
    // of its group.
    const SndVoice& voice = snd.voices[i];
    if (voice.state == SNDVOICE_PLAYING && voice.handle >= 0) tickVoice(i);
  }
}

int SND_stopvoice(int32_t handle) {
  return SND_formasters(handle, [](int index) {
    MIX_stop(index);
    return true;
  });
}

int SND_stopallvoices() {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  for (int i = 0; i < snd.voiceCount; ++i)
    if (snd.voices[i].state != SNDVOICE_FREE && snd.voices[i].handle >= 0) MIX_stop(i);
  return 0;
}

int SND_fadevoice(int32_t handle, int ticks, int volume) {
  const int32_t count = std::max(ticks, 1);
  return SND_formasters(handle, [&](int index) {
    SndVoice& voice = snd.voices[index];
    voice.fadeTarget = volume * kLevelOne;
    // From 127 to 0 in 1000 ticks the step is -8323; a level of 72 is left after the 1000th, and
    // the next tick clamps it to 0.
    voice.fadeStep = (voice.fadeTarget - voice.fadeLevel) / count;
    return true;
  });
}

int SND_setvoicevolume(int32_t handle, int volume) {
  bool unchanged = false;
  const int result = SND_formasters(handle, [&](int index) {
    SndVoice& voice = snd.voices[index];
    // Cancels a running fade even when the level is already right; otherwise the next tick would
    // move it again.
    voice.fadeStep = 0;
    if (voice.fadeLevel == volume * kLevelOne) {
      unchanged = true;
      return false;
    }
    voice.fadeLevel = volume * kLevelOne;
    voice.fadeTarget = voice.fadeLevel;
    SND_applygain(index);
    if (voice.effectiveSend > 0) SND_applysend(index);
    return true;
  });
  return unchanged ? 0 : result;
}

int SND_setvoicepitch(int32_t handle, int ratio) {
  bool unchanged = false;
  const int result = SND_formasters(handle, [&](int index) {
    SndVoice& voice = snd.voices[index];
    if (voice.requestedPitch == ratio) {
      unchanged = true;
      return false;
    }
    voice.requestedPitch = static_cast<uint16_t>(ratio);
    SND_applypitch(index);
    return true;
  });
  return unchanged ? 0 : result;
}

int SND_setvoicedirection(int32_t handle, int azimuth, int elevation) {
  const int16_t clamped = static_cast<int16_t>(std::clamp<int>(elevation, kLowestElevation, kHighestElevation));
  return SND_formasters(handle, [&](int index) {
    SndVoice& voice = snd.voices[index];
    // Each master adds its own offset, so the masters of a group keep their angles to each other;
    // the sum wraps at 65536.
    voice.azimuth = static_cast<uint16_t>(azimuth + voice.directionOffset);
    voice.elevation = clamped;
    MIX_setdirection(index);
    return true;
  });
}

int SND_setvoicesend(int32_t handle, int, int level) {
  return SND_formasters(handle, [&](int index) {
    snd.voices[index].sendLevel = static_cast<uint8_t>(std::clamp(level, 0, 127));
    SND_applysend(index);
    return true;
  });
}

int SND_setvoicelowpass(int32_t handle, int cutoff) {
  return SND_formasters(handle, [&](int index) {
    MIX_setlowpass(index, cutoff);
    return true;
  });
}

int SND_setvoicehighpass(int32_t handle, int cutoff) {
  return SND_formasters(handle, [&](int index) {
    MIX_sethighpass(index, cutoff);
    return true;
  });
}

int SND_setvoicedry(int32_t handle, int level) {
  return SND_formasters(handle, [&](int index) {
    SndVoice& voice = snd.voices[index];
    voice.dryLevel = static_cast<uint8_t>(std::clamp(level, 0, 127));
    if (voice.driverFlags & SNDDRV_SOFTWARE) MIX_setdirection(index);
    return true;
  });
}

int SND_setvoicetimestretch(int32_t handle, int ratio) {
  const int result = SND_formasters(handle, [&](int index) {
    snd.voices[index].timeStretch = static_cast<uint16_t>(ratio);
    MIX_settimestretch(index, ratio);
    return true;
  });
  // An invalid handle counts as success here, while a library that is not running still returns
  // its error.
  return result == SNDERR_BADHANDLE ? 0 : result;
}

int SND_setvoicegains(int32_t handle, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]) {
  bool hardware = false;
  const int result = SND_formasters(handle, [&](int index) {
    if (!(snd.voices[index].driverFlags & SNDDRV_SOFTWARE)) {
      hardware = true;
      return false;
    }
    MIX_setgains(index, gains);
    return true;
  });
  return hardware ? SNDERR_DRIVER : result;
}

int SND_setvoiceunit(int32_t handle, const SndUserUnit* description) {
  if (!description) {
    PRINT_print(SND_PRINT, "SND_setvoiceunit - no unit description\n");
    return SNDERR_BADHANDLE;
  }
  int failure = 0;
  const int result = SND_formasters(handle, [&](int index) {
    if (!(snd.voices[index].driverFlags & SNDDRV_SOFTWARE)) {
      failure = SNDERR_DRIVER;
      return false;
    }
    failure = MIX_adduserunit(index, *description);
    return failure == 0;
  });
  return failure < 0 ? failure : result;
}

int SND_setvoiceenvelope(int32_t handle, const SndEnvelopeSegment* segments, int count) {
  if (count < 1 || count > 255 || !segments) return SNDERR_BADHANDLE;
  return SND_formasters(handle, [&](int index) {
    SndVoice& voice = snd.voices[index];
    // Only the pointer is kept and tickVoice reads through it later, so the segments must stay in
    // place as long as the voice uses them.
    voice.envelope = segments;
    voice.envelopeSegmentCount = static_cast<uint8_t>(count);
    voice.envelopeSegment = 0;
    voice.envelopeTicksLeft = segmentTicks(segments[0]);
    // The first segment leads from the voice's present level to its own, so a new envelope takes
    // over where the old one stood.
    voice.envelopeStep = (segments[0].level * kLevelOne - voice.envelopeLevel) / voice.envelopeTicksLeft;
    return true;
  });
}
