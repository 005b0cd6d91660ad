#pragma once
// Delta streams: an initial value per track and the change from each key to
// the next, in rows of 4-, 8- or 16-bit unsigned deltas.
//
// DeltaStream:
//   offset 0   T tracks (16 bits); offset 2: delta width in bits (4, 8, 16;
//              any other width applies no deltas); offset 3: not read
//   offset 4   T records of 12 bytes: float offset, float scale, float initial value
//   4 + 12T    rows: row j holds every track's delta from key j to key j + 1;
//              4-bit rows take (T + 1) / 2 bytes (track i in byte i / 2, even
//              tracks in the low nibble), 8-bit rows T bytes, 16-bit rows 2T
// Value at key 0 = the initial value; at key k + 1 = value at key k + delta × scale + offset.
//
// DeltaFrameScalar (10), DeltaFrameQuat (11): key k is frame k
//   offset 4   32-bit address of the DeltaStream; offset 8: K keys (16 bits)
//   offset 10  16-bit destination float indexes: one a track (10), one a group of four tracks (11: x, y, z, w)
// DeltaKeyScalar (12), DeltaKeyQuat (13):
//   offset 4   32-bit address of the DeltaStream
//   offset 8   32-bit address of K − 1 16-bit frame numbers of keys 1.. (0: key k at frame k)
//   offset 12  K keys (16 bits); offset 14: destinations as for 10 and 11
//
// An object keeps the values of its current key and steps forward one row a
// key; a key below the current one restarts from the initial values.

#include "anim/channels/stream_engine.h"

namespace QXGLAnim {

class DeltaAnim : public AnimObject {
 public:
  DeltaAnim(uint32_t type, Pool* pool) : AnimObject(type), pool(pool) {}
  ~DeltaAnim() override;

  // The block, its stream's records and the rows of its K keys lie within
  // bounds, and its destinations within 256 bones.
  static bool Check(const uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  bool EvaluateAt(float time, const Pose& pose) override;

 private:
  // The destinations this sample writes: all of them, or the list built by the first masked sample.
  struct Selection {
    const uint16_t* list;  // null: every destination
    int32_t count;
  };
  bool Prepare(const Pose& pose);
  Selection Select(const BoneMask* mask);
  // Brings the values buffer to key (restarting from the initial values when it must).
  void Advance(const Selection& selection, int32_t key);
  // delta × scale + offset of a track's row; 0 for a width the stream does not know.
  float Step(int32_t row, int32_t track) const;
  void Write(const Selection& selection, const Pose& pose, int32_t key, float fraction) const;

  Pool* pool;
  bool quaternion = false;   // types 11, 13: four tracks a destination
  bool keyed = false;        // types 12, 13: frame numbers
  const uint8_t* stream = nullptr;
  const uint8_t* destinations = nullptr;
  StreamKeys keys;
  int32_t tracks = 0;
  int32_t width = 0;
  int32_t destinationCount = 0;
  int32_t bonesWritten = 0;
  int32_t current = -1;
  float* values = nullptr;
  int32_t capacity = 0;  // floats the values buffer holds
  uint16_t* list = nullptr;
  int32_t listCount = -1;  // -1: no masked sample yet
  bool partial = false;    // a masked sample left the unlisted tracks behind
};

}  // namespace QXGLAnim
