// The voice table: handles, the choice of voices for a new sound (free ones
// first, then stealing by priority and age), their release by the group
// rules, group ids and the source-channel directions.
#include <algorithm>
#include <cstdint>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound/voices/voice_ops.h"

namespace {

// SND_voiceofhandle reads the voice index from the low 8 bits of a handle, so generations step by
// 256 and leave those bits zero for the index.
constexpr int32_t kGenerationStep = 256;
constexpr int32_t kFullLevel = 127 << 16;
constexpr uint16_t kUnitRatio = 4096;
constexpr uint8_t kNoBend = 64;

int32_t generation = 0;
uint8_t lastGroup = 0;
// Row n - 1 holds the directions of a sound with n channels. SND_filldirections has to run before
// SND_sourcedirection gives anything but 0.
uint16_t sourceDirections[SND_MAXCHANNELS][SND_MAXCHANNELS];

// Directions of the channels of a sound with 1..6 channels (the stereo pair
// sits wider on a stereo output).
constexpr uint16_t kDirections[SND_MAXCHANNELS][SND_MAXCHANNELS] = {
    {0},
    {0xE000, 0x2000},
    {0xD555, 0x2AAA, 0x8000},
    {0xE000, 0x2000, 0xA000, 0x6000},
    {0xE000, 0, 0x2000, 0xA000, 0x6000},
    {0xE000, 0, 0x2000, 0xA000, 0x6000, 0},
};

// The stamp now marks when the voice became free, which SND_allocvoices uses to pick the longest
// free one. The old handle stays in the record; SND_voiceofhandle refuses it by the state.
void freeVoice(SndVoice& voice) {
  voice.state = SNDVOICE_FREE;
  voice.group = 0;
  voice.groupLeader = 0;
  voice.startStamp = snd.tickStamp;
}

// A new sound's record: neutral levels, no modulation, full volume.
void startVoice(SndVoice& voice, int priority) {
  // The reset also clears the handle, the master index and the channel list, so the caller must
  // set them afterwards.
  voice = SndVoice{};
  voice.state = SNDVOICE_PLAYING;
  voice.startStamp = snd.tickStamp;
  voice.priority = static_cast<uint8_t>(priority);
  voice.bankSlot = -1;
  voice.soundIndex = -1;
  voice.velocityVolume = 127;
  voice.fadeLevel = kFullLevel;
  voice.fadeTarget = kFullLevel;
  voice.envelopeLevel = kFullLevel;
  voice.envelopeTicksLeft = SND_HOLDTICKS;
  voice.dryLevel = 127;
  voice.bendValue = kNoBend;
  voice.timeStretch = kUnitRatio;
  voice.requestedPitch = kUnitRatio;
  voice.effectivePitch = kUnitRatio;
}

// A request at priority 50 takes a voice of priority 50 only when stealAtEqualPriority is set;
// otherwise 49 is the highest it can take.
bool stealable(const SndVoice& voice, int priority) {
  if (voice.state == SNDVOICE_FREE || voice.priority > SND_NEVERSTOLEN) return false;
  return snd.config.settings.stealAtEqualPriority ? voice.priority <= priority : voice.priority < priority;
}

// Better candidate for stealing: lower priority, then older.
bool stealBefore(const SndVoice& a, const SndVoice& b) {
  return a.priority != b.priority ? a.priority < b.priority : a.startStamp < b.startStamp;
}

}  // namespace

SndVoice* SND_createvoices(int count) {
  auto* voices = static_cast<SndVoice*>(SND_alloc(static_cast<uint32_t>(count * sizeof(SndVoice))));
  if (!voices) return nullptr;
  for (int i = 0; i < count; ++i) voices[i] = SndVoice{};
  // A new table starts the handles' generations and the group ids afresh.
  generation = 0;
  lastGroup = 0;
  return voices;
}

void SND_destroyvoices() {
  SND_free(snd.voices);
  snd.voices = nullptr;
}

SndVoice* SND_voice(int index) {
  return snd.voices && index >= 0 && index < snd.voiceCount ? &snd.voices[index] : nullptr;
}

