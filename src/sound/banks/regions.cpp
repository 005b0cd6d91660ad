/*
 * Turns the tag lists of a sample block into checked SndRegion values and finds patches through
 * the block's offset table. SND_patchstart gives the place where an SndRegionReader begins; each
 * Next then gathers the tags of one region, resolves its offsets to pointers and tests the sample
 * data bounds. Block validation runs that same reader over every patch, so checking and playing
 * accept the same regions. The pointers in a region lead into the block itself and last only as
 * long as the block stays where it is.
 */
#include "sound/banks/regions.h"

#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/units/tag_list.h"
#include "sound/units/units.h"

namespace {

constexpr uint32_t kBlockHeaderBytes = 20;
constexpr uint32_t kCurveBytes = 128;

// The position of a tag in its table is the channel number: among the data tags 0x94 stands third,
// so it belongs to channel 2. Tables are needed because the tags of one kind are not consecutive.
int channelOf(uint8_t tag, const uint8_t (&tags)[SND_MAXCHANNELS]) {
  for (int c = 0; c < SND_MAXCHANNELS; ++c) {
    if (tags[c] == tag) return c;
  }
  return -1;
}

constexpr uint8_t kDataTags[SND_MAXCHANNELS] = {0x88, 0x89, 0x94, 0x95, 0xA2, 0xA3};
constexpr uint8_t kLoopTags[SND_MAXCHANNELS] = {0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A};
constexpr uint8_t kSetupTags[SND_MAXCHANNELS] = {0x98, 0x99, 0x9A, 0x9B, 0xA4, 0xA5};
constexpr uint8_t kDirectionTags[SND_MAXCHANNELS] = {0x9C, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7};

// Bytes a frame of one channel takes: PCM kinds only, 0 for coded formats.
int frameBytes(int format) {
  // For coded formats the 0 makes the length test in checkData cover the start of the data only.
  const int kind = SND_formatkind(format);
  return kind == 0 ? 1 : kind == 1 ? 2 : 0;
}

}  // namespace

// Returns false so that callers can leave with it directly. The failure is lasting: later calls of
// Next give false at once. The printed offset is the position after the last item read.
bool SndRegionReader::fail(const char* what) {
  PRINT_print(SND_PRINT, "SndRegionReader - %s (block offset %u)\n", what, at_);
  failed_ = true;
  return false;
}

const uint8_t* SndRegionReader::span(uint32_t valueAt, int32_t offset, uint64_t bytes, uint32_t alignment) {
  // The sum is made in 64 bits, so neither a negative offset nor a large one can wrap: a value at
  // 100 with offset -40 and 16 bytes covers 60..75.
  const int64_t start = int64_t{valueAt} + offset;
  if (start < 0 || static_cast<uint64_t>(start) + bytes > size_) return nullptr;
  const uint8_t* at = block_ + start;
  // Tests the real address, not the block offset, so the result also depends on how the block
  // itself lies in memory.
  if (reinterpret_cast<uintptr_t>(at) % alignment) return nullptr;
  return at;
}

