#pragma once
// Timed records of bit-packed fields (StateTrack, type 16).
//   offset 4   duration in frames; offset 6: K keys
//   offset 8   n fields; offset 9: S bytes a key (its float time included)
//   offset 10  n 16-bit field descriptors: bits 13..15 the source (1, 2 or 4
//              bits, 1, 2 or 4 bytes; 6 and 7 repeat the last value), bits
//              11..12 the destination width (byte, 16 bits, nothing, 32
//              bits), bits 0..7 the destination's byte offset in the record
//   keys       from the next 4-byte boundary: key i at keys + S·i, a float
//              time, then the packed fields, ascending by time
// Bit fields are taken from the most significant end of a byte and may not
// cross into the next byte.

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

// Large enough for any descriptor's offset and width.
constexpr uint32_t kStateScratchBytes = 260;

class StateTrack : public AnimObject {
 public:
  StateTrack() : AnimObject(kStateTrack) {}

  static bool Check(const uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;
  // Unpacks the key at or before the time into the record; false (with a
  // message) when the record is too small for the fields.
  bool SampleRecord(float time, const Target& record) override;
  bool FindRecordTime(RecordTest test, void* context, float time, float* out) override;

  int32_t Cursor() const { return cursor; }

 private:
  const uint8_t* Key(int32_t index) const;
  float TimeOf(int32_t index) const { return ReadFloat(Key(index)); }
  void Unpack(int32_t index, uint8_t* record) const;

  int32_t cursor = 0;
  uint32_t recordBytes = 0;
};

}  // namespace QXGLAnim