// Handle 0x302 names voice 2 and is good only while that voice still carries 0x302. Once the voice
// serves a later sound its handle is, say, 0x702, and the old one is refused. Channel voices carry
// -1, which no accepted handle equals.
int SND_voiceofhandle(int32_t handle) {
  if (handle < 0) return SNDERR_BADHANDLE;
  const int index = handle & 0xFF;
  const SndVoice* voice = SND_voice(index);
  if (!voice || voice->state == SNDVOICE_FREE || voice->handle != handle) return SNDERR_BADHANDLE;
  return index;
}

int SND_allocvoices(int count, int priority, int32_t* handle, int first, int end) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  if (count < 1 || count > SND_MAXCHANNELS || first < 0 || end > snd.voiceCount || first >= end) {
    PRINT_print(SND_PRINT, "SND_allocvoices - %d voices in [%d, %d) cannot be given\n", count, first, end);
    return SNDERR_BADHANDLE;
  }
  SndLockHold hold;
  // Going back to 0 before the sum would overflow keeps handles non-negative, as negative values
  // mean errors or channel voices. A request that later fails still uses up its generation.
  generation = generation > INT32_MAX - kGenerationStep ? 0 : generation + kGenerationStep;
  int chosen[SND_MAXCHANNELS];
  // Chosen voices keep their state until the whole set is found, so this array is what stops one
  // voice from being picked twice.
  bool taken[SND_MAXVOICES] = {};
  int found = 0;
  // Free voices first, the longest free first.
  for (; found < count; ++found) {
    int best = -1;
    for (int i = first; i < end; ++i) {
      const SndVoice& voice = snd.voices[i];
      if (voice.state != SNDVOICE_FREE || taken[i]) continue;
      if (best < 0 || voice.startStamp < snd.voices[best].startStamp) best = i;
    }
    if (best < 0) break;
    taken[best] = true;
    chosen[found] = best;
  }
  // Then the voices in use that may be stolen.
  for (; found < count; ++found) {
    int best = -1;
    for (int i = first; i < end; ++i) {
      const SndVoice& voice = snd.voices[i];
      if (taken[i] || !stealable(voice, priority)) continue;
      if (best < 0 || stealBefore(voice, snd.voices[best])) best = i;
    }
    if (best < 0) break;
    taken[best] = true;
    chosen[found] = best;
  }
  // Up to here no voice has been stopped or changed, so a request that cannot be met in full
  // leaves the playing sounds alone and *handle unwritten.
  if (found < count) return SNDERR_NOFREE;
  // The lowest index becomes the master: picks 7, 3, 5 give master 3 and the channel list 3, 5, 7.
  std::sort(chosen, chosen + count);
  for (int i = 0; i < count; ++i) {
    const SndVoice& voice = snd.voices[chosen[i]];
    if (voice.state == SNDVOICE_FREE) continue;
    // Stealing one channel ends the whole sound it belongs to. A channel voice has no handle of
    // its own, so the stop goes through its master's.
    SND_stopvoice(voice.handle >= 0 ? voice.handle : snd.voices[voice.masterIndex].handle);
  }
  const int master = chosen[0];
  // The master is chosen[0], so its record is reset in the first pass, before any entry is written
  // to its channel list. Another order would wipe entries already stored.
  for (int i = 0; i < count; ++i) {
    SndVoice& voice = snd.voices[chosen[i]];
    startVoice(voice, priority);
    voice.handle = -1;
    voice.masterIndex = static_cast<int16_t>(master);
    snd.voices[master].channelVoices[i] = static_cast<int16_t>(chosen[i]);
  }
  SndVoice& voice = snd.voices[master];
  // The loop marked the master as a channel voice like the rest; these lines correct that.
  // Generation 0x300 and master 3 give handle 0x303.
  voice.handle = generation | master;
  voice.masterIndex = -1;
  voice.channelCount = static_cast<uint8_t>(count);
  *handle = voice.handle;
  return master;
}