bool SndRegionReader::Next(SndRegion* region) {
  // Both states are final, so a caller may loop on Next and ask failed() afterwards.
  if (failed_ || ended_) return false;
  *region = SndRegion{};
  bool tagged = false;
  // The envelope and table offsets are only noted during the walk, since their sizes come from
  // other tags (0x09, 0x1E, 0x21) that may follow them. A place of 0 means the tag was absent; a
  // real value never lies there, as reading starts at least 4 bytes into the block.
  uint32_t envelopeAt = 0, volumeTableAt = 0, pitchTableAt = 0;
  int32_t envelopeOffset = 0, volumeTableOffset = 0, pitchTableOffset = 0;
  SndTagReader reader(block_, size_, at_);
  for (;;) {
    SndTag item;
    const char* error = nullptr;
    const SndTagStep step = reader.Next(&item, &error);
    // Kept before the step is examined, so that the next call resumes after this region's 0xFE and
    // an error message shows where reading stopped.
    at_ = reader.position();
    if (step == SndTagStep::kError) return fail(error);
    if (step == SndTagStep::kMarker) {
      // 0xFE closes the region, even one without tags, which then has the default values. Any
      // other marker ends the patch: if tags came before it they still form a last region, while a
      // marker straight after 0xFE gives none.
      if (item.tag == 0xFE) break;
      ended_ = true;
      if (!tagged) return false;
      break;
    }
    tagged = true;
    const uint8_t tag = item.tag;
    const uint32_t length = item.length;
    const uint32_t valueAt = item.at;
    const int32_t v = item.value;
    int c;
    switch (tag) {
      case 0x01: region->velocityLow = v; break;
      case 0x02: region->velocityHigh = v; break;
      case 0x03: region->keyLow = v; break;
      case 0x04: region->keyHigh = v; break;
      case 0x06: region->priority = v; break;
      case 0x07: region->rootKey = v; break;
      case 0x08: region->kept08 = v; break;
      case 0x09: region->envelopeCount = v; break;
      case 0x0A: region->bendRange = v; break;
      case 0x0C: region->pan = v; break;
      case 0x0D: region->panRandom = v; break;
      case 0x0E: region->volume = v; break;
      case 0x0F: region->volumeRandom = v; break;
      case 0x10: region->basePitch = v; break;
      case 0x11: region->pitchRandom = v; break;
      case 0x12:
      case 0x17: {
        // Curves have a fixed size, so unlike the envelope they can be resolved here at once.
        const auto* curve = reinterpret_cast<const int8_t*>(span(valueAt, v, kCurveBytes, 1));
        if (!curve) return fail("a curve lies outside the block");
        (tag == 0x12 ? region->volumeCurve : region->bendCurve) = curve;
        break;
      }
      case 0x13: region->sendScale = v; break;
      case 0x14:
        // Tested before storing because the arrays hold four entries; a fifth block makes the
        // whole region bad.
        if (region->eventCount >= SND_MAXREGIONEVENTS) return fail("more than four event blocks");
        region->events[region->eventCount] = block_ + valueAt;
        region->eventLengths[region->eventCount++] = static_cast<int32_t>(length);
        break;
      case 0x19: envelopeAt = valueAt, envelopeOffset = v; break;
      case 0x1C: region->envelopeStart = v; break;
      case 0x1D: volumeTableAt = valueAt, volumeTableOffset = v; break;
      case 0x1E: region->volumeTableLength = v; break;
      case 0x1F: region->volumeTableRange = v; break;
      case 0x20: pitchTableAt = valueAt, pitchTableOffset = v; break;
      case 0x21: region->pitchTableLength = v; break;
      case 0x22: region->pitchTableDepth = v; break;
      case 0x23: region->pitchTableRandom = v; break;
      case 0x24: region->noteRandomPitch = v; break;
      case 0x25: region->kept25 = v; break;
      case 0x80: region->formatRevision = v; break;
      case 0x82: region->channels = v; break;
      case 0x84: region->sampleRate = v; break;
      case 0x85: region->frames = v; break;
      case 0x86: region->loopStart = v; break;
      case 0x87: region->loopEnd = v; break;
      case 0x8A: region->keptData = block_ + valueAt; break;
      case 0x8C: region->driverWishes = v; break;
      case 0xA0: region->format = v; break;
      default:
        // Per-channel tags are looked up by kind; a tag found in no table is passed over without
        // error.
        if ((c = channelOf(tag, kDataTags)) >= 0) {
          region->dataOffsets[c] = static_cast<uint32_t>(v);
        } else if ((c = channelOf(tag, kLoopTags)) >= 0) {
          region->loopOffsets[c] = static_cast<uint32_t>(v);
        } else if ((c = channelOf(tag, kSetupTags)) >= 0) {
          // Refused here because the length is stored in 16 bits and would be cut short.
          if (length > 0xFFFF) return fail("per-channel set-up data longer than 65535 bytes");
          region->setupData[c] = block_ + valueAt;
          region->setupLengths[c] = static_cast<uint16_t>(length);
        } else if ((c = channelOf(tag, kDirectionTags)) >= 0) {
          region->directionOffsets[c] = static_cast<uint16_t>(v);
        }
        break;
    }
  }
  // The count defaults to 1, so a region without an envelope passes. The upper limit bounds the
  // span below: at 8 bytes a segment, 255 segments take 2040 bytes.
  if (region->envelopeCount < 1 || region->envelopeCount > 255) return fail("an envelope segment count outside 1..255");
  if (envelopeAt) {
    region->envelope = reinterpret_cast<const SndEnvelopeSegment*>(
        span(envelopeAt, envelopeOffset, uint64_t{8} * region->envelopeCount, alignof(SndEnvelopeSegment)));
    if (!region->envelope) return fail("the envelope lies outside the block or off its alignment");
    for (int s = 0; s < region->envelopeCount; ++s) {
      if (region->envelope[s].level < 0 || region->envelope[s].level > 127) return fail("an envelope level outside 0..127");
    }
  }
  // A missing table is accepted only with length 0, so a nonzero length always comes with a valid
  // pointer. The limit of 255 matches the 8-bit lengths that the note player stores in a voice.
  auto table = [&](uint32_t at, int32_t offset, int length, const int8_t** out) {
    if (length < 0 || length > 255) return false;
    if (!at) return length == 0;
    *out = reinterpret_cast<const int8_t*>(span(at, offset, static_cast<uint64_t>(length), 1));
    return *out != nullptr;
  };
  if (!table(volumeTableAt, volumeTableOffset, region->volumeTableLength, &region->volumeTable) ||
      !table(pitchTableAt, pitchTableOffset, region->pitchTableLength, &region->pitchTable))
    return fail("a modulation table lies outside the block or is longer than 255");
  // Runs last because the channel count, format, frames and offsets may come in any order within
  // the list.
  return checkData(*region);
}

