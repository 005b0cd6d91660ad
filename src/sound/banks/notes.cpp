// The note player: every region of a patch that matches the key and the
// velocity starts a sound; the sounds of one note form a group.
#include <algorithm>
#include <vector>

#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/banks/regions.h"
#include "sound/core/state.h"
#include "sound/dsp/dsp.h"
#include "sound/mixer/mixer.h"
#include "sound/units/units.h"

namespace {

// Fade and envelope levels are held with 16 fraction bits, so a volume of 127 becomes 127 * 65536
// = 8323072.
constexpr int kLevelShift = 16;
constexpr uint16_t kNoCutoff = 0xFFFF;
// Stands in for a region without an envelope tag. It has static storage because its address goes
// to SND_setvoiceenvelope, so the pointer stays good however long it is kept.
const SndEnvelopeSegment kHoldEnvelope{SND_HOLDTICKS, 127};

int clampInt(int value, int low, int high) { return std::min(std::max(value, low), high); }

// Starts one region on the driver entry of flags: its voices set up from the
// region and the parameters, then the driver set-up; the sound's handle or a
// negative code (the voices released again).
int startOnEntry(int flags, const SndRegion& region, int slot, int patch, const uint8_t* block, uint32_t blockSize,
                 const SndPlayParameters& parameters, int noteOffset) {
  // SND_drivervoices narrows the search to the voice range first..end (end excluded) belonging to
  // these flags; an empty range counts as no free voice, and startRegion then moves on.
  int first, end;
  SND_drivervoices(flags, &first, &end);
  if (first >= end) return SNDERR_NOFREE;
  int32_t handle;
  const int master = SND_allocvoices(region.channels, clampInt(region.priority, 0, 255), &handle, first, end);
  if (master < 0) return master;
  SndVoice& voice = *SND_voice(master);
  const int pan = clampInt(region.pan + SND_randomspread(region.panRandom), 0, 127);
  voice.directionOffset = static_cast<uint16_t>(SND_pancurve(pan));
  // Pitch is summed in cents: key 72 against root key 60 adds 1200, plus the region's base, its
  // own random part and noteOffset, which is shared by the whole note. The sum is clamped because
  // basePitch holds 16 bits.
  const int cents = region.basePitch + (parameters.key - region.rootKey) * 100 + noteOffset +
                    SND_randomspread(region.pitchRandom);
  voice.basePitch = static_cast<int16_t>(clampInt(cents, INT16_MIN, INT16_MAX));
  voice.volumeCurve = region.volumeCurve;
  voice.bendCurve = region.bendCurve;
  voice.volumeTable = region.volumeTable;
  voice.volumeTableLength = static_cast<uint8_t>(region.volumeTableLength);
  // A range of 0 skips the modulo, which would otherwise divide by zero, and starts the table at
  // position 0.
  voice.volumeTablePosition =
      region.volumeTableRange ? static_cast<uint8_t>(SND_random() % static_cast<uint32_t>(region.volumeTableRange)) : 0;
  voice.pitchTable = region.pitchTable;
  voice.pitchTableLength = static_cast<uint8_t>(region.pitchTableLength);
  voice.pitchTableDepth = static_cast<int16_t>(clampInt(region.pitchTableDepth, INT16_MIN, INT16_MAX));
  voice.pitchTablePosition = region.pitchTableRandom && region.pitchTableLength
                                 ? static_cast<uint8_t>(SND_random() % static_cast<uint32_t>(region.pitchTableLength))
                                 : 0;
  // Level and target start equal, so the sound begins at the note's volume with no fade under way.
  voice.fadeLevel = parameters.volume << kLevelShift;
  voice.fadeTarget = voice.fadeLevel;
  voice.envelopeLevel = clampInt(region.envelopeStart, 0, 127) << kLevelShift;
  SND_setvoiceenvelope(handle, region.envelope ? region.envelope : &kHoldEnvelope,
                       region.envelope ? region.envelopeCount : 1);
  const int volume = clampInt(region.volume + SND_randomspread(region.volumeRandom), 0, 127);
  // Velocity scales the region's volume after its random part is clamped to 0..127: velocity 64
  // with volume 100 gives 64 * 100 / 127 = 50, rounded down.
  voice.velocityVolume = static_cast<uint8_t>(parameters.velocity * volume / 127);
  voice.bendValue = parameters.bend;
  // The region gives the range in units of 100 cents, so 2 becomes 200; the clamp keeps large
  // values from wrapping in 16 bits.
  voice.bendRange = static_cast<int16_t>(clampInt(region.bendRange * 100, INT16_MIN, INT16_MAX));
  voice.sendScale = static_cast<uint8_t>(clampInt(region.sendScale, 0, 127));
  voice.dryLevel = parameters.dryLevel;
  voice.sendLevel = parameters.sendLevel;
  voice.bankSlot = static_cast<int16_t>(slot);
  voice.soundIndex = static_cast<int16_t>(patch);
  voice.sampleFrames = region.frames;
  voice.loopEnd = region.loopEnd;
  voice.sampleRate = static_cast<uint16_t>(region.sampleRate);
  voice.format = static_cast<uint8_t>(region.format);
  voice.driverFlags = static_cast<uint16_t>(flags);
  // Directions are added modulo 65536, so an offset past a full 16-bit turn wraps round instead of
  // overflowing.
  for (int c = 0; c < region.channels; ++c)
    voice.channelDirections[c] = static_cast<uint16_t>(SND_sourcedirection(region.channels, c) + region.directionOffsets[c]);
  voice.requestedPitch = parameters.pitchRatio;
  voice.timeStretch = parameters.timeStretch;
  voice.azimuth = static_cast<uint16_t>(parameters.azimuth + voice.directionOffset);
  voice.elevation = parameters.elevation;
  SND_applysend(master);
  SND_applygain(master);
  SndSampleVoiceArgs args{};
  // 0xFFFF is the parameters' value for no low-pass cutoff, while the driver set-up gets 0 for it.
  args.lowpass = parameters.lowpass == kNoCutoff ? 0 : parameters.lowpass;
  args.highpass = parameters.highpass;
  const int result = SND_samplevoice(master, SND_regionrecord(region), block, blockSize, args);
  // The voices are already allocated here, so they must be given back through the handle before
  // the error returns; otherwise each failed attempt would keep its voices from the next entry
  // tried.
  if (result < 0) {
    SND_stopvoice(handle);
    return result;
  }
  SND_applypitch(master);
  return handle;
}

// Starts one region on the first driver entry that suits its wishes and takes
// it, trying the next entry when the voices or the set-up fail; -9 when none does.
int startRegion(const SndRegion& region, int slot, int patch, const uint8_t* block, uint32_t blockSize,
                const SndPlayParameters& parameters, int noteOffset) {
  // SND_choosedriver gets entry by address, and the increment works on whatever value it leaves
  // there, so a retry resumes after the entry that just failed. The loop ends when a region starts
  // or when no further entry is offered. The code of each failed attempt is only printed; the
  // caller sees -9.
  for (int entry = 0;; ++entry) {
    const int flags = SND_choosedriver(static_cast<uint16_t>(region.driverWishes), region.channels, &entry);
    if (flags < 0) return SNDERR_NOFREE;
    const int handle = startOnEntry(flags, region, slot, patch, block, blockSize, parameters, noteOffset);
    if (handle >= 0) return handle;
    PRINT_print(SND_PRINT, "SND_playnote - driver entry %d could not start the region (%d); trying the next\n", entry,
                handle);
  }
}

}  // namespace