// A group's leader that ends before its followers is held instead of freed, and goes free together
// with the last of them. With leader 4 and follower 9, the end of 4 holds it, and the end of 9
// then frees both.
void SND_releasevoice(int index) {
  SndVoice* voice = SND_voice(index);
  if (!voice) return;
  if (voice->group == 0) {
    freeVoice(*voice);
    return;
  }
  int members = 0;
  int leader = -1;
  for (int i = 0; i < snd.voiceCount; ++i) {
    const SndVoice& other = snd.voices[i];
    // Only masters in use count, so a sound of several channels is one member. The voice being
    // released is still among them.
    if (other.group != voice->group || other.handle < 0 || other.state == SNDVOICE_FREE) continue;
    ++members;
    if (other.groupLeader) leader = i;
  }
  if (members > 1 && leader >= 0) {
    SndVoice& head = snd.voices[leader];
    if (head.state == SNDVOICE_HELD && leader != index && members == 2) {
      freeVoice(*voice);
      freeVoice(head);
      return;
    }
    if (head.state == SNDVOICE_PLAYING && leader == index) {
      voice->state = SNDVOICE_HELD;
      return;
    }
  }
  // This point is reached by a leader with no followers left, a follower whose leader still plays
  // or has other followers, and a member of a group without a leader.
  freeVoice(*voice);
}

int SND_voicemaster(int index) {
  const SndVoice* voice = SND_voice(index);
  if (!voice) return SNDERR_BADHANDLE;
  return voice->masterIndex < 0 ? index : voice->masterIndex;
}

int SND_voicechannel(int index) {
  const SndVoice* voice = SND_voice(index);
  if (!voice) return SNDERR_BADHANDLE;
  if (voice->masterIndex < 0) return 0;
  const SndVoice& master = snd.voices[voice->masterIndex];
  // Entry 0 of the list is the master itself, which was answered above, so the search starts at 1.
  for (int i = 1; i < master.channelCount; ++i)
    if (master.channelVoices[i] == index) return i;
  return SNDERR_BADHANDLE;
}

int SND_newgroup() {
  SndLockHold hold;
  // Id 0 means no group, which leaves 255 ids, and 255 tries visit each of them once. The id is
  // not reserved: it counts as in use only when SND_setvoicegroup has given it to a voice.
  for (int tries = 0; tries < 255; ++tries) {
    lastGroup = lastGroup == 255 ? 1 : lastGroup + 1;
    bool inUse = false;
    for (int i = 0; i < snd.voiceCount && !inUse; ++i)
      inUse = snd.voices[i].state != SNDVOICE_FREE && snd.voices[i].group == lastGroup;
    if (!inUse) return lastGroup;
  }
  PRINT_print(SND_PRINT, "SND_newgroup - every group id is in use\n");
  return SNDERR_NOFREE;
}

int SND_setvoicegroup(int32_t handle, int group, bool leader) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  const int index = SND_voiceofhandle(handle);
  if (index < 0) return index;
  // Only the master's record gets the group. Channel voices keep the 0 from startVoice, so
  // SND_releasevoice frees them at once.
  snd.voices[index].group = static_cast<uint8_t>(group);
  snd.voices[index].groupLeader = leader ? 1 : 0;
  return index;
}

void SND_filldirections() {
  for (int n = 0; n < SND_MAXCHANNELS; ++n)
    for (int c = 0; c < SND_MAXCHANNELS; ++c) sourceDirections[n][c] = kDirections[n][c];
  // The speaker setting is read only here, so a change to it needs another call to take effect.
  if (snd.config.settings.speakers == 2) {
    sourceDirections[1][0] = 0xC000;
    sourceDirections[1][1] = 0x4000;
  }
}

uint16_t SND_sourcedirection(int channels, int channel) {
  // Bad arguments give 0, which is also a real direction, so callers cannot tell the two apart.
  if (channels < 1 || channels > SND_MAXCHANNELS || channel < 0 || channel >= channels) return 0;
  return sourceDirections[channels - 1][channel];
}
