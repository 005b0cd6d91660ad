#pragma once
// Tracks whose keys are stored whole in 16 bits, with their objects kept in
// the 24 bytes the module reserves in front of each block.
//
// ShortVecTrack (23): three-component vectors
//   offset 4   32-bit address of the property table, or 0
//   offset 8   32-bit address of K − 1 16-bit frame numbers of keys 1.., or 0 (key k at frame k)
//   offset 12  32-bit address of T + C 16-bit destination float indexes (animated, then constant)
//   offset 16  K (16 bits); offset 18: T (byte); offset 19: C (byte); 20..23 not read
//   offset 24  T track records of 32 bytes: bytes 16..27 the scale x, y, z
//   24 + 32T   K keys of T × three signed 16-bit values (value × the track's scale)
//   then       (4-byte boundary) C constant vectors of three floats
// ShortQuatAnim (22): rotations
//   offset 4, 8 as above; offset 12: 32-bit address of T + C bone bytes
//   offset 16  32-bit address of a ShortVecTrack block written with the same keys, or 0
//   offset 20  K (16 bits); offset 22: T (byte); offset 23: C (byte)
//   offset 24  K keys of T rotations, four ShortFloat x, y, z, w each; then C constant rotations
// ShortFloat: the 16 bits s are float bits 15..29 (bits 0..14 of s) and the sign (bit 15 of s).
//
// Object room (24 bytes in front of the block): the object's table and data
// address, its type, then what the module stores and the object keeps: the
// key cursor (16 bits), the frame-rate flag and the "FPS" factor (bytes).

#include "anim/channels/stream_engine.h"

namespace QXGLAnim {

constexpr uint32_t kObjectRoomBytes = 24;

// The value of a ShortFloat.
float ShortFloatValue(uint16_t bits);

// The room in front of a block lies within bounds and is aligned for an object.
bool CheckObjectRoom(const uint8_t* block, const DataBounds& bounds);

class ShortTrack : public AnimObject {
 public:
  // What the module keeps in the room after the base.
  struct Kept {
    uint16_t cursor;
    FrameRate frameRate;
  };
  static Kept KeptIn(const uint8_t* room);

  void SetUseFrameRate(bool on) override { frameRate.Switch(on, data ? ReadPointer(data + 4) : nullptr); }
  bool GetDuration(float* frames) const override;
  const void* GetProperties() const override { return data ? ReadPointer(data + 4) : nullptr; }
  void Evaluate(float previous, float time, const Target& target) override;

 public:
  // The key and fraction of a time (scaled by the frame rate); interpolate is
  // false when the fraction is 0 or the key is the last.
  struct KeyChoice {
    int32_t key;
    float fraction;
    bool interpolate;
  };

 protected:
  ShortTrack(uint32_t type, const Kept& kept) : AnimObject(type), cursor(kept.cursor), frameRate(kept.frameRate) {}
  KeyChoice Choose(float time, int32_t keyCount, const uint8_t* frames);

  uint16_t cursor;
  FrameRate frameRate;
};

class ShortVecTrack : public ShortTrack {
 public:
  explicit ShortVecTrack(const Kept& kept) : ShortTrack(kShortVecTrack, kept) {}

  static bool Check(const uint8_t* block, const DataBounds& bounds);
  // Bones a block writes.
  static int32_t BonesWritten(const uint8_t* block);

  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  // Writes a block's key (toward the next by the fraction when interpolating)
  // of every track in the mask; the pose was checked to hold BonesWritten bones.
  static void Write(const uint8_t* block, const KeyChoice& choice, const Pose& pose, const BoneMask* mask);
};

class ShortQuatAnim : public ShortTrack {
 public:
  explicit ShortQuatAnim(const Kept& kept) : ShortTrack(kShortQuatAnim, kept) {}

  // Also checks the vector block it names: its room, its data, and keys for all of this block's.
  static bool Check(const uint8_t* block, const DataBounds& bounds);
  // The vector block of a type-22 block, or null.
  static uint8_t* VectorBlock(uint8_t* block) { return const_cast<uint8_t*>(ReadPointer(block + 16)); }

  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

 private:
  int32_t BonesWritten() const;
};

static_assert(sizeof(ShortVecTrack) == kObjectRoomBytes && sizeof(ShortQuatAnim) == kObjectRoomBytes,
              "the objects of types 22 and 23 fill exactly the room in front of their data");

}  // namespace QXGLAnim
