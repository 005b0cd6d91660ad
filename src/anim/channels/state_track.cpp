/*
 * Unpacks timed records of bit-packed fields into a caller's memory. Check walks the field
 * descriptors the way Unpack does, so that unpacking needs no bounds tests. SetData works out how
 * large a record the fields need, and SampleRecord refuses a smaller one. SampleRecord searches
 * from a cursor kept between calls, while FindRecordTime scans the keys in order and leaves the
 * cursor alone.
 */
#include "anim/channels/state_track.h"

#include <algorithm>

#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// Rounds the end of the descriptors, 10 + 2n, up to a multiple of 4: one field ends at 12 and
// stays, two end at 14 and move to 16.
uint32_t KeysAt(uint32_t fields) { return fields % 2 ? 10 + 2 * fields : 12 + 2 * fields; }
int KindOf(uint16_t descriptor) { return descriptor >> 13; }
int WidthCodeOf(uint16_t descriptor) { return (descriptor >> 11) & 3; }
uint32_t WidthOf(uint16_t descriptor) {
  // Width 0 stores nothing: the field is still read, which skips its bits and sets the value for a
  // repeat.
  static constexpr uint32_t kWidths[4] = {1, 2, 0, 4};
  return kWidths[WidthCodeOf(descriptor)];
}
constexpr int kBits[3] = {1, 2, 4};
constexpr uint32_t kBytes[3] = {1, 2, 4};

}  // namespace

bool StateTrack::Check(const uint8_t* block, const DataBounds& bounds) {
  const uint32_t available = bounds.BytesAt(block);
  if (available < 10) {
    QXGL::Print(0, "StateTrack::Check - header does not fit\n");
    return false;
  }
  const uint32_t keys = Read16(block + 6), fields = block[8], keyBytes = block[9];
  const uint64_t end = KeysAt(fields) + static_cast<uint64_t>(keys) * keyBytes;
  if (keys == 0 || keyBytes < 4 || end > available) {
    QXGL::Print(0, "StateTrack::Check - %u keys of %u bytes need %llu bytes, %u are there\n", keys, keyBytes,
                static_cast<unsigned long long>(end), available);
    return false;
  }
  // The fields of one key must be read within it, bit fields within one byte.
  const uint32_t payload = keyBytes - 4;
  // Must advance exactly as Unpack does, or the test says nothing about what is read.
  uint32_t at = 0;
  int position = 0;
  for (uint32_t i = 0; i < fields; ++i) {
    const int kind = KindOf(Read16(block + 10 + 2 * i));
    bool fits = true;
    if (kind <= 2) {
      // Fields of 4, 2 and 4 bits fail here, as the third would end at bit 10 of its byte.
      fits = position + kBits[kind] <= 8 && at < payload;
      position += kBits[kind];
    } else if (kind <= 5) {
      fits = at + kBytes[kind - 3] <= payload;
      at += kBytes[kind - 3];
    }
    if (!fits) {
      QXGL::Print(0, "StateTrack::Check - field %u reads past its byte or its key of %u bytes\n", i, keyBytes);
      return false;
    }
    if (position >= 8) {
      ++at;
      position = 0;
    }
  }
  return true;
}

void StateTrack::SetData(const uint8_t* block) {
  data = block;
  recordBytes = 0;
  for (uint32_t i = 0; i < data[8]; ++i) {
    const uint16_t descriptor = Read16(block + 10 + 2 * i);
    // The furthest byte written sets the size: offset 8 with width 4 needs 12 bytes.
    if (WidthOf(descriptor)) recordBytes = std::max(recordBytes, (descriptor & 0xFFu) + WidthOf(descriptor));
  }
}

const uint8_t* StateTrack::Key(int32_t index) const {
  return data + KeysAt(data[8]) + static_cast<size_t>(index) * data[9];
}

void StateTrack::Unpack(int32_t index, uint8_t* record) const {
  const uint8_t* at = Key(index) + 4;
  int position = 0;
  // Kept across fields so that sources 6 and 7 can store the last value again; it is 0 if they
  // come first.
  uint32_t value = 0;
  for (uint32_t i = 0; i < data[8]; ++i) {
    const uint16_t descriptor = Read16(data + 10 + 2 * i);
    const int kind = KindOf(descriptor);
    if (kind == 0) {
      value = (*at >> (7 - position)) & 1;
      position += 1;
    } else if (kind == 1) {
      // Byte 0xB4 read as 2 bits and then 4 bits gives 2 and 13, leaving position 6.
      value = (*at >> (6 - position)) & 3;
      position += 2;
    } else if (kind == 2) {
      value = (*at >> (4 - position)) & 15;
      position += 4;
    } else if (kind <= 5) {
      const uint32_t bytes = kBytes[kind - 3];
      value = 0;
      for (uint32_t b = 0; b < bytes; ++b) value |= static_cast<uint32_t>(at[b]) << (8 * b);
      at += bytes;
    }
    if (position >= 8) {
      ++at;
      position = 0;
    }
    const uint32_t width = WidthOf(descriptor);
    // A destination wider than its source is filled up with zeros.
    if (width) std::memcpy(record + (descriptor & 0xFF), &value, width);
  }
}

bool StateTrack::SampleRecord(float time, const Target& record) {
  if (recordBytes > record.bytes) {
    QXGL::Print(0, "StateTrack::SampleRecord - the fields need %u bytes, the record has %u\n", recordBytes,
                record.bytes);
    return false;
  }
  const int32_t keys = Read16(data + 6);
  // The cursor may stem from a longer block, as SetData does not reset it. Check guarantees at
  // least one key.
  int32_t i = std::clamp(cursor, 0, keys - 1);
  // An equal time counts as reached. With keys at 0, 10 and 20, time 10 selects the second key and
  // time 5 then walks back to the first.
  if (!(time < TimeOf(i))) {
    while (i + 1 < keys && !(time < TimeOf(i + 1))) ++i;
  } else {
    int32_t j = i - 1;
    while (j >= 0 && time < TimeOf(j)) --j;
    // A time before the first key uses that key.
    i = std::max(j, 0);
  }
  cursor = i;
  Unpack(i, static_cast<uint8_t*>(record.memory));
  return true;
}

bool StateTrack::FindRecordTime(RecordTest test, void* context, float time, float* out) {
  const int32_t keys = Read16(data + 6);
  uint8_t scratch[kStateScratchBytes];
  for (int32_t i = 0; i < keys; ++i) {
    // Only keys strictly later than the time count, so passing a found time back in moves on to
    // the next match.
    if (!(TimeOf(i) > time)) continue;
    // Bytes that no field writes must read as 0 in the test.
    std::memset(scratch, 0, sizeof scratch);
    Unpack(i, scratch);
    if (test(context, scratch)) {
      *out = TimeOf(i);
      return true;
    }
  }
  return false;
}

void StateTrack::Evaluate(float, float time, const Target& target) { SampleRecord(time, target); }

bool StateTrack::GetDuration(float* frames) const {
  *frames = static_cast<float>(Read16(data + 4));
  return true;
}

}  // namespace QXGLAnim