// The channel count is tested first since it bounds the loop over the per-channel arrays. The rate
// limit lets the note player store it in 16 bits.
bool SndRegionReader::checkData(const SndRegion& region) {
  if (region.channels < 1 || region.channels > SND_MAXCHANNELS) return fail("a region of more than six channels");
  if (region.sampleRate < 1 || region.sampleRate > 0xFFFF) return fail("a sample rate outside 1..65535");
  if (region.frames < 0) return fail("a negative frame count");
  // A loopEnd of 0 or less, such as the default -1, means no loop and skips the test. The end is
  // an inclusive frame index: with 1000 frames 999 passes and 1000 fails.
  if (region.loopEnd > 0 && (region.loopStart < 0 || region.loopStart > region.loopEnd || region.loopEnd >= region.frames))
    return fail("a loop outside 0 <= start <= end < frames");
  // Computed in 64 bits: 30000 frames of a 2-byte kind need 60000 bytes. Each channel has its own
  // data, so this length is tested from every channel's offset.
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(frameBytes(region.format))} * static_cast<uint32_t>(region.frames);
  for (int c = 0; c < region.channels; ++c) {
    if (region.dataOffsets[c] >= size_ || region.dataOffsets[c] + bytes > size_)
      return fail("sample data lies outside the block");
    // Loop offsets count from channel 0's data for all channels, not from each channel's own.
    if (region.loopEnd > 0 && uint64_t{region.dataOffsets[0]} + region.loopOffsets[c] > size_)
      return fail("loop data lies outside the block");
  }
  return true;
}

int SND_patchcount(const uint8_t* block, uint32_t blockSize) {
  if (!block || blockSize < kBlockHeaderBytes) return -1;
  const int count = GetLE16(block + 6);
  // The offset table must fit as well: 3 patches need 20 + 3 * 4 = 32 bytes. A count of 0 is
  // valid.
  if (kBlockHeaderBytes + uint64_t{4} * count > blockSize) return -1;
  return count;
}

int64_t SND_patchstart(const uint8_t* block, uint32_t blockSize, int patch) {
  const int count = SND_patchcount(block, blockSize);
  // A bad header gives a count of -1, which makes this test fail for every patch number.
  if (patch < 0 || patch >= count) return -1;
  const uint32_t entry = kBlockHeaderBytes + 4 * static_cast<uint32_t>(patch);
  const uint32_t offset = GetLE32(block + entry);
  if (offset == 0) return 0;
  // Each offset counts from its own table entry: patch 2 has its entry at 28, so an offset of 100
  // starts it at 128.
  const uint64_t start = uint64_t{entry} + offset;
  return start < blockSize ? static_cast<int64_t>(start) : -1;
}

bool SND_sampleblockvalid(const uint8_t* block, uint32_t size) {
  const int count = SND_patchcount(block, size);
  // The count is tested first: only a count of 0 or more proves that the block holds the header
  // bytes read after it.
  if (count < 0 || uint64_t{GetLE32(block + 8)} + GetLE32(block + 12) != size) {
    PRINT_print(SND_PRINT, "SND_sampleblockvalid - the header does not fit the %u-byte block\n", size);
    return false;
  }
  for (int patch = 0; patch < count; ++patch) {
    const int64_t start = SND_patchstart(block, size, patch);
    if (start < 0) {
      PRINT_print(SND_PRINT, "SND_sampleblockvalid - patch %d lies outside the block\n", patch);
      return false;
    }
    if (start == 0) continue;
    SndRegionReader reader(block, size, static_cast<uint32_t>(start));
    SndRegion region;
    // The body is empty because Next does the checking; its false also marks a normal end, hence
    // the question to failed() below.
    while (reader.Next(&region)) {
    }
    if (reader.failed()) {
      PRINT_print(SND_PRINT, "SND_sampleblockvalid - patch %d has a bad region\n", patch);
      return false;
    }
  }
  return true;
}

// Copies values and pointers only, so the record's set-up data still lies in the block. Offsets
// stay relative to the block start, which is why SND_samplevoice is given the block along with the
// record.
SndSampleRecord SND_regionrecord(const SndRegion& region) {
  SndSampleRecord record{};
  record.format = region.format;
  record.formatRevision = region.formatRevision;
  record.channels = region.channels;
  record.sampleRate = region.sampleRate;
  record.sampleFrames = region.frames;
  record.loopStart = region.loopStart;
  record.loopEnd = region.loopEnd;
  for (int c = 0; c < SND_MAXCHANNELS; ++c) {
    record.dataOffset[c] = region.dataOffsets[c];
    record.loopOffset[c] = region.loopOffsets[c];
    record.setupData[c] = region.setupData[c];
    record.setupLength[c] = region.setupLengths[c];
  }
  return record;
}
