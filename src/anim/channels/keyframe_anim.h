#pragma once
// Whole frames of key-frame data.
//
// KeyFrameAnim (type 0):
//   offset 4   W, words of each signature section; offset 8: S, words a frame; offset 12: F frames
//   offset 16  section 1: per bone (bone 0 first) a count n and n signature codes
//   16 + 4W    section 2: the same lists, bound to the blending routines
//   16 + 8W    F frames of S words
// Codes: 0 a quaternion (4 floats) into the rotation, 1 Euler angles in
// degrees (3 floats) into the rotation, 2 a translation (3 floats). Fix-up
// binds each code to its routine: the word becomes kBoundCode | routine
// (0..2 plain, 3..5 blending); an unknown code stays and the block is refused.
//
// FloatTrackSet (type 2):
//   offset 4   n floats a frame; offset 6: F frames
//   offset 8   n 16-bit float indexes, padded to an even count
//   then       F frames of n floats

#include "anim/pool/anim_object.h"

namespace QXGLAnim {

constexpr uint32_t kBoundCode = 0x42440000;

class KeyFrameAnim : public AnimObject {
 public:
  KeyFrameAnim() : AnimObject(kKeyFrameAnim) {}

  static bool Check(const uint8_t* block, const DataBounds& bounds);
  // Binds the signature codes of sections that lie within bounds; an unknown
  // code prints "Bad signature channel type" and stays (false).
  static bool FixUp(uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;

  uint8_t interpolate = 1;

 private:
  void WriteFrame(const uint8_t* frame, const Pose& pose, const BoneMask* mask) const;
  void BlendFrames(const uint8_t* first, const uint8_t* second, float fraction, const Pose& pose,
                   const BoneMask* mask) const;

  int32_t bones = 0;
};

class FloatTrackSet : public AnimObject {
 public:
  FloatTrackSet() : AnimObject(kFloatTrackSet) {}

  static bool Check(const uint8_t* block, const DataBounds& bounds);

  void SetData(const uint8_t* block) override;
  // Writes the frame's floats at their indexes in the target, a float array.
  void Evaluate(float previous, float time, const Target& target) override;
  bool GetDuration(float* frames) const override;

  uint8_t interpolate = 1;

 private:
  uint32_t floatsWritten = 0;
};

// The frame to write for a time and the fraction toward the next one (0: none).
struct FrameChoice {
  int32_t frame;
  float fraction;
};
FrameChoice ChooseFrame(float time, int32_t frames, bool interpolate);

}  // namespace QXGLAnim
