#pragma once
// The regions of a patch, read from their tag lists (sample block internal).
//
// A tag list: 0xFC is padding; 0xFF ends the patch, 0xFE a region, 0xFD is a
// tag without value; any other byte is a tag, then a length byte (0xFF: a
// 4-byte big-endian length follows) and the value. Values of 1..4 bytes are
// big-endian integers (sign-extended below 4 bytes); the tags 0x12, 0x17,
// 0x19, 0x1D and 0x20 hold offsets from the value's own place.

#include <cstdint>

#include "sound/banks/banks.h"
#include "sound/mixer/mixer.h"

struct SndRegion {
  int velocityLow = 0, velocityHigh = 127, keyLow = 0, keyHigh = 127;
  int priority = 0, rootKey = 60, kept08 = -1, envelopeCount = 1, bendRange = 0;
  int pan = 64, panRandom = 0, volume = 127, volumeRandom = 0, basePitch = 0, pitchRandom = 0;
  const int8_t* volumeCurve = nullptr;
  const int8_t* bendCurve = nullptr;
  int sendScale = 0;
  const uint8_t* events[SND_MAXREGIONEVENTS] = {};
  int32_t eventLengths[SND_MAXREGIONEVENTS] = {};
  int eventCount = 0;
  const SndEnvelopeSegment* envelope = nullptr;  // null: one segment {hold, 127}
  uint32_t loopOffsets[SND_MAXCHANNELS] = {};
  int envelopeStart = 127;
  const int8_t* volumeTable = nullptr;
  int volumeTableLength = 0, volumeTableRange = 0;
  const int8_t* pitchTable = nullptr;
  int pitchTableLength = 0, pitchTableDepth = 0, pitchTableRandom = 0;
  int noteRandomPitch = 0;
  int kept25 = 1;
  int formatRevision = 0, channels = 1, sampleRate = 22050;
  int32_t frames = 0, loopStart = -1, loopEnd = -1;
  uint32_t dataOffsets[SND_MAXCHANNELS] = {};
  const uint8_t* keptData = nullptr;
  int driverWishes = 0;
  const uint8_t* setupData[SND_MAXCHANNELS] = {};
  uint16_t setupLengths[SND_MAXCHANNELS] = {};
  uint16_t directionOffsets[SND_MAXCHANNELS] = {};
  int format = 10;
};

// Walks the regions of one patch of a block. Each Next reads and checks one
// region; false at the patch's end or on a bad value (failed() tells which).
class SndRegionReader {
 public:
  SndRegionReader(const uint8_t* block, uint32_t blockSize, uint32_t patchStart)
      : block_(block), size_(blockSize), at_(patchStart + 4), failed_(patchStart + 4 > blockSize) {}
  bool Next(SndRegion* region);
  bool failed() const { return failed_; }

 private:
  bool fail(const char* what);
  // A span of bytes at offset (from the value's place) inside the block.
  const uint8_t* span(uint32_t valueAt, int32_t offset, uint64_t bytes, uint32_t alignment);
  bool checkData(const SndRegion& region);

  const uint8_t* block_;
  uint32_t size_;
  uint32_t at_;
  bool failed_;
  bool ended_ = false;
};

// The patch's tag list start (from the block), 0 when the patch is absent;
// -1 for a patch number out of range or an offset outside the block.
int64_t SND_patchstart(const uint8_t* block, uint32_t blockSize, int patch);
// The patch count of a block whose header lies inside it, else -1.
int SND_patchcount(const uint8_t* block, uint32_t blockSize);
// The sample record of a region for SND_samplevoice.
SndSampleRecord SND_regionrecord(const SndRegion& region);
// The block of a slot that a note may play from, null for an unused or busy
// slot (the caller holds the lock); its size through size.
const uint8_t* SND_sampleblock(int slot, uint32_t* size);