// The values are positional and must follow the field order of SndPlayParameters: full volume,
// centred bend 64, key 60, and 4096 for the pitch ratio, time stretch and first reserved field.
void SND_streamdefaults(SndPlayParameters* parameters) {
  *parameters = SndPlayParameters{127, 64, 60, 127, 127, 127, 0, 0, 4096, 4096, 4096, 0, kNoCutoff, 0};
}

int SND_playnote(int slot, int patch, const SndPlayParameters& parameters) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  // Held until return, because SND_sampleblock requires the lock and every region read below
  // points into the block.
  SndLockHold hold;
  uint32_t size = 0;
  const uint8_t* block = SND_sampleblock(slot, &size);
  const int64_t start = block ? SND_patchstart(block, size, patch) : -1;
  // Covers three cases with one code: no usable block, a patch number or offset out of range (-1),
  // and an absent patch (0).
  if (start <= 0) {
    PRINT_print(SND_PRINT, "SND_playnote - slot %d has no patch %d to play\n", slot, patch);
    return SNDERR_BADHANDLE;
  }
  const int group = SND_newgroup();
  std::vector<int32_t> handles;
  int noteOffset = 0;
  bool firstRegion = true;
  SndRegionReader reader(block, size, static_cast<uint32_t>(start));
  SndRegion region;
  while (reader.Next(&region)) {
    // Drawn once, from the patch's first region even when that region does not match, so that all
    // sounds of the note shift by the same amount and stay in tune with each other.
    if (firstRegion && region.noteRandomPitch) noteOffset = SND_randomspread(region.noteRandomPitch);
    firstRegion = false;
    // Both ends are inclusive: with velocity ranges 0..63 and 64..127 in two regions, velocity 64
    // starts only the second.
    if (parameters.velocity < region.velocityLow || parameters.velocity > region.velocityHigh ||
        parameters.key < region.keyLow || parameters.key > region.keyHigh)
      continue;
    const int handle = startRegion(region, slot, patch, block, size, parameters, noteOffset);
    // A note plays complete or not at all: the sounds already started are stopped when one
    // matching region finds no driver entry.
    if (handle < 0) {
      for (const int32_t started : handles) SND_stopvoice(started);
      return handle;
    }
    handles.push_back(handle);
    // Events go out only for regions that started, and they point straight into the sample block.
    for (int e = 0; e < region.eventCount; ++e)
      SND_sendsampleevent(SndSampleEvent{SNDEVENT_NOTE, region.events[e], region.eventLengths[e], 0});
  }
  if (handles.empty()) {
    // firstRegion still set means the reader gave no region, an empty patch (-8); otherwise there
    // were regions but none matched (-9).
    if (firstRegion) return SNDERR_BADHANDLE;
    return SNDERR_NOFREE;
  }
  // Taken before the stale handles are dropped, so the result is the last region started whatever
  // became of its voices since.
  const int32_t last = handles.back();
  handles.erase(std::remove_if(handles.begin(), handles.end(), [](int32_t h) { return SND_voicestale(h) != 0; }),
                handles.end());
  // A lone sound gets group 0 instead of the new group number. With several, the last argument is
  // true for the final member alone, so the stale handles must be removed first or that mark could
  // fall on a dead one.
  if (handles.size() == 1) {
    SND_setvoicegroup(handles[0], 0, false);
  } else {
    for (size_t i = 0; i < handles.size(); ++i) SND_setvoicegroup(handles[i], group, i + 1 == handles.size());
  }
  return last;
}
